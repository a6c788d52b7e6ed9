#include "authbinding.h"

#include "app/controllers/authcontroller.h"
#include "app/core/servicelocator.h"
#include "app/startup/coreservices.h"

void AuthBinding::dependencies() {
    ServiceLocator::instance().lazyPut<AuthController>(&CoreServices::makeAuthController);
}
