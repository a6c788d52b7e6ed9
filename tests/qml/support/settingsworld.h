#pragma once

#include <QObject>

// QML singleton SettingsWorld (HalvoVPN.Testing): a registered VpnController over fake
// Windows tools in a given connection state, for the settings screen.
class SettingsWorld : public QObject {
    Q_OBJECT
public:
    static SettingsWorld *instance();

    // Registers a fresh VpnController in the state (a Vpn value) with the kill-switch setting.
    Q_INVOKABLE void startVpn(int status, bool killSwitch);
    Q_INVOKABLE void setStatus(int status);
};
