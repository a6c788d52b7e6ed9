#pragma once

#include "firewallpolicy.h"
#include "app/connection/tunnel/vmesslink.h"
#include "app/core/turnstile.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

// The Windows firewall kill switch: nine outbound allow rules for sing-box and the client,
// then Block as every profile's default outbound action, with the original actions saved
// so that a lift (or the watchdog, or the next start) can put them back.
class WindowsKillSwitch : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    explicit WindowsKillSwitch(QObject *parent = nullptr);

    static const QStringList &ruleNames();
    // The netsh argument lists of the nine rules, in the order they are added.
    static QList<QStringList> ruleArguments(const QString &address, int port, const QString &singBoxPath,
                                            const QString &clientPath);
    static QString singBoxPath();

    static QCoro::Task<bool> isRunningAsAdmin();
    // Reachable when Test-NetConnection prints "true"; an address that is not dotted IPv4
    // never reaches the command and is unreachable.
    static QCoro::Task<bool> testConnectivity(const QString &address, int port);
    // The port the rules use: the share link's port, else 443.
    static int serverPort(const VmessLink::Link &link);

    // Enable and lift run one at a time, each after the one before has ended.
    // Puts the block in force for the given server; raises AppError when it cannot, after
    // undoing whatever it had changed (the state file stays when the firewall does not read
    // back as it was, so the watchdog or the next start puts it back).
    QCoro::Task<> enable(std::optional<QString> serverIp, VmessLink::Link link);
    // Removes the rules, restores the saved policy and, once the firewall reads back so,
    // deletes the state file; after an enable still running has ended. Never fails: false
    // when the firewall does not read back as it was (isActive and the state file then stay,
    // so a later lift, the watchdog or the next start tries again).
    QCoro::Task<bool> disable();
    // The controller's start: recoverAtStartup, then nothing is in force.
    QCoro::Task<> panicCleanup();
    // Start-up, before anything else and whatever else fails: removes the client's rules
    // and, when a state file says a block was left in force, puts back the saved actions; the
    // file goes once the firewall reads back so. Without a state file the profiles are the
    // user's and stay as they are. Never fails.
    static QCoro::Task<> recoverAtStartup();
    // The controller's close while the block is in force: rules gone, every profile Allow;
    // the state file stays so the watchdog still restores the saved actions.
    QCoro::Task<> emergencyCleanup();

    bool isActive() const { return _active; }
    // In force, or an enable or lift is under way (so the block may be in force when it ends).
    bool isInForceOrPending() const { return _active || _turns.busy(); }
    const QString &status() const { return _status; }
    const OutboundPolicy &originalPolicy() const { return _originalPolicy; }

    // The process the watchdog watches: the client itself unless a test says otherwise.
    void setWatchedProcessId(qint64 pid) { _watchedPid = pid; }

signals:
    void isActiveChanged(bool active);
    void statusChanged(const QString &status);

private:
    QCoro::Task<> enableInTurn(std::optional<QString> serverIp, VmessLink::Link link);
    QCoro::Task<bool> disableInTurn();
    QCoro::Task<std::optional<OutboundPolicy>> actionsToPutBack();
    QCoro::Task<> applyBlock(QString address, int port);
    static QCoro::Task<bool> putBack(OutboundPolicy saved);
    static QCoro::Task<bool> restoreAndConfirm(OutboundPolicy saved);
    static QCoro::Task<bool> confirmPutBack(OutboundPolicy expected);
    static QCoro::Task<> openBlockedProfiles();
    QCoro::Task<> setupRules(QString address, int port);
    static QCoro::Task<> runNetsh(QStringList arguments);
    static QCoro::Task<> removeRules();
    static QCoro::Task<> removeAllPrefixedRules();
    static void removeStateFile();
    void setActive(bool active);
    void setStatus(const QString &status);

    bool _active = false;
    Turnstile _turns;
    QString _status;
    OutboundPolicy _originalPolicy;
    qint64 _watchedPid;
};
