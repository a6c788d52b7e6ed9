/*
 * Writes, reads and deletes the kill switch's JSON state file in the documents folder. document
 * records the profiles' original outbound actions and the process id being watched. write replaces
 * the file through QSaveFile. read classifies the file as absent, readable or corrupt, and only a
 * readable file carries a policy that names every profile.
 */
#include "killswitchstate.h"


#include "app/core/apperror.h"
#include "app/core/clock.h"
#include "app/core/orderedjson.h"
#include "app/core/storedtime.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

QString KillSwitchState::path() {
    return Platform::folders().documentsDir() + QStringLiteral("/halvovpn_killswitch.json");
}

QByteArray KillSwitchState::document(const OutboundPolicy &originalOutbound, qint64 appPid) {
    // One key per profile with its action, for example
    // {"Domain":"Allow","Private":"Allow","Public":"Block"}.
    OrderedJson policy = OrderedJson::object();
    for (const auto &[name, action] : originalOutbound)
        policy.set(name, action);
    // The watchdog script reads only originalOutbound from this document. The process id reaches
    // the watchdog as part of its script text.
    return OrderedJson::object({
                                   {"killSwitchEnabled", true},
                                   {"rulePrefix", "HalvoVPN_"},
                                   {"originalOutbound", policy},
                                   {"appPid", appPid},
                                   {"timestamp", StoredTime::format(Clock::current().now())},
                               })
        .toJson();
}

void KillSwitchState::write(const OutboundPolicy &originalOutbound, qint64 appPid) {
    QSaveFile file(path());
    // QSaveFile writes to a temporary file, and only commit() replaces the old one. A failed write
    // therefore leaves the previous file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(document(originalOutbound, appPid)) < 0 || !file.commit())
        throw AppError(QStringLiteral("Cannot write kill switch state to ") + path() + QStringLiteral(": ") +
                       file.errorString());
}

KillSwitchState::Saved KillSwitchState::read() {
    QFile file(path());
    if (!file.exists())
        return {};
    // From here on, every early return is corrupt: the file exists but cannot be opened or does
    // not parse to a JSON object.
    Saved saved{Presence::corrupt, {}};
    if (!file.open(QIODevice::ReadOnly))
        return saved;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return saved;
    // A missing or non-object originalOutbound reads as an empty object. No profile is then added,
    // and the file stays corrupt.
    const QJsonObject original = document.object().value(QStringLiteral("originalOutbound")).toObject();
    for (const QString &name : FirewallPolicy::profiles()) {
        // Unknown or non-string actions are dropped. For example, Domain set to "Deny" leaves
        // Domain unnamed, so the file stays corrupt.
        const QString action = original.value(name).toString();
        if (FirewallPolicy::isKnownAction(action))
            saved.originalOutbound.append({name, action});
    }
    // A file that leaves out a profile cannot say what that profile is to go back to.
    if (FirewallPolicy::namesEveryProfile(saved.originalOutbound))
        saved.presence = Presence::readable;
    return saved;
}

bool KillSwitchState::exists() { return QFile::exists(path()); }

void KillSwitchState::remove() {
    QFile file(path());
    // A missing file is not an error. Only a failed deletion of an existing file throws.
    if (file.exists() && !file.remove())
        throw AppError(QStringLiteral("Cannot delete ") + path() + QStringLiteral(": ") + file.errorString());
}
