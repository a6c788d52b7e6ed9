// The client's main road in its real window, as a person takes it: the whole start-up against
// the stand-in backend on the simulated machine, the disclosure accepted, a signed-out drag
// meeting its prompt, a sign-in with a member's account, a server picked, the knob dragged to
// connect and back. Every press, move and key is a real window event; the machine is checked
// through winsim's own state. Virtual time runs only while nothing is in flight.
#include "app/account/authcontroller.h"
#include "app/connection/vpncontroller.h"
#include "app/core/servicelocator.h"
#include "app/startup/appstartup.h"
#include "app/views/views.h"
#include "platform/mainwindow.h"
#include "platform/qprocesscommandrunner.h"
#include "support/clientfolders.h"
#include "support/simulatedclient.h"
#include "support/simulateddrive.h"
#include "support/standinbackend.h"
#include "support/visualtree.h"

#include <QQuickItem>
#include <QQuickView>
#include <QWheelEvent>

namespace {
// The simulated machine in the state a user compares: what the tools answered is left out.
QJsonObject machineAsUserSeesIt(const SimulatedMachine &machine) { return comparableMachine(machine.state()); }
} // namespace

class MainRoadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatedClient> _client;
    std::unique_ptr<StandinBackend> _backend;
    std::unique_ptr<QuickMainWindow> _window;

    QQuickView &view() { return *_window->view(); }

    QQuickItem *shown(const QString &name) {
        return VisualTree::first(view().contentItem(), name, VisualTree::Which::Shown);
    }
    QList<QQuickItem *> shownAll(const QString &name) {
        return VisualTree::all(view().contentItem(), name, VisualTree::Which::Shown);
    }
    template <class Done> bool waitFor(Done done) {
        return driveWhileIdle(_client->clock, done, -1, milliseconds(50));
    }
    bool waitForShown(const QString &name) {
        return waitFor([&] { return shown(name) != nullptr; });
    }
    QPoint centreOf(QQuickItem *item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // Turns the mouse wheel over the window's middle until the item is inside the window.
    void scrollIntoView(QQuickItem *item) {
        const QPointF middle(view().width() / 2.0, view().height() / 2.0);
        for (int turns = 0; turns < 40; ++turns) {
            const QRectF place = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            const int direction = place.bottom() > view().height() ? -1 : place.top() < 0 ? 1 : 0;
            if (direction == 0)
                return;
            QWheelEvent wheel(middle, view().mapToGlobal(middle), QPoint(), QPoint(0, 120 * direction), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&view(), &wheel);
            QTest::qWait(100);
        }
    }
    void click(QQuickItem *item) {
        // Lets entry animations end, so the press lands where the item rests.
        QTest::qWait(400);
        scrollIntoView(item);
        QTest::qWait(200);
        QTest::mouseClick(&view(), Qt::LeftButton, {}, centreOf(item));
    }
    void click(const QString &name) {
        QVERIFY2(waitForShown(name), qPrintable(name + " is not shown"));
        click(shown(name));
    }
    void type(const QString &field, const QString &text) {
        click(field);
        for (const QChar character : text)
            QTest::keyClick(&view(), character.toLatin1());
    }
    // Presses the knob, moves it by dx in small steps and lets go, as a hand would.
    void dragKnob(qreal dx) {
        QVERIFY(waitForShown(QStringLiteral("knob")));
        QTest::qWait(400);
        scrollIntoView(shown(QStringLiteral("knob")));
        QTest::qWait(200);
        const QPoint start = centreOf(shown(QStringLiteral("knob")));
        QTest::mousePress(&view(), Qt::LeftButton, {}, start);
        const int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            QTest::mouseMove(&view(), start + QPoint(int(dx * i / steps), 0));
            QTest::qWait(10);
        }
        QTest::mouseRelease(&view(), Qt::LeftButton, {}, start + QPoint(int(dx), 0));
    }
    qreal trackWidth() { return shown(QStringLiteral("track"))->width(); }
    QString textOf(const QString &name) {
        QQuickItem *item = shown(name);
        return item ? item->property("text").toString() : QString();
    }
    VpnStatus status() { return locate<VpnController>()->status(); }
    bool tunnelAdapterUp() {
        for (const QJsonObject &adapter : _client->machine.adaptersStartingWith(QStringLiteral("HalvoVPN-Tun")))
            if (adapter.value("up").toBool())
                return true;
        return false;
    }
    bool tunnelRoutesIn() {
        return _client->machine.hasRoute(QStringLiteral("0.0.0.0"), QStringLiteral("128.0.0.0")) &&
               _client->machine.hasRoute(QStringLiteral("128.0.0.0"), QStringLiteral("128.0.0.0"));
    }

private slots:
    void init() {
        _client = std::make_unique<SimulatedClient>();
        _backend = std::make_unique<StandinBackend>();
        QVERIFY(_backend->isRunning());
        qputenv("HALVOVPN_LOOKUP_BASE", _backend->lookupBase().toUtf8());
        qputenv("HALVOVPN_LOOKUP_NOMINATIM", (_backend->baseUrl() + QStringLiteral("/geocode")).toUtf8());
        ClientFolders::placeStandinAssets(_client->folders,
                                          _backend->envText("ENABLE_COIN_SYSTEM=true\nENABLE_FREE_VPN_SESSIONS=true\n"));
        _window = std::make_unique<QuickMainWindow>();
        Platform::setWindow(_window.get());
        AppViews::setCurrent(Views::instance());
        AppStartup startup;
        const std::optional<bool> ran = runWhileIdle(_client->clock, startup.run(), -1, milliseconds(50));
        QVERIFY(ran.has_value() && *ran);
        QVERIFY(QTest::qWaitForWindowExposed(&view(), kHangLimitMs));
    }

    void cleanup() {
        // The client's end: every service closes, the tunnel's last commands end on this machine.
        const std::vector<Registrable *> objects = ServiceLocator::instance().objects();
        ServiceLocator::instance().reset();
        for (Registrable *object : objects) {
            object->onClose();
            object->deleteLater();
        }
        QTRY_VERIFY_WITH_TIMEOUT(QProcessCommandRunner::commandsInFlight() == 0, 60000);
        Views::instance()->reset();
        AppViews::setCurrent(nullptr);
        Platform::setWindow(nullptr);
        _window.reset();
        qunsetenv("HALVOVPN_LOOKUP_BASE");
        qunsetenv("HALVOVPN_LOOKUP_NOMINATIM");
        _backend.reset();
        _client.reset();
    }

    void aMemberSignsInConnectsAndDisconnects() {
        // A first run: the disclosure, then home.
        click(QStringLiteral("acceptButton"));
        QVERIFY(waitFor([&] { return Views::instance()->currentRoute() == QStringLiteral("/home"); }));
        QVERIFY(waitFor([&] { return !textOf(QStringLiteral("ipText")).isEmpty(); }));
        QVERIFY(waitForShown(QStringLiteral("locationFlag")));

        // A visitor's drag asks them to sign in and connects nothing.
        dragKnob(trackWidth());
        QVERIFY(waitFor([&] { return textOf(QStringLiteral("promptTitle")) == QStringLiteral("VPN Access Required"); }));
        QCOMPARE(status(), VpnStatus::Disconnected);
        click(QStringLiteral("actionButton"));
        QVERIFY(waitFor([&] { return Views::instance()->currentRoute() == QStringLiteral("/auth"); }));

        type(QStringLiteral("usernameField"), QStringLiteral("member"));
        type(QStringLiteral("passwordField"), StandinBackend::password(QStringLiteral("member")));
        click(QStringLiteral("loginButton"));
        QVERIFY(waitFor([&] { return Views::instance()->currentRoute() == QStringLiteral("/home"); }));
        QVERIFY(locate<AuthController>()->isLoggedIn());

        // The first server comes selected; the user picks the second.
        QVERIFY(waitFor([&] { return shownAll(QStringLiteral("serverTile")).size() >= 2; }));
        QQuickItem *pick = shownAll(QStringLiteral("serverTile")).at(1);
        const QString picked = pick->property("server").toMap().value(QStringLiteral("serverId")).toString();
        QVERIFY(!picked.isEmpty());
        click(pick);
        QVERIFY(waitFor([&] {
            const std::optional<VpnServer> selected = locate<VpnController>()->selectedServer();
            return selected && selected->id == picked;
        }));
        const QJsonObject before = machineAsUserSeesIt(_client->machine);

        dragKnob(trackWidth());
        QVERIFY(waitFor([&] { return status() == VpnStatus::Connected; }));
        QVERIFY(tunnelAdapterUp());
        QVERIFY(tunnelRoutesIn());
        QVERIFY(waitFor([&] { return textOf(QStringLiteral("statusTitle")) == QStringLiteral("Connected"); }));
        QCOMPARE(textOf(QStringLiteral("knobWord")), QStringLiteral("ON"));
        QVERIFY(waitFor([&] { return !_backend->requests(QStringLiteral("/custom/v1/connection/register")).isEmpty(); }));

        dragKnob(-trackWidth());
        QVERIFY(waitFor([&] { return status() == VpnStatus::Disconnected; }));
        QVERIFY(waitFor([&] { return textOf(QStringLiteral("statusTitle")) == QStringLiteral("Disconnected"); }));
        QVERIFY(waitFor([&] { return !tunnelAdapterUp(); }));
        QVERIFY(!tunnelRoutesIn());
        QCOMPARE(machineAsUserSeesIt(_client->machine), before);
        QVERIFY(waitFor([&] { return !_backend->requests(QStringLiteral("/custom/v1/connection/disconnect")).isEmpty(); }));
    }
};

QTEST_MAIN(MainRoadTest)
#include "tst_mainroad.moc"
