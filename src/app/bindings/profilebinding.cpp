#include "profilebinding.h"

#include "app/controllers/authcontroller.h"
#include "app/core/servicelocator.h"
#include "app/startup/coreservices.h"

void ProfileBinding::dependencies() {
    ServiceLocator::instance().lazyPut<AuthController>(&CoreServices::makeAuthController, true);
}
