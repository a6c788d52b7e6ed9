#include "app/startup/viewwiring.h"
#include "app/views/viewsengine.h"
#include "support/harness.h"
#include "support/qmltestsetup.h"

#include <QQmlEngine>
#include <QtQuickTest>

std::vector<QmlTestSetup> &qmlTestSetups() {
    static std::vector<QmlTestSetup> setups;
    return setups;
}

// Every view test runs on the real views layer (notices, dialogs, routes), the manual clock
// and the fakes that support/ registers.
class ViewTestSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine) {
        Logger::instance().setConsoleEnabled(false);
        ViewWiring::connect();
        ViewsEngine::prepare(engine);
        Harness::instance()->attach(engine);
        qmlRegisterSingletonInstance("HalvoVPN.Testing", 1, 0, "Harness", Harness::instance());
        for (const QmlTestSetup &setup : qmlTestSetups())
            setup(engine);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(qml_views, ViewTestSetup)

#include "main.moc"
