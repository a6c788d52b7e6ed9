#pragma once

#include <QJsonArray>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>
#include <QCoro/QCoroTask>

// The account's active connections for the device-limit dialog, fetched once per load. Each
// entry reads {name, serverName, durationSeconds, isCurrent}; a missing or mistyped field
// takes its stand-in ("Unknown Device", "Unknown", 0, false). An unreachable backend gives an
// empty list.
class ActiveConnections : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QVariantList devices READ devices NOTIFY changed)

public:
    explicit ActiveConnections(QObject *parent = nullptr);

    bool loading() const { return _loading; }
    const QVariantList &devices() const { return _devices; }

    Q_INVOKABLE void load();
    static QVariantList entries(const QJsonArray &connections);

signals:
    void changed();

private:
    QCoro::Task<> fetch();

    bool _loading = false;
    QVariantList _devices;
};
