#include "passwordresetscope.h"

#include "app/controllers/passwordresetcontroller.h"
#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"

PasswordResetScope::PasswordResetScope(QObject *parent) : QObject(parent) {
    ServiceLocator &locator = ServiceLocator::instance();
    if (locator.isRegistered<PasswordResetController>())
        locator.remove<PasswordResetController>();
    try {
        _controller = locator.put<PasswordResetController>(new PasswordResetController);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [PWD_RESET] Could not start a password reset: %1").arg(errorText(error)));
    }
}

PasswordResetScope::~PasswordResetScope() {
    ServiceLocator &locator = ServiceLocator::instance();
    if (_controller && locator.isRegistered<PasswordResetController>() &&
        locator.tryFind<PasswordResetController>() == _controller)
        locator.remove<PasswordResetController>();
}
