/*
 * Puts the shared AuthController factory lazily, without the true flag that ProfileBinding passes.
 */
#include "authbinding.h"

#include "app/account/authcontroller.h"
#include "app/core/servicelocator.h"
#include "app/startup/wiring/coreservices.h"

void AuthBinding::dependencies() {
    ServiceLocator::instance().lazyPut<AuthController>(&CoreServices::makeAuthController);
}
