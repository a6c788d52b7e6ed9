/*
 * Drives the forgot-password dialog's two requests against the backend client and reports each
 * outcome as a timed notice. The dialog first calls startInitiateReset, which stores the address
 * and moves currentStep from 1 to 2 on a 200 answer. It then calls startResetPassword, which
 * verifies the code for that stored address and sets the new password only after a 200. Each
 * request coroutine counts itself in _requestsRunning, so discardWhenIdle defers deletion until
 * the last one has shown its notice. After every await, the coroutine checks that the controller
 * still exists before it touches any member.
 */
#include "passwordresetcontroller.h"

#include "app/core/apperror.h"
#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/core/tasks.h"
#include "app/core/jsonfields.h"
#include "app/backend/apiservice.h"
#include "app/backend/httprequesterror.h"
#include "app/core/appviews.h"

#include <QJsonObject>
#include <optional>

namespace {
// These texts are shared by several failure paths; kInvalidCode serves both a non-200 code check
// and a 400 failure.
const QString kUnexpected = QStringLiteral("An unexpected error occurred");
const QString kInvalidCode = QStringLiteral("Invalid verification code.");
const QString kResetFailed = QStringLiteral("Password reset failed");

void showResetNotice(const QString &title, const QString &text, const QColor &background, int durationMs) {
    Notice notice;
    notice.title = title;
    notice.text = text;
    notice.background = background;
    notice.durationMs = durationMs;
    notice.frame();
    AppViews::current().showNotice(notice);
}

// Logs the status and the body's text form for any answer that arrived, whatever its status.
void logAnswer(const QString &request, const HttpResponse &answer) {
    logLine(QStringLiteral("📥 [PWD_RESET] %1 answered with status %2").arg(request).arg(answer.status));
    logLine(QStringLiteral("📥 [PWD_RESET] Answer body: %1").arg(JsonFields::textForm(answer.body)));
}

// Kind, message, status, answer body and path of a failed request; never what was sent.
void logRequestFailure(const HttpRequestError &error) {
    logLine(QStringLiteral("❌ [PWD_RESET] Request failed: %1").arg(HttpRequestError::kindName(error.kind())));
    logLine(QStringLiteral("❌ [PWD_RESET] Message: %1").arg(error.text()));
    logLine(QStringLiteral("❌ [PWD_RESET] Status: %1").arg(error.answer() ? QString::number(error.answer()->status)
                                                                            : QStringLiteral("none")));
    logLine(QStringLiteral("❌ [PWD_RESET] Body: %1").arg(error.answer() ? JsonFields::textForm(error.answer()->body)
                                                                          : QStringLiteral("none")));
    logLine(QStringLiteral("❌ [PWD_RESET] Path: %1").arg(error.request().path));
}

// The "message" text of a failed answer, or fallback when there is no answer, no body or no
// such text.
QString answerMessageOr(const HttpRequestError &error, const QString &fallback) {
    // Each test guards the next: no answer, an empty raw body or a non-object body gives fallback,
    // and so does a message that is not a string, such as {"message": 5}.
    if (!error.answer() || error.answer()->rawBody.isEmpty() || !error.answer()->body.isObject())
        return fallback;
    const QJsonValue message = error.answer()->body.toObject().value(QLatin1String("message"));
    return message.isString() ? message.toString() : fallback;
}
} // namespace

// The backend client is created with this controller as its parent.
PasswordResetController::PasswordResetController(QObject *parent) : Registrable(parent) {
    _api = new ApiService(this);
}

void PasswordResetController::onInit() {
    logLine(QStringLiteral("🔧 [PWD_RESET] PasswordResetController initialized"));
    logState(QStringLiteral("Initial state"));
}

// Marks the dialog as gone; closeDialogAfterSuccess checks this flag before closing anything.
void PasswordResetController::onClose() {
    _closed = true;
    logLine(QStringLiteral("🔧 [PWD_RESET] PasswordResetController closing - cleaning up state"));
}

// Deletion waits for running requests: with two running, discarding deletes nothing, the first end
// leaves one running, and the second end calls deleteLater.
void PasswordResetController::discardWhenIdle() {
    _discarded = true;
    if (_requestsRunning == 0)
        deleteLater();
}

void PasswordResetController::requestStarted() { ++_requestsRunning; }

// Each request coroutine calls this last, after its notice and the loading reset.
void PasswordResetController::requestEnded() {
    --_requestsRunning;
    if (_discarded && _requestsRunning == 0)
        deleteLater();
}

// The state line holds only the step, the address and the loading flag; no code or password is
// part of it.
void PasswordResetController::logState(const QString &label) const {
    logLine(QStringLiteral("📊 [PWD_RESET] %1 - step: %2, email: %3, loading: %4")
                .arg(label)
                .arg(_currentStep)
                .arg(_email, _isLoading ? QStringLiteral("true") : QStringLiteral("false")));
}

// ---- observable values ----

void PasswordResetController::setIsLoading(bool loading) {
    // Setters emit only on a real change, so a property bound to them is signalled only when its
    // value actually differs.
    if (loading == _isLoading)
        return;
    _isLoading = loading;
    emit isLoadingChanged();
}

void PasswordResetController::setCurrentStep(int step) {
    if (step == _currentStep)
        return;
    _currentStep = step;
    emit currentStepChanged();
}

void PasswordResetController::setEmail(const QString &email) {
    if (email == _email)
        return;
    _email = email;
    emit emailChanged();
}

void PasswordResetController::setObscureNewPassword(bool obscure) {
    if (obscure == _obscureNewPassword)
        return;
    _obscureNewPassword = obscure;
    emit obscureNewPasswordChanged();
}

void PasswordResetController::setObscureConfirmPassword(bool obscure) {
    if (obscure == _obscureConfirmPassword)
        return;
    _obscureConfirmPassword = obscure;
    emit obscureConfirmPasswordChanged();
}

void PasswordResetController::toggleNewPasswordVisibility() { setObscureNewPassword(!_obscureNewPassword); }

void PasswordResetController::toggleConfirmPasswordVisibility() { setObscureConfirmPassword(!_obscureConfirmPassword); }

// Logs before and after, and puts every observable value back to its initial one: step 1, no
// address, both fields obscured, not loading.
void PasswordResetController::resetState() {
    logState(QStringLiteral("State before reset"));
    setCurrentStep(1);
    setEmail(QString());
    setObscureNewPassword(true);
    setObscureConfirmPassword(true);
    setIsLoading(false);
    logState(QStringLiteral("State after reset"));
}

// ---- step 1 ----

void PasswordResetController::startInitiateReset(const QString &email) {
    spawn(initiateReset(email), QStringLiteral("[PWD_RESET] Code request"));
}

QCoro::Task<> PasswordResetController::initiateReset(QString email) {
    // Guards every later step: the QPointer turns null if the controller is destroyed during an
    // await.
    QPointer self(this);
    logLine(QStringLiteral("📧 [PWD_RESET] Requesting a verification code for %1").arg(email));
    logState(QStringLiteral("State before code request"));
    // Counted before the first await, so discardWhenIdle cannot delete the controller while this
    // request waits.
    requestStarted();
    setIsLoading(true);
    // The address is stored before the request so that step 2 uses it; it stays set even when the
    // request fails.
    setEmail(email);
    std::optional<HttpRequestError> requestFailure;
    bool otherFailure = false;
    try {
        // Only a 200 moves to step 2; any other status that comes back without an exception shows
        // a warning with that status and keeps step 1.
        const HttpResponse answer = co_await _api->initiatePasswordReset(email);
        if (!self)
            co_return;
        logAnswer(QStringLiteral("Code request"), answer);
        if (answer.status == 200) {
            showResetNotice(QStringLiteral("Success"), QStringLiteral("Verification code sent. Please check your email."),
                            NoticeColors::success, 4000);
            setCurrentStep(2);
        } else {
            showResetNotice(QStringLiteral("Warning"),
                            QStringLiteral("Unexpected response from server. Status: %1").arg(answer.status),
                            NoticeColors::warning, 4000);
        }
    } catch (const HttpRequestError &error) {
        // Failures are kept and reported after the try, behind the same existence check as the
        // success path.
        requestFailure = error;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [PWD_RESET] Unexpected error requesting a code: %1").arg(errorText(error)));
        otherFailure = true;
    }
    if (!self)
        co_return;
    if (requestFailure) {
        logRequestFailure(*requestFailure);
        // Shows the server's message when the answer carries one, otherwise the generic text.
        showResetNotice(QStringLiteral("Error"),
                        answerMessageOr(*requestFailure, QStringLiteral("Failed to send verification code")),
                        NoticeColors::error, 4000);
    } else if (otherFailure) {
        showResetNotice(QStringLiteral("Error"), kUnexpected, NoticeColors::error, 3000);
    }
    setIsLoading(false);
    logState(QStringLiteral("State after code request"));
    logLine(QStringLiteral("📧 [PWD_RESET] Code request finished"));
    requestEnded();
}

// ---- step 2 ----

void PasswordResetController::startResetPassword(const QString &code, const QString &newPassword) {
    spawn(resetPassword(code, newPassword), QStringLiteral("[PWD_RESET] Password reset"));
}

QCoro::Task<> PasswordResetController::resetPassword(QString code, QString newPassword) {
    QPointer self(this);
    // Both the code and the new password are handed to the logger before this request writes its
    // first log line.
    Logger::instance().addSecret(code);
    Logger::instance().addSecret(newPassword);
    logLine(QStringLiteral("🔐 [PWD_RESET] Resetting the password for %1").arg(_email));
    logState(QStringLiteral("State before reset"));
    requestStarted();
    setIsLoading(true);
    // Copied before the awaits, so both requests use the same address even if a concurrent step 1
    // changes _email meanwhile.
    const QString email = _email;
    std::optional<HttpRequestError> requestFailure;
    bool otherFailure = false;
    bool succeeded = false;
    try {
        const HttpResponse verified = co_await _api->verifyResetCode(email, code);
        if (!self)
            co_return;
        logAnswer(QStringLiteral("Code check"), verified);
        // A code check that answers with anything but 200 stops here; the new password is sent
        // only after a verified code.
        if (verified.status != 200) {
            showResetNotice(QStringLiteral("Error"), kInvalidCode, NoticeColors::error, 3000);
        } else {
            const HttpResponse set = co_await _api->setNewPassword(email, newPassword);
            if (!self)
                co_return;
            logAnswer(QStringLiteral("New password"), set);
            if (set.status == 200) {
                showResetNotice(QStringLiteral("Success"), QStringLiteral("Password reset successful. You can now login."),
                                NoticeColors::success, 3000);
                succeeded = true;
            } else {
                showResetNotice(QStringLiteral("Error"),
                                QStringLiteral("Password reset failed. Unexpected response from server."),
                                NoticeColors::error, 3000);
            }
        }
    } catch (const HttpRequestError &error) {
        requestFailure = error;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [PWD_RESET] Unexpected error resetting the password: %1").arg(errorText(error)));
        otherFailure = true;
    }
    if (!self)
        co_return;
    if (requestFailure) {
        logRequestFailure(*requestFailure);
        // A 400 failure is read as a wrong code; other failures show the server's message, or
        // kResetFailed when there is none.
        const QString text = requestFailure->hasStatus(400) ? kInvalidCode : answerMessageOr(*requestFailure, kResetFailed);
        showResetNotice(QStringLiteral("Error"), text, NoticeColors::error, 4000);
    } else if (otherFailure) {
        showResetNotice(QStringLiteral("Error"), kUnexpected, NoticeColors::error, 3000);
    }
    // After success, the controller waits kCloseDelayMs (1000 ms) with loading still on, then
    // closes the dialog unless it went meanwhile; it checks again that it exists after the sleep.
    if (succeeded) {
        co_await Clock::current().sleep(milliseconds(kCloseDelayMs));
        if (!self)
            co_return;
        closeDialogAfterSuccess();
    }
    setIsLoading(false);
    logState(QStringLiteral("State after reset"));
    logLine(QStringLiteral("🔐 [PWD_RESET] Password reset finished"));
    requestEnded();
}

void PasswordResetController::closeDialogAfterSuccess() {
    if (_closed) {
        logLine(QStringLiteral("ℹ️ [PWD_RESET] The dialog is already gone"));
        return;
    }
    // The go-back step closes the success notice when it is still showing; then this
    // controller's own dialog goes, and no other.
    AppViews &views = AppViews::current();
    views.closeNotice();
    views.closeDialog(_dialogId);
    logLine(QStringLiteral("✅ [PWD_RESET] Password reset complete - dialog closed"));
}
