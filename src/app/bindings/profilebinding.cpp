/*
 * Registers the same AuthController factory, with lazyPut's second argument set to true.
 */
#include "profilebinding.h"

#include "app/controllers/authcontroller.h"
#include "app/core/servicelocator.h"

void ProfileBinding::dependencies() {
    ServiceLocator::instance().lazyPut<AuthController>([] { return new AuthController; }, true);
}
