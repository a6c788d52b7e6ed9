/*
 * Builds a fresh PasswordResetController for each scope and registers it in the ServiceLocator,
 * first ending any registration left by an earlier dialog. The destructor ends the registration
 * only while the registered controller is still this scope's, so a newer scope's controller is
 * left alone.
 */
#include "passwordresetscope.h"

#include "app/account/passwordresetcontroller.h"
#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"

namespace {
// Ends the registration; the controller goes once its requests have finished.
void discardRegistered() {
    if (PasswordResetController *controller = ServiceLocator::instance().take<PasswordResetController>())
        controller->discardWhenIdle();
}
} // namespace

PasswordResetScope::PasswordResetScope(QObject *parent) : QObject(parent) {
    discardRegistered();
    try {
        // If building or registering throws, _controller stays null and setDialogId only stores
        // the id.
        _controller = ServiceLocator::instance().put<PasswordResetController>(new PasswordResetController);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [PWD_RESET] Could not start a password reset: %1").arg(errorText(error)));
    }
}

PasswordResetScope::~PasswordResetScope() {
    if (_controller && ServiceLocator::instance().tryFind<PasswordResetController>() == _controller)
        discardRegistered();
}

void PasswordResetScope::setDialogId(int id) {
    if (_dialogId == id)
        return;
    _dialogId = id;
    if (_controller)
        _controller->setDialogId(id);
    emit dialogIdChanged();
}
