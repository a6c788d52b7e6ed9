/*
 * Runs refreshes as spawned coroutines and counts those in flight, so isRefreshing stays true
 * until the last overlapping run ends.
 */
#include "homerefresh.h"

#include "app/core/servicelocator.h"
#include "app/core/tasks.h"
#include "app/account/authcontroller.h"
#include "app/networkinfo/networkcontroller.h"
#include "app/servers/servercontroller.h"

#include <QPointer>

HomeRefresh::HomeRefresh(QObject *parent) : QObject(parent) {}

void HomeRefresh::refresh() { spawn(run(), QStringLiteral("[HOME] refresh")); }

QCoro::Task<> HomeRefresh::run() {
    QPointer self(this);
    // Only the step from none to one running emits; a second concurrent refresh keeps the flag on.
    ++_running;
    if (_running == 1)
        emit isRefreshingChanged();
    try {
        if (auto *network = ServiceLocator::instance().tryFind<NetworkController>())
            network->refreshNetworkInfo();
        QPointer servers = locate<ServerController>();
        co_await servers->refreshServers();
        QPointer auth = ServiceLocator::instance().tryFind<AuthController>();
        if (auth && auth->isLoggedIn())
            co_await auth->refreshUserProfile();
    } catch (...) {
        // On failure the count still drops before rethrowing, so a failed refresh never leaves the
        // flag stuck on.
        if (self && --self->_running == 0)
            emit self->isRefreshingChanged();
        throw;
    }
    if (self && --self->_running == 0)
        emit self->isRefreshingChanged();
}
