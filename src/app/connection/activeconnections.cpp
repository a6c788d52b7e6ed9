/*
 * Loads the user's active connections from the tracking service in a spawned task and exposes them
 * to views as a list of maps. changed is emitted once when loading starts and once when the list
 * is replaced. A failed fetch ends in an empty list, not an error.
 */
#include "activeconnections.h"

#include "app/core/servicelocator.h"
#include "app/core/tasks.h"
#include "app/core/jsonfields.h"
#include "app/backend/connectiontrackingservice.h"

#include <QJsonObject>
#include <QPointer>
#include <QVariantMap>

ActiveConnections::ActiveConnections(QObject *parent) : QObject(parent) {}

void ActiveConnections::load() { spawn(fetch(), QStringLiteral("[SLIDER] active connections")); }

QCoro::Task<> ActiveConnections::fetch() {
    // Checked after the await, because this object may be deleted while the fetch is suspended; in
    // that case the task returns without touching any member.
    QPointer self(this);
    _loading = true;
    emit changed();
    QJsonArray connections;
    try {
        QPointer tracking = locate<ConnectionTrackingService>();
        connections = co_await tracking->getActiveConnections();
    } catch (...) {
        // Shown as an empty list, like an unreachable backend.
    }
    // A deleted object leaves the task here, so nothing is read from its members or emitted.
    if (!self)
        co_return;
    _devices = entries(connections);
    _loading = false;
    emit changed();
}

// Each entry gets defaults: a non-string name becomes "Unknown Device", a non-string server
// "Unknown", a duration exactInteger rejects 0, and a non-boolean is_current false.
// {"device_name":"Phone","duration_seconds":90} becomes Phone, Unknown, 90, false; a non-object
// entry gets all four defaults.
QVariantList ActiveConnections::entries(const QJsonArray &connections) {
    QVariantList list;
    for (const QJsonValue &value : connections) {
        const QJsonObject entry = value.toObject();
        const QJsonValue name = entry.value(QStringLiteral("device_name"));
        const QJsonValue server = entry.value(QStringLiteral("server_name"));
        const std::optional<qint64> duration = JsonFields::exactInteger(entry.value(QStringLiteral("duration_seconds")));
        list.append(QVariantMap{
            {QStringLiteral("name"), name.isString() ? name.toString() : QStringLiteral("Unknown Device")},
            {QStringLiteral("serverName"), server.isString() ? server.toString() : QStringLiteral("Unknown")},
            {QStringLiteral("durationSeconds"), duration.value_or(0)},
            {QStringLiteral("isCurrent"), entry.value(QStringLiteral("is_current")).toBool(false)},
        });
    }
    return list;
}
