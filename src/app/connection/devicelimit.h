#pragma once

#include <QJsonObject>
#include <optional>

// The account's device limit as the backend's answer gives it ("data" of the device-limit
// request), as the connection gestures read it.
struct DeviceLimit {
    bool reached = false;
    int maxDevices = 1;
    int activeDevices = 0;

    // None: no limit known, so none is reached. A value of the wrong kind raises AppError.
    static DeviceLimit fromInfo(const std::optional<QJsonObject> &info);
};
