#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>
#include <utility>

// Each firewall profile's default outbound action, in the order the system lists them:
// ("Domain", "Block"), ("Private", "Allow"), ...
using OutboundPolicy = QList<std::pair<QString, QString>>;

// Reads and sets the profiles' default outbound action through PowerShell.
class FirewallPolicy {
public:
    static const QStringList &profiles();           // Domain, Private, Public
    static bool isKnownProfile(const QString &name);
    static bool isKnownAction(const QString &action); // Block, Allow, NotConfigured
    // The profile's action in the policy; empty when the policy does not name it.
    static QString actionOf(const OutboundPolicy &policy, const QString &profile);
    // The policy gives an action for each of the profiles.
    static bool namesEveryProfile(const OutboundPolicy &policy);

    // The profile lines "Name=Action" as PowerShell prints them. Lines that are not one
    // known profile and one known action are ignored; a later line for a name replaces
    // an earlier one.
    static OutboundPolicy parse(const QString &output);

    // The profiles' actions as read; none when the read fails, answers nothing or leaves out
    // a profile.
    static QCoro::Task<std::optional<OutboundPolicy>> readExactly();

    // Raises AppError on an unknown action or a refused change. "NotConfigured" is left
    // alone unless applyNotConfigured, as the profiles' own setting then decides.
    static QCoro::Task<> set(const QStringList &profileNames, const QString &action, bool applyNotConfigured = false);
    static QCoro::Task<> setAll(const QString &action);

    // Puts every profile back to its saved action exactly, NotConfigured included. Takes its
    // own copy: the owner of the saved policy may go while the profiles are set.
    static QCoro::Task<> restore(OutboundPolicy saved);
};
