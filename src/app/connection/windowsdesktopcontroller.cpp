/*
 * Runs the Windows desktop shell of the client: window close, minimize and restore events, a tray
 * icon with its menu and tooltip, start at log-on through a registry Run value, and the orderly
 * end of the client. onInit spawns the start sequence, which hooks the window events, holds back
 * closing, builds the tray and only then follows the VpnController's status so the tooltip tracks
 * the connection. vpn() looks the controller up again whenever the held pointer is empty, so the
 * tray follows a replaced one. Ending the client puts the machine back through ClientEnding before
 * the window is destroyed, and _closing lets that run only once.
 */
#include "windowsdesktopcontroller.h"

#include "app/core/apperror.h"
#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/core/tasks.h"
#include "app/core/appconstants.h"
#include "app/core/startupgate.h"
#include "app/account/authcontroller.h"
#include "clientending.h"
#include "connectionaccess.h"
#include "platform/commandrunner.h"
#include "platform/knownfolders.h"
#include "platform/mainwindow.h"
#include "platform/platform.h"
#include "vpncontroller.h"

#include <QGuiApplication>
#include <QDir>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif
#include <QFileInfo>
#include <QMessageBox>
#include <QCoro/QCoroSignal>

namespace {
void log(const QString &text) { logLine(QStringLiteral("🖥️ [WINDOWS] ") + text); }

// Establishing and Disconnecting have no text of their own and share the generic tooltip, as would
// a value outside the enum.
QString toolTipFor(VpnStatus status) {
    switch (status) {
    case VpnStatus::Disconnected:
        return QStringLiteral("HalvoVPN - Disconnected");
    case VpnStatus::Connecting:
        return QStringLiteral("HalvoVPN - Connecting...");
    case VpnStatus::Connected:
        return QStringLiteral("HalvoVPN - Connected");
    case VpnStatus::Establishing:
    case VpnStatus::Disconnecting:
        break;
    }
    return QStringLiteral("HalvoVPN - Secure VPN");
}

// Native separators, so the Run value holds a Windows path with backslashes.
QString executablePath() { return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()); }
} // namespace

// The VpnController is looked up once here; vpn() fetches it again later whenever this pointer is
// empty.
WindowsDesktopController::WindowsDesktopController(std::unique_ptr<SystemTray> tray, QObject *parent)
    : Registrable(parent), _vpnController(locate<VpnController>()), _systemTray(std::move(tray)) {}

WindowsDesktopController::~WindowsDesktopController() = default;

// Runs in the background and returns at once; onClose can therefore come while the start is still
// under way, which is why the start checks self after each wait.
void WindowsDesktopController::onInit() {
    spawn(_initializeWindowsFeatures(), QStringLiteral("[WINDOWS] Desktop features"));
}

// The window connections are cut first so no window event reaches a controller being closed;
// clearing the tray flag makes later status updates skip the destroyed tray.
void WindowsDesktopController::onClose() {
    for (const QMetaObject::Connection &connection : std::as_const(_windowConnections))
        QObject::disconnect(connection);
    _windowConnections.clear();
    // With nobody left to hear it, the close button closes again.
    if (_window)
        _window->setPreventClose(false);
    _systemTray->destroy();
    setTrayInitialized(false);
}

// --- start ---------------------------------------------------------------------------------

QCoro::Task<> WindowsDesktopController::_initializeWindowsFeatures() {
    // After each co_await the controller may be gone; self turns null then and every member access
    // below is guarded by it.
    QPointer self(this);
    try {
        _window = &Platform::window();
        MainWindowEvents &events = _window->events();
        // Kept in a list so onClose can cut exactly these connections again.
        _windowConnections << QObject::connect(&events, &MainWindowEvents::closeRequested, this,
                                               &WindowsDesktopController::onWindowClose)
                           << QObject::connect(&events, &MainWindowEvents::minimized, this,
                                               &WindowsDesktopController::onWindowMinimize)
                           << QObject::connect(&events, &MainWindowEvents::restored, this,
                                               &WindowsDesktopController::onWindowRestore);
        // With closing held back, a click on the close button reaches onWindowClose, which decides
        // between hiding to the tray, exiting, and ending with the kill switch lifted first.
        _window->setPreventClose(true);
        // The client lives on in the tray when its last window is hidden or a message box closes.
        QGuiApplication::setQuitOnLastWindowClosed(false);
#if QT_CONFIG(sessionmanager)
        // commitDataRequest arrives when the operating system session ends, so the machine is put
        // back even though no window is closed.
        if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            _windowConnections << QObject::connect(application, &QGuiApplication::commitDataRequest, this,
                                                   [this](QSessionManager &) { onSessionEnd(); });
#endif
        // The tray comes before status monitoring: _updateTrayForVpnStatus skips every update
        // until the tray is initialized.
        co_await _initializeSystemTray();
        if (!self)
            co_return;
        _setupVpnStatusMonitoring();
    } catch (const std::exception &error) {
        log(QStringLiteral("Error initializing desktop features: ") + errorText(error));
    }
}

QCoro::Task<> WindowsDesktopController::_initializeSystemTray() {
    QPointer self(this);
    try {
        // If creation throws, the tray flag stays false and a window close exits the client
        // instead of hiding a window that could not come back.
        _systemTray->create(_getTrayIconPath(), QStringLiteral("HalvoVPN - Secure VPN Connection"));
        co_await _setupTrayMenu();
        if (!self)
            co_return;
        // The event handler and the initialized flag are set only after the menu exists, so no
        // click or status update reaches a half-built tray.
        _systemTray->setEventHandler([this](SystemTray::Event event) { _handleTrayEvent(event); });
        setTrayInitialized(true);
        log(QStringLiteral("System tray initialized"));
    } catch (const std::exception &error) {
        log(QStringLiteral("Error setting up system tray: ") + errorText(error));
    }
}

QString WindowsDesktopController::_getTrayIconPath() const {
    // An icon file under the user's documents folder wins; without it the built-in application
    // icon is used.
    const QString own = Platform::folders().documentsDir() + QStringLiteral("/HalvoVPN/icon.ico");
    return QFileInfo::exists(own) ? own : AppConstants::kAppIcon;
}

QCoro::Task<> WindowsDesktopController::_setupTrayMenu() {
    QPointer self(this);
    // The auto-start label depends on the registry, so the menu waits for that query.
    const bool autoStart = co_await isAutoStartEnabled();
    if (!self)
        co_return;
    _systemTray->setContextMenu(_buildTrayMenu(autoStart));
}

TrayMenu WindowsDesktopController::_buildTrayMenu(bool autoStart) {
    // Wraps a member handler in a lambda that holds a QPointer, so a menu click after this
    // controller is destroyed does nothing.
    auto run = [this](void (WindowsDesktopController::*handler)()) {
        return [self = QPointer(this), handler] {
            if (self)
                (self->*handler)();
        };
    };
    TrayMenu menu;
    // The heading entry carries no action; each other entry calls back through run or an
    // equivalent guard.
    menu << TrayMenuEntry{QStringLiteral("HalvoVPN"), false, false, {}} << TrayMenuEntry::separator()
         << TrayMenuEntry{QStringLiteral("Connect VPN"), false, true, run(&WindowsDesktopController::_handleTrayConnect)}
         << TrayMenuEntry{QStringLiteral("Disconnect VPN"), false, true,
                          run(&WindowsDesktopController::_handleTrayDisconnect)}
         << TrayMenuEntry::separator()
         << TrayMenuEntry{autoStart ? QStringLiteral("Disable Auto-start") : QStringLiteral("Enable Auto-start"), false,
                          true,
                          [self = QPointer(this)] {
                              // This entry spawns a task instead of calling a plain handler,
                              // because toggling waits for the registry.
                              if (self)
                                  spawn(self->_toggleAutoStart(), QStringLiteral("[WINDOWS] Auto-start toggle"));
                          }}
         << TrayMenuEntry::separator()
         << TrayMenuEntry{QStringLiteral("Show Window"), false, true, run(&WindowsDesktopController::_showWindow)}
         << TrayMenuEntry{QStringLiteral("Hide to Tray"), false, true, run(&WindowsDesktopController::_hideToTray)}
         << TrayMenuEntry::separator()
         << TrayMenuEntry{QStringLiteral("Exit"), false, true, run(&WindowsDesktopController::_exitApplication)};
    return menu;
}

void WindowsDesktopController::_setupVpnStatusMonitoring() {
    // Remembers that monitoring was asked for, so vpn() connects a controller it finds later;
    // before that point the start sequence does it.
    _monitorsStatus = true;
    if (_vpnController)
        QObject::connect(_vpnController, &VpnController::statusChanged, this,
                         &WindowsDesktopController::_updateTrayForVpnStatus);
}

// A restart of the services replaces VpnController but not this controller: the tray then
// follows and drives the registered one.
VpnController *WindowsDesktopController::vpn() {
    if (_vpnController)
        return _vpnController;
    // May find none; callers check the result before using it.
    _vpnController = ServiceLocator::instance().tryFind<VpnController>();
    // A newly found controller's earlier status changes were missed, so its signal is connected
    // and the tooltip brought up to date at once.
    if (_vpnController && _monitorsStatus) {
        _setupVpnStatusMonitoring();
        _updateTrayForVpnStatus(_vpnController->status());
    }
    return _vpnController;
}

void WindowsDesktopController::_updateTrayForVpnStatus(VpnStatus status) {
    // Also reached after onClose, when the tray has been destroyed.
    if (!_isTrayInitialized) {
        log(QStringLiteral("Skipping tray update - not initialized"));
        return;
    }
    _systemTray->setToolTip(toolTipFor(status));
}

// --- tray --------------------------------------------------------------------------------

void WindowsDesktopController::_handleTrayEvent(SystemTray::Event event) {
    // Called only for its side effect: a replaced VpnController is picked up and the tooltip
    // refreshed before the event is handled.
    vpn();
    switch (event) {
    case SystemTray::Event::Click:
        _toggleWindowVisibility();
        break;
    case SystemTray::Event::RightClick:
        _systemTray->popUpContextMenu();
        break;
    case SystemTray::Event::Other:
        log(QStringLiteral("Tray event ignored"));
        break;
    }
}

void WindowsDesktopController::_handleTrayConnect() {
    spawn(_trayConnect(), QStringLiteral("[WINDOWS] Tray connect"));
}

// Until the start-up gate has passed nothing connects: the window comes up with the gate.
// Then the rule of the connection slider holds, the device limit included: a refusal brings
// the window up with the prompt the slider would show.
QCoro::Task<> WindowsDesktopController::_trayConnect() {
    QPointer self(this);
    // Connecting before the start-up checks is refused; the window shows whatever the gate
    // presents.
    if (!StartupGate::hasPassed()) {
        log(QStringLiteral("Start-up checks not passed yet - showing the window instead of connecting"));
        _showWindow();
        co_return;
    }
    QPointer controller = vpn();
    if (!controller)
        co_return;
    // While connected, the click goes straight to attemptConnection without the access checks
    // below.
    if (controller->status() == VpnStatus::Connected) {
        co_await controller->attemptConnection();
        co_return;
    }
    // Connecting, Establishing or Disconnecting: the click is dropped.
    if (controller->status() != VpnStatus::Disconnected)
        co_return;
    const DeviceLimit limit = co_await ConnectionAccess::currentDeviceLimit();
    // The device-limit wait lets other code act meanwhile, so the controller, this object and the
    // Disconnected state are checked again before going on.
    if (!self || !controller || controller->status() != VpnStatus::Disconnected)
        co_return;
    const auto *auth = ServiceLocator::instance().tryFind<AuthController>();
    const SliderAccess::Situation situation =
        SliderAccess::situationNow(VpnStatus::Disconnected, ConnectionAccess::account(auth), limit.reached);
    // A refusal shows the same prompt the slider would, on a visible window.
    if (!SliderAccess::canInitiateDrag(situation)) {
        _showWindow();
        ConnectionAccess::showPrompt(SliderAccess::restrictedUserPrompt(situation), limit, auth);
        co_return;
    }
    co_await controller->attemptConnection();
}

void WindowsDesktopController::_handleTrayDisconnect() {
    VpnController *controller = vpn();
    // Any state but Disconnected is taken down, a connect still under way included.
    if (controller && controller->status() != VpnStatus::Disconnected)
        spawn(controller->disconnect(), QStringLiteral("[WINDOWS] Tray disconnect"));
}

QCoro::Task<> WindowsDesktopController::_toggleAutoStart() {
    QPointer self(this);
    // Reads the registry again rather than trusting the menu label, which may be stale.
    const bool enabled = co_await isAutoStartEnabled();
    if (!self)
        co_return;
    if (enabled)
        co_await disableAutoStart();
    else
        co_await enableAutoStart();
    if (!self)
        co_return;
    // Rebuilt so the menu label matches the new registry state.
    co_await _setupTrayMenu();
}

void WindowsDesktopController::_showWindow() {
    if (!_window)
        return;
    // Both flags follow, so a later tray click hides the window again.
    _window->show();
    _window->focus();
    setWindowVisible(true);
    setMinimizedToTray(false);
}

void WindowsDesktopController::_hideToTray() {
    if (!_window)
        return;
    _window->hide();
    setWindowVisible(false);
    setMinimizedToTray(true);
}

void WindowsDesktopController::_exitApplication() {
    log(QStringLiteral("Application exit requested"));
    // No delay: the window goes as soon as the machine is put back.
    spawn(_endClient(milliseconds(0)), QStringLiteral("[WINDOWS] Exit"));
}

// The machine is put back first (the kill switch, then the tunnel's routes, DNS, record and
// process), then the window goes and with it the client.
QCoro::Task<> WindowsDesktopController::_endClient(milliseconds delay) {
    // Set before the first wait, so a second exit or close during the clean-up returns at once.
    if (_closing)
        co_return;
    _closing = true;
    QPointer self(this);
    // The machine is put back while the window still exists.
    co_await ClientEnding::leaveMachineAsFound();
    // Only the kill-switch close passes a delay, kCloseDelayMs, before the window goes.
    if (delay.count() > 0)
        co_await Clock::current().sleep(delay);
    if (self && _window)
        _window->destroy();
}

void WindowsDesktopController::onSessionEnd() {
    log(QStringLiteral("Session ending - putting the machine back before the system ends the client"));
    // A plain slot cannot wait for a task, and the session may end right after it returns, so the
    // immediate variant is used.
    ClientEnding::leaveMachineAsFoundNow();
}

void WindowsDesktopController::_toggleWindowVisibility() {
    // _isWindowVisible is also cleared by a minimize, so a tray click then brings the window back.
    if (_isWindowVisible)
        _hideToTray();
    else
        _showWindow();
}

// --- window events -----------------------------------------------------------------------

void WindowsDesktopController::onWindowClose() {
    VpnController *controller = vpn();
    // With the kill switch's block in force the window is not just hidden: the client ends, and
    // the block is lifted on the way out.
    if (controller && controller->isKillSwitchActive()) {
        spawn(_closeWithKillSwitch(), QStringLiteral("[WINDOWS] Close"));
        return;
    }
    // Without a tray icon a hidden window could never come back, so the client ends instead.
    if (!_isTrayInitialized) {
        // Hidden without a tray icon the window could never come back.
        log(QStringLiteral("Window close button clicked - no system tray, exiting"));
        _exitApplication();
        return;
    }
    log(QStringLiteral("Window close button clicked - minimizing to tray"));
    _hideToTray();
}

QCoro::Task<> WindowsDesktopController::_closeWithKillSwitch() {
    // Checked here too, so a repeated close while the client is ending logs nothing.
    if (_closing)
        co_return;
    log(QStringLiteral("Kill switch is active - cleaning up before close"));
    co_await _endClient(milliseconds(kCloseDelayMs));
}

// Minimizing leaves _isMinimizedToTray as it was; only hiding to the tray sets it.
void WindowsDesktopController::onWindowMinimize() { setWindowVisible(false); }

void WindowsDesktopController::onWindowRestore() {
    setWindowVisible(true);
    setMinimizedToTray(false);
}

// --- start at log-on ---------------------------------------------------------------------

QCoro::Task<bool> WindowsDesktopController::isAutoStartEnabled() {
    // Exit code 0 means the Run value exists; a non-zero code or an error reads as disabled.
    bool enabled = false;
    try {
        QStringList arguments;
        arguments << QStringLiteral("query") << kRunKey << QStringLiteral("/v") << kRunValue;
        const CommandResult result = co_await Platform::commands().run(QStringLiteral("reg"), arguments);
        enabled = result.exitCode == 0;
    } catch (const std::exception &error) {
        log(QStringLiteral("Error checking auto-start: ") + errorText(error));
    }
    log(QStringLiteral("Auto-start status: ") + (enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled")));
    co_return enabled;
}

QCoro::Task<> WindowsDesktopController::enableAutoStart() {
    QPointer self(this);
    bool done = false;
    try {
        QStringList arguments;
        // /f overwrites an existing value; the quotes keep a path with spaces as one program.
        arguments << QStringLiteral("add") << kRunKey << QStringLiteral("/v") << kRunValue << QStringLiteral("/t")
                  << QStringLiteral("REG_SZ") << QStringLiteral("/d")
                  << QLatin1Char('"') + executablePath() + QLatin1Char('"') << QStringLiteral("/f");
        const CommandResult result = co_await Platform::commands().run(QStringLiteral("reg"), arguments);
        // Thrown into the catch below, so the error notification is shown.
        if (result.exitCode != 0)
            throw AppError(QStringLiteral("Registry modification failed: ") + result.stdErr);
        done = true;
        log(QStringLiteral("Auto-start enabled"));
    } catch (const std::exception &error) {
        log(QStringLiteral("Error enabling auto-start: ") + errorText(error));
    }
    // No notification once this controller is gone.
    if (!self)
        co_return;
    if (done)
        co_await showWindowsNotification(QStringLiteral("HalvoVPN will start automatically with Windows"),
                                         QStringLiteral("Auto-start Enabled"));
    else
        co_await showWindowsNotification(QStringLiteral("Failed to enable auto-start functionality"),
                                         QStringLiteral("Auto-start Error"));
}

QCoro::Task<> WindowsDesktopController::disableAutoStart() {
    QPointer self(this);
    bool done = false;
    try {
        QStringList arguments;
        arguments << QStringLiteral("delete") << kRunKey << QStringLiteral("/v") << kRunValue << QStringLiteral("/f");
        const CommandResult result = co_await Platform::commands().run(QStringLiteral("reg"), arguments);
        // A non-zero exit usually means the value was never there; no notification is shown in
        // that case.
        done = result.exitCode == 0;
        log(done ? QStringLiteral("Auto-start disabled")
                 : QStringLiteral("Auto-start entry may not exist (normal if never enabled)"));
    } catch (const std::exception &error) {
        log(QStringLiteral("Error disabling auto-start: ") + errorText(error));
    }
    if (self && done)
        co_await showWindowsNotification(QStringLiteral("HalvoVPN will not start automatically with Windows"),
                                         QStringLiteral("Auto-start Disabled"));
}

QCoro::Task<> WindowsDesktopController::showWindowsNotification(QString message, QString title) {
    try {
        // Plain text: the message never becomes markup or a command.
        auto *box = new QMessageBox(QMessageBox::Information, title, message, QMessageBox::Ok);
        box->setTextFormat(Qt::PlainText);
        box->open();
        co_await qCoro(box, &QMessageBox::finished);
        box->deleteLater();
    } catch (const std::exception &error) {
        log(QStringLiteral("Error showing notification: ") + errorText(error));
    }
}

// --- state -------------------------------------------------------------------------------

void WindowsDesktopController::setTrayInitialized(bool initialized) {
    // Each setter emits only on a real change, so repeated calls send no signal.
    if (_isTrayInitialized == initialized)
        return;
    _isTrayInitialized = initialized;
    emit isTrayInitializedChanged();
}

void WindowsDesktopController::setWindowVisible(bool visible) {
    if (_isWindowVisible == visible)
        return;
    _isWindowVisible = visible;
    emit isWindowVisibleChanged();
}

void WindowsDesktopController::setMinimizedToTray(bool minimized) {
    if (_isMinimizedToTray == minimized)
        return;
    _isMinimizedToTray = minimized;
    emit isMinimizedToTrayChanged();
}
