/*
 * Registers a factory for AuthController on the service locator for lazy creation.
 */
#include "authbinding.h"

#include "app/controllers/authcontroller.h"
#include "app/core/servicelocator.h"

void AuthBinding::dependencies() {
    ServiceLocator::instance().lazyPut<AuthController>([] { return new AuthController; });
}
