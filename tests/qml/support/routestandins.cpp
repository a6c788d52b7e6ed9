/*
 * Lets tests count the home route's screen controllers. Each StandInScreenController reports its
 * construction and onClose to the RouteStandIns singleton, which raises _built or _closed and
 * emits countsChanged. install() adds a factory to HomeBinding::screenControllers only on its
 * first call. That factory ensures a StandInScreenController in the ServiceLocator; every
 * install() call zeroes both counts.
 */
#include "routestandins.h"

#include "app/startup/bindings/homebinding.h"
#include "app/core/servicelocator.h"
#include "qmltestsetup.h"

#include <QQmlEngine>

StandInScreenController::StandInScreenController() { RouteStandIns::instance()->countBuilt(); }

void StandInScreenController::onClose() { RouteStandIns::instance()->countClosed(); }

RouteStandIns *RouteStandIns::instance() {
    static RouteStandIns *standIns = new RouteStandIns;
    return standIns;
}

void RouteStandIns::install() {
    // The guard keeps repeated install() calls from adding the same factory again, while the
    // counts are still reset each time.
    if (!_installed) {
        _installed = true;
        HomeBinding::screenControllers().push_back(
            [] { ServiceLocator::instance().ensure<StandInScreenController>([] { return new StandInScreenController; }); });
    }
    _built = 0;
    _closed = 0;
    emit countsChanged();
}

// Reports whether the locator currently holds a StandInScreenController, whatever the counts say.
bool RouteStandIns::registered() const { return ServiceLocator::instance().isRegistered<StandInScreenController>(); }

void RouteStandIns::countBuilt() {
    ++_built;
    emit countsChanged();
}

void RouteStandIns::countClosed() {
    ++_closed;
    emit countsChanged();
}

HALVO_QML_TEST_SETUP(registerRouteStandIns) {
    qmlRegisterSingletonInstance("HalvoVPN.Testing", 1, 0, "RouteStandIns", RouteStandIns::instance());
}
