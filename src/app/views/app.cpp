/*
 * Backs the QML singleton that exposes registered services. It listens to the service locator and
 * relays each change as servicesChanged. A change heard while a property is being read is deferred
 * to the event loop, and only once, so QML is not told of a change in the middle of a read. Retry
 * awaits the restart hook, then rebinds the routes and rebuilds only a page whose view failed.
 */
#include "app.h"

#include "sharedinstance.h"
#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "app/core/tasks.h"
#include "views.h"

#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

App::App() {
    // Every change of the locator runs locatorChanged on this object.
    ServiceLocator::instance().setChangeListener([this] { locatorChanged(); });
}

App *App::instance() { return sharedInstance<App>(); }

App *App::create(QQmlEngine *, QJSEngine *) { return instance(); }

void App::keepFromQml(QObject *object) {
    // CppOwnership keeps the QML engine from deleting a controller it received through a property.
    if (object)
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
}

void App::reportLookupFailure(const std::exception &error) {
    logLine(QStringLiteral("❌ [APP] %1").arg(errorText(error)));
}

void App::locatorChanged() {
    if (!_reading) {
        emit servicesChanged();
        return;
    }
    // Several changes heard during reads collapse into one deferred signal.
    if (_announcePending)
        return;
    _announcePending = true;
    QTimer::singleShot(0, this, [this] {
        _announcePending = false;
        emit servicesChanged();
    });
}

namespace {
App::Restart &restartHook() {
    static App::Restart restart;
    return restart;
}
} // namespace

void App::setRestart(Restart restart) { restartHook() = std::move(restart); }

void App::restartAppServices() { spawn(restartThenRebuild(), QStringLiteral("[APP] Restart")); }

QCoro::Task<> App::restartThenRebuild() {
    // The guard notices when the App is destroyed while the restart is being awaited.
    QPointer self(this);
    if (!restartHook()) {
        logLine(QStringLiteral("❌ [APP] Restart not available"));
        co_return;
    }
    const bool restarted = co_await restartHook()();
    if (!self || !restarted)
        co_return;
    // The routes stay; their bindings register again what the restart dropped, and only the
    // page that failed is built again, on the new services.
    Views &views = *Views::instance();
    views.rebindRoutes();
    // The flag is cleared before the rebuild, so a view that fails again sets it afresh through
    // reportViewError.
    if (_viewFailed) {
        _viewFailed = false;
        views.rebuildTopRoute();
    }
}

void App::reportViewError(const QString &error) {
    _viewFailed = true;
    logLine(QStringLiteral("❌ [APP] %1").arg(error));
}

QString App::missingService(const QString &route) {
    const ViewRoute *page = Views::findRoute(route);
    if (!page || !page->lookUpServices)
        return QString();
    // Set around the look-up, so that a factory building an object here defers servicesChanged
    // instead of emitting it at once.
    _reading = true;
    QString failure;
    try {
        page->lookUpServices();
    } catch (const std::exception &error) {
        // The exception text is returned rather than thrown; an empty string means every look-up
        // succeeded.
        failure = errorText(error);
    }
    _reading = false;
    return failure;
}
