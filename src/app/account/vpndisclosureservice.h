#pragma once

#include "app/core/orderedjson.h"

#include <QCoro/QCoroTask>
#include <QString>

// Whether the user accepted the VPN disclosure of the start-up gate, for the current
// disclosure version. Reads and writes the preferences through the one open store of the
// process, the same object StorageService holds, so neither overwrites the other's keys.
class VpnDisclosureService {
public:
    VpnDisclosureService() = delete;

    static inline const QString kCurrentVersion = QStringLiteral("1.0");

    // True only for the stored flag true with the current version. Never fails.
    static QCoro::Task<bool> hasAcceptedDisclosure();
    // Stores the flag, the version and the time of acceptance, and waits until they are on
    // disk; fails (AppError) when the store cannot be written.
    static QCoro::Task<> markAsAccepted();
    // {"hasAccepted", "acceptedVersion", "currentVersion", "acceptedDate", "isCurrentVersion"};
    // an empty object on failure. Never fails.
    static QCoro::Task<OrderedJson> getDisclosureDetails();
};
