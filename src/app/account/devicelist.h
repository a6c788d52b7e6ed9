#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <optional>

// One active-connection entry as the device card shows it, and the card's wording.
namespace DeviceList {

struct Entry {
    QString deviceName;
    QString platform; // lower-cased
    QString serverName;
    qint64 durationSeconds = 0;
    std::optional<qint64> id; // none: the row's disconnect button does nothing
    bool isCurrent = false;   // only the boolean true marks this machine

    QVariantMap toVariant() const;
};

Entry read(const QJsonObject &entry);

// "45s", "59m", "1h 2m".
QString durationText(qint64 seconds);
// "You can connect up to n device(s) simultaneously".
QString limitLine(int maxDevices);
// The count badge turns red at the limit.
bool isAtLimit(int count, int maxDevices);
// The row's icon: "phone", "windows", "macos" or "generic".
QString platformIcon(const QString &platform);

} // namespace DeviceList
