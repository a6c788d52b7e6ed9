#pragma once

#include "app/core/clock.h"
#include "app/core/registrable.h"
#include "vpnstatus.h"
#include "platform/systemtray.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <memory>

class MainWindow;
class VpnController;

// The client in the Windows notification area: a tray icon whose tooltip follows the
// connection, its context menu (connect, disconnect, start at log-on, show or hide the
// window, exit), and the window's close button, which hides the window to the tray, or,
// while the kill switch is in force, lifts it and ends the client.
class WindowsDesktopController : public Registrable {
    Q_OBJECT
    Q_PROPERTY(bool isTrayInitialized READ isTrayInitialized NOTIFY isTrayInitializedChanged)
    Q_PROPERTY(bool isWindowVisible READ isWindowVisible NOTIFY isWindowVisibleChanged)
    Q_PROPERTY(bool isMinimizedToTray READ isMinimizedToTray NOTIFY isMinimizedToTrayChanged)

public:
    static inline const QString kRunKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    static inline const QString kRunValue = QStringLiteral("HalvoVPN");
    static constexpr int kCloseDelayMs = 500;

    // Finds the registered VpnController (throws AppError when there is none) and takes the tray.
    explicit WindowsDesktopController(std::unique_ptr<SystemTray> tray, QObject *parent = nullptr);
    ~WindowsDesktopController() override;

    void onInit() override;
    void onClose() override;

    bool isTrayInitialized() const { return _isTrayInitialized; }
    bool isWindowVisible() const { return _isWindowVisible; }
    bool isMinimizedToTray() const { return _isMinimizedToTray; }

    // Window events.
    void onWindowClose();
    // The user's session ends (log-off, shut-down): returns once the machine is put back,
    // as the system ends the client right after.
    void onSessionEnd();
    void onWindowMinimize();
    void onWindowRestore();

    // Start at log-on (none of these raises).
    QCoro::Task<bool> isAutoStartEnabled();
    QCoro::Task<> enableAutoStart();
    QCoro::Task<> disableAutoStart();
    // A native message box; completes once the user has closed it.
    QCoro::Task<> showWindowsNotification(QString message, QString title);

signals:
    void isTrayInitializedChanged();
    void isWindowVisibleChanged();
    void isMinimizedToTrayChanged();

private:
    QCoro::Task<> _initializeWindowsFeatures();
    QCoro::Task<> _initializeSystemTray();
    QCoro::Task<> _setupTrayMenu();
    TrayMenu _buildTrayMenu(bool autoStart);
    QString _getTrayIconPath() const;
    void _setupVpnStatusMonitoring();
    VpnController *vpn();
    void _updateTrayForVpnStatus(VpnStatus status);
    void _handleTrayEvent(SystemTray::Event event);
    void _handleTrayConnect();
    QCoro::Task<> _trayConnect();
    void _handleTrayDisconnect();
    QCoro::Task<> _toggleAutoStart();
    void _showWindow();
    void _hideToTray();
    void _exitApplication();
    void _toggleWindowVisibility();
    QCoro::Task<> _closeWithKillSwitch();
    QCoro::Task<> _endClient(milliseconds delay);
    void setTrayInitialized(bool initialized);
    void setWindowVisible(bool visible);
    void setMinimizedToTray(bool minimized);

    QPointer<VpnController> _vpnController;
    std::unique_ptr<SystemTray> _systemTray;
    MainWindow *_window = nullptr;
    QList<QMetaObject::Connection> _windowConnections;
    bool _isTrayInitialized = false;
    bool _isWindowVisible = true;
    bool _isMinimizedToTray = false;
    bool _monitorsStatus = false;
    bool _closing = false;
};
