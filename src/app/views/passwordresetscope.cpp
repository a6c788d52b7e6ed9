#include "passwordresetscope.h"

#include "app/controllers/passwordresetcontroller.h"
#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"

PasswordResetScope::PasswordResetScope(QObject *parent) : QObject(parent) {
    ServiceLocator &locator = ServiceLocator::instance();
    if (locator.isRegistered<PasswordResetController>()) {
        logLine(QStringLiteral("⚠️ [PWD_RESET] A reset controller is registered already - using it"));
        return;
    }
    try {
        locator.put<PasswordResetController>(new PasswordResetController);
        _owns = true;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [PWD_RESET] Could not start a password reset: %1").arg(errorText(error)));
    }
}

PasswordResetScope::~PasswordResetScope() {
    if (_owns)
        ServiceLocator::instance().remove<PasswordResetController>();
}
