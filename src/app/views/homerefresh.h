#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

// The home screen's refresh (its button and the pull-down): the network information without
// waiting for it, then the server list, then the signed-in account's profile. Failures are
// reported by those operations; the refresh itself reports nothing.
class HomeRefresh : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)

public:
    explicit HomeRefresh(QObject *parent = nullptr);

    bool isRefreshing() const { return _running > 0; }
    Q_INVOKABLE void refresh();
    QCoro::Task<> run();

signals:
    void isRefreshingChanged();

private:
    int _running = 0;
};
