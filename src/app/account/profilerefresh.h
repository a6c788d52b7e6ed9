#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QPointer>

class AuthController;

// The profile screen's refresh: one at a time, a counter the device card follows, and the
// screen's notices ("Profile Updated" only after a refresh that was applied).
class ProfileRefresh : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(int refreshCounter READ refreshCounter NOTIFY refreshCounterChanged)

public:
    // auth defaults to the registered AuthController, found at the first refresh.
    explicit ProfileRefresh(AuthController *auth = nullptr, QObject *parent = nullptr);

    bool isRefreshing() const { return _isRefreshing; }
    int refreshCounter() const { return _refreshCounter; }

    // Ignored while a refresh runs; never raises.
    QCoro::Task<> refreshProfileData();
    Q_INVOKABLE void refresh();

signals:
    void isRefreshingChanged();
    void refreshCounterChanged();

private:
    void setIsRefreshing(bool refreshing);

    QPointer<AuthController> _auth;
    bool _isRefreshing = false;
    int _refreshCounter = 0;
};
