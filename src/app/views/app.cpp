#include "app.h"

#include "app/core/logger.h"
#include "app/core/tasks.h"
#include "app/startup/halvovpnapp.h"

#include <QQmlEngine>
#include <QTimer>

App::App() {
    ServiceLocator::instance().setChangeListener([this] { locatorChanged(); });
}

App *App::instance() {
    static App *app = [] {
        auto *created = new App;
        QQmlEngine::setObjectOwnership(created, QQmlEngine::CppOwnership);
        return created;
    }();
    return app;
}

App *App::create(QQmlEngine *, QJSEngine *) { return instance(); }

void App::keepFromQml(QObject *object) {
    if (object)
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
}

void App::locatorChanged() {
    if (!_reading) {
        emit servicesChanged();
        return;
    }
    if (_announcePending)
        return;
    _announcePending = true;
    QTimer::singleShot(0, this, [this] {
        _announcePending = false;
        emit servicesChanged();
    });
}

void App::restartAppServices() { spawn(HalvoVPNApp::_restartAppServices(), QStringLiteral("[APP] Restart")); }

void App::reportViewError(const QString &error) { logLine(QStringLiteral("❌ [APP] %1").arg(error)); }
