#pragma once

#include "app/backend/versioncheckresult.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>

// The start-up gate's logic, one object per gate view ("/disclosure"): the version check
// first (an update wall that cannot be passed when the build is too old), then the VPN
// disclosure on a first run, then "/home" in place of every route. The view opens and
// closes the dialogs on its signals and reports back through the invokables; when the view
// goes, this object goes with it and whatever it was still waiting for is dropped.
//
// While it has not passed, replacements of the route stack by others are held (see
// NavigationHold) and applied in place of "/home" once it passes.
class DisclosureWrapperState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // What the update wall shows, once updateRequired was raised.
    Q_PROPERTY(QString updateMessage READ updateMessage NOTIFY updateRequired)
    Q_PROPERTY(QString minimumVersionName READ minimumVersionName NOTIFY updateRequired)

public:
    static constexpr std::chrono::milliseconds kStartDelay{500};
    static constexpr std::chrono::milliseconds kExitDelay{200};
    static inline const QString kHome = QStringLiteral("/home");

    // What the gate asks of the services. By default the registered VersionCheckService and
    // VpnDisclosureService; tests set their own.
    struct Hooks {
        std::function<QCoro::Task<VersionCheckResult>()> checkVersion;
        std::function<QCoro::Task<bool>()> hasAcceptedDisclosure;
        std::function<QCoro::Task<>()> markAsAccepted;
    };

    explicit DisclosureWrapperState(QObject *parent = nullptr);
    ~DisclosureWrapperState() override;

    void setHooks(Hooks hooks) { _hooks = std::move(hooks); }

    bool isLoading() const { return _isLoading; }
    VersionCheckResult updateResult() const { return _updateResult; }
    QString updateMessage() const { return _updateResult.message(); }
    QString minimumVersionName() const { return _updateResult.minimumVersionName(); }

    // When the gate is first shown: starts the checks without waiting (once).
    Q_INVOKABLE void start();
    // The error view's "Retry".
    Q_INVOKABLE void retry();
    // The update wall's dialog ended (it has no way to close itself): the checks run again.
    Q_INVOKABLE void updateWallEnded();
    // The wall's "Update HalvoVPN Now".
    Q_INVOKABLE void openStore();
    // The disclosure's "Accept & Continue" and "Not Now".
    Q_INVOKABLE void accept();
    Q_INVOKABLE void reject();
    // The disclosure ended without being accepted (closed by anything but its buttons).
    Q_INVOKABLE void disclosureDismissed();
    // The disclosure could not be shown.
    Q_INVOKABLE void disclosureFailed(const QString &error);

    // The whole check sequence (awaitable for tests).
    QCoro::Task<> _runStartupChecks();

signals:
    void isLoadingChanged();
    // The view opens the wall for updateResult, the disclosure, or closes the disclosure.
    void updateRequired();
    void disclosureRequested();
    void disclosureClosed();

private:
    QCoro::Task<> runChecks();
    void _showDisclosureModal();
    void _showErrorAndRetry();
    void _navigateToHome();
    QCoro::Task<> handleAccept();
    QCoro::Task<> handleReject();
    void setIsLoading(bool value);

    Hooks _hooks;
    bool _isLoading = true;
    bool _started = false;
    bool _disclosureOpen = false;
    bool _accepting = false;
    VersionCheckResult _updateResult;
};
