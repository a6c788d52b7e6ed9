/*
 * Runs the start-up gate as coroutines spawned from the view's invokables: after a short delay, a
 * version check that may stop at an update wall, then a disclosure check that either goes home or
 * asks the view to show the disclosure. The view reports back through accept, reject, dismissal or
 * failure, and retry or updateWallEnded rerun the sequence. _disclosureOpen and _accepting drop
 * late or repeated reports, and a QPointer check after each await stops a destroyed gate from
 * going on. Passing marks the start-up gate and applies any held route in place of home.
 */
#include "disclosurewrapperstate.h"

#include "app/core/apperror.h"
#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/core/tasks.h"
#include "app/backend/versioncheckservice.h"
#include "app/account/vpndisclosureservice.h"
#include "app/core/appviews.h"
#include "navigationhold.h"
#include "app/core/startupgate.h"
#include "app/utils/safeurlopener.h"
#include "app/connection/clientending.h"
#include "platform/applicationexit.h"

#include <QPointer>

namespace {
// The default version hook: the registered service's check, awaited and returned as is.
QCoro::Task<VersionCheckResult> registeredVersionCheck() {
    auto check = locate<VersionCheckService>()->checkVersion();
    const VersionCheckResult result = co_await std::move(check);
    co_return result;
}
} // namespace

// The hooks are read only when a run calls them, so setHooks takes effect for any run started
// after it.
DisclosureWrapperState::DisclosureWrapperState(QObject *parent)
    : QObject(parent), _hooks{registeredVersionCheck, VpnDisclosureService::hasAcceptedDisclosure,
                              VpnDisclosureService::markAsAccepted} {
    // Route replacements by others are held from construction until _navigateToHome or the
    // destructor releases them.
    NavigationHold::begin(this);
}

DisclosureWrapperState::~DisclosureWrapperState() {
    // A gate whose view is gone passes nothing on, not even what it held.
    NavigationHold::release(this);
}

void DisclosureWrapperState::start() {
    // Later calls do nothing; retry and updateWallEnded start further runs without this guard.
    if (_started)
        return;
    _started = true;
    spawn(_runStartupChecks(), QStringLiteral("[DISCLOSURE_WRAPPER] Start-up checks"));
}

void DisclosureWrapperState::retry() {
    // Loading shows again while the rerun is in flight, since an error had cleared it.
    setIsLoading(true);
    spawn(_runStartupChecks(), QStringLiteral("[DISCLOSURE_WRAPPER] Start-up checks"));
}

void DisclosureWrapperState::updateWallEnded() {
    spawn(_runStartupChecks(), QStringLiteral("[DISCLOSURE_WRAPPER] Start-up checks"));
}

QCoro::Task<> DisclosureWrapperState::_runStartupChecks() {
    QPointer<DisclosureWrapperState> self(this);
    // Any exception from the version or disclosure check ends in the disclosure being shown,
    // unless the gate was destroyed meanwhile.
    try {
        auto checks = runChecks();
        co_await std::move(checks);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        logLine(QStringLiteral("❌ [DISCLOSURE_WRAPPER] Error during startup checks: ") + errorText(error));
        _showDisclosureModal();
    }
}

QCoro::Task<> DisclosureWrapperState::runChecks() {
    QPointer<DisclosureWrapperState> self(this);
    logLine(QStringLiteral("🔍 [DISCLOSURE_WRAPPER] Starting startup checks..."));
    // The delay comes before any check, and the gate may be gone when it ends.
    co_await Clock::current().sleep(kStartDelay);
    if (!self)
        co_return;

    logLine(QStringLiteral("🔍 [DISCLOSURE_WRAPPER] Step 1: Running version check..."));
    auto check = _hooks.checkVersion();
    const VersionCheckResult result = co_await std::move(check);
    if (!self)
        co_return;
    // An old build stops here: loading ends, the result is kept for the wall's properties and
    // openStore, and the disclosure check waits for a later run.
    if (result.updateRequired()) {
        logLine(QStringLiteral("🚫 [DISCLOSURE_WRAPPER] Version blocked — showing update wall"));
        setIsLoading(false);
        _updateResult = result;
        // The view opens the wall; updateWallEnded() runs the checks again once it ends.
        emit updateRequired();
        co_return;
    }

    logLine(QStringLiteral("✅ [DISCLOSURE_WRAPPER] Version check passed"));
    logLine(QStringLiteral("🔍 [DISCLOSURE_WRAPPER] Step 2: Checking disclosure status..."));
    auto status = _hooks.hasAcceptedDisclosure();
    const bool accepted = co_await std::move(status);
    if (!self)
        co_return;
    // Accepted on an earlier run: no dialog, straight to the held route or home.
    if (accepted) {
        logLine(QStringLiteral("✅ [DISCLOSURE_WRAPPER] Disclosure already accepted - navigating to home"));
        _navigateToHome();
        co_return;
    }
    logLine(QStringLiteral("📋 [DISCLOSURE_WRAPPER] Disclosure not accepted - showing modal"));
    _showDisclosureModal();
}

void DisclosureWrapperState::_showDisclosureModal() {
    setIsLoading(false);
    logLine(QStringLiteral("📋 [DISCLOSURE_WRAPPER] Showing VPN disclosure modal"));
    // Marks the dialog as shown so that accept and dismissal are honoured only while it is.
    _disclosureOpen = true;
    emit disclosureRequested();
}

void DisclosureWrapperState::disclosureDismissed() {
    // A dismissal with no dialog open, such as after acceptance, is ignored.
    if (!_disclosureOpen)
        return;
    _disclosureOpen = false;
    logLine(QStringLiteral("❌ [DISCLOSURE_WRAPPER] User rejected disclosure - this should not happen as app should close"));
    _showErrorAndRetry();
}

void DisclosureWrapperState::disclosureFailed(const QString &error) {
    _disclosureOpen = false;
    logLine(QStringLiteral("❌ [DISCLOSURE_WRAPPER] Error showing disclosure modal: ") + error);
    _showErrorAndRetry();
}

void DisclosureWrapperState::accept() { spawn(handleAccept(), QStringLiteral("[DISCLOSURE] Accept")); }

QCoro::Task<> DisclosureWrapperState::handleAccept() {
    // Ignores an accept with no dialog open, and repeats while an acceptance is still being
    // stored.
    if (!_disclosureOpen || _accepting)
        co_return;
    _accepting = true;
    QPointer<DisclosureWrapperState> self(this);
    try {
        auto storing = _hooks.markAsAccepted();
        co_await std::move(storing);
        if (!self)
            co_return;
        logLine(QStringLiteral("✅ [DISCLOSURE] User accepted VPN disclosure"));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // The user accepted: they go on, and are asked again at the next start.
        logLine(QStringLiteral("❌ [DISCLOSURE] Error saving acceptance: ") + errorText(error));
    }
    _accepting = false;
    // The dialog may have been reported gone while storing; then it neither closes nor navigates.
    if (!_disclosureOpen)
        co_return;
    _disclosureOpen = false;
    emit disclosureClosed();
    logLine(QStringLiteral("✅ [DISCLOSURE_WRAPPER] User accepted disclosure - navigating to home"));
    _navigateToHome();
}

void DisclosureWrapperState::reject() { spawn(handleReject(), QStringLiteral("[DISCLOSURE] Reject")); }

QCoro::Task<> DisclosureWrapperState::handleReject() {
    logLine(QStringLiteral("❌ [DISCLOSURE] User rejected VPN disclosure - closing app"));
    // A tunnel adopted from an earlier run is taken down before the process ends.
    co_await ClientEnding::leaveMachineAsFound();
    // Asks the platform to close, waits kExitDelay, and ends the process with code 0 whether or
    // not closing threw.
    ApplicationExit &exit = Platform::applicationExit();
    try {
        exit.closeApplication();
        co_await Clock::current().sleep(kExitDelay);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [DISCLOSURE] Error during app termination: ") + errorText(error));
    }
    exit.exitProcess(0);
}

void DisclosureWrapperState::openStore() {
    // The URL kept from the last update-required result.
    const QString &address = _updateResult.updateUrl();
    // Without a URL nothing is opened; a notice at the top asks the user to update from their app
    // store instead.
    if (address.isEmpty()) {
        logLine(QStringLiteral("⚠️ [UPDATE_MODAL] No update URL configured by admin"));
        Notice notice = Notice::make(QStringLiteral("Update Available"),
                                     QStringLiteral("Please search for HalvoVPN in your app store to update."),
                                     Qt::white, 4000);
        notice.place = Notice::Place::Top;
        notice.textColor = NoticeColors::info;
        AppViews::current().showNotice(notice);
        return;
    }
    SafeUrlOpener::openHttpsUrl(address, {QStringLiteral("✅ [UPDATE_MODAL] Opened store URL: "),
                                          QStringLiteral("❌ [UPDATE_MODAL] Cannot launch URL: "),
                                          QStringLiteral("❌ [UPDATE_MODAL] Error opening store: ")});
}

void DisclosureWrapperState::_showErrorAndRetry() {
    // Only stops loading and shows a notice; nothing here reruns the checks.
    setIsLoading(false);
    AppViews::current().showNotice(Notice::make(QStringLiteral("Error"),
                                                QStringLiteral("Unable to load disclosure. Please restart the app."),
                                                NoticeColors::error, 5000));
}

void DisclosureWrapperState::_navigateToHome() {
    // Marked passed before the release; a route held because another replaced the stack meanwhile
    // wins over home.
    StartupGate::markPassed();
    const std::optional<QString> held = NavigationHold::release(this);
    AppViews::current().replaceRouteStack(held.value_or(kHome));
}

void DisclosureWrapperState::setIsLoading(bool value) {
    if (_isLoading == value)
        return;
    _isLoading = value;
    emit isLoadingChanged();
}
