#include "legalcontact.h"

#include "app/utils/appconstants.h"

QString LegalContact::supportEmail() {
    return AppConstants::isLoaded() ? AppConstants::supportEmail() : AppConstants::kDefaultSupportEmail;
}
