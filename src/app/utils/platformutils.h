#pragma once

#include <QString>

class PlatformUtils {
public:
    PlatformUtils() = delete;

    // The protocol the server list is expected to carry; shown in request logs only.
    static QString getExpectedProtocol();
};
