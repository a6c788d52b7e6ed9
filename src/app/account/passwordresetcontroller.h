#pragma once

#include "app/core/registrable.h"

#include <QCoro/QCoroTask>
#include <QString>

class ApiService;

// The two-step password reset behind the forgot-password dialog: step 1 asks the backend to
// mail a code to an address; step 2 has the code verified and the new password set, then
// closes the dialog a second after success. The dialog registers a fresh controller each time
// it opens and removes it when it goes. Codes, passwords and request bodies never reach a log
// line or a notice.
class PasswordResetController : public Registrable {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(int currentStep READ currentStep NOTIFY currentStepChanged)
    Q_PROPERTY(QString email READ email NOTIFY emailChanged)
    Q_PROPERTY(bool obscureNewPassword READ obscureNewPassword NOTIFY obscureNewPasswordChanged)
    Q_PROPERTY(bool obscureConfirmPassword READ obscureConfirmPassword NOTIFY obscureConfirmPasswordChanged)

public:
    static constexpr int kCloseDelayMs = 1000;

    // Builds the controller's own backend client (needs a registered StorageService).
    explicit PasswordResetController(QObject *parent = nullptr);

    void onInit() override;
    void onClose() override;

    bool isLoading() const { return _isLoading; }
    int currentStep() const { return _currentStep; }
    QString email() const { return _email; }
    bool obscureNewPassword() const { return _obscureNewPassword; }
    bool obscureConfirmPassword() const { return _obscureConfirmPassword; }

    // Step 1: asks for a code to be mailed to email. Never raises.
    QCoro::Task<> initiateReset(QString email);
    // Step 2: verifies code for the stored address, then sets newPassword. Never raises.
    QCoro::Task<> resetPassword(QString code, QString newPassword);

    // The dialog's entry points: they start the steps above without waiting.
    Q_INVOKABLE void startInitiateReset(const QString &email);
    Q_INVOKABLE void startResetPassword(const QString &code, const QString &newPassword);

    Q_INVOKABLE void resetState();
    // The dialog the controller closes after a successful reset (its own, never another).
    void setDialogId(int id) { _dialogId = id; }
    // The dialog went: the controller goes once the requests it started have finished, each
    // with its outcome notice.
    void discardWhenIdle();
    Q_INVOKABLE void toggleNewPasswordVisibility();
    Q_INVOKABLE void toggleConfirmPasswordVisibility();

signals:
    void isLoadingChanged();
    void currentStepChanged();
    void emailChanged();
    void obscureNewPasswordChanged();
    void obscureConfirmPasswordChanged();

private:
    void setIsLoading(bool loading);
    void setCurrentStep(int step);
    void setEmail(const QString &email);
    void setObscureNewPassword(bool obscure);
    void setObscureConfirmPassword(bool obscure);
    void logState(const QString &label) const;
    void closeDialogAfterSuccess();
    void requestStarted();
    void requestEnded();

    ApiService *_api = nullptr;
    bool _isLoading = false;
    int _currentStep = 1;
    QString _email;
    bool _obscureNewPassword = true;
    bool _obscureConfirmPassword = true;
    // Set by the close hook: a dialog that is gone must not be closed a second time (that would
    // take the go-back step from the screen beneath it).
    bool _closed = false;
    int _dialogId = 0;
    int _requestsRunning = 0;
    bool _discarded = false;
};
