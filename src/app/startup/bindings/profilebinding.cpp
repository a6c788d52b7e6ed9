/*
 * Uses the same factory as AuthBinding, but passes true to lazyPut.
 */
#include "profilebinding.h"

#include "app/account/authcontroller.h"
#include "app/core/servicelocator.h"
#include "app/startup/wiring/coreservices.h"

void ProfileBinding::dependencies() {
    ServiceLocator::instance().lazyPut<AuthController>(&CoreServices::makeAuthController, true);
}
