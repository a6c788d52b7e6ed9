/*
 * Gives the support address, or the built-in default until configuration loads.
 */
#include "legalcontact.h"

#include "app/core/appconstants.h"

QString LegalContact::supportEmail() {
    return AppConstants::isLoaded() ? AppConstants::supportEmail() : AppConstants::kDefaultSupportEmail;
}
