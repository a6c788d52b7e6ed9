#include "app/backend/apiservice.h"
#include "app/backend/connectiontrackingservice.h"
#include "app/core/appviews.h"
#include "support/backendfixture.h"

#include <QJsonArray>

namespace {
// Paths whose recorded requests the tests count; kDisconnect is also the prefix for another
// device's disconnect, as kDisconnect + "/7" shows further down.
const QString kRegister = QStringLiteral("/custom/v1/connection/register");
const QString kHeartbeat = QStringLiteral("/custom/v1/connection/heartbeat");
const QString kDisconnect = QStringLiteral("/custom/v1/connection/disconnect");
// Taken from the service's own constant, so the timing tests follow the interval if it changes.
const milliseconds kBeat(ConnectionTrackingService::kHeartbeatIntervalMs);

// Overrides only showNotice and keeps every notice, so tests can check how many were shown and how
// each was styled.
class RecordingViews : public AppViews {
public:
    void showNotice(const Notice &notice) override { notices.push_back(notice); }
    std::vector<Notice> notices;
};
} // namespace

// Connection tracking against the stand-in backend, under virtual time.
class ConnectionTrackingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendFixture> world;
    ApiService *api = nullptr;
    ConnectionTrackingService *tracking = nullptr;
    RecordingViews views;
    // Incremented by the hook set in init and reset there, so each test counts only its own forced
    // disconnects.
    int forcedDisconnects = 0;

    // Registers this device with fixed Amsterdam details on server serverId, runs the task on the
    // fixture's clock and returns the service's result, which is false when the account's device
    // limit is reached.
    bool registerNow(int serverId = 2) {
        return awaitNetworkTask(tracking->registerConnection(QStringLiteral("Amsterdam"), QStringLiteral("Netherlands"),
                                                             QStringLiteral("198.51.100.23"), serverId,
                                                             QStringLiteral("Amsterdam 1")),
                                world->clock);
    }

    // Another device of the same account, registered straight through the API.
    void registerOtherDevice(const QString &deviceId) {
        // Goes straight through ApiService and not the service, so the service's own session stays
        // empty while the backend counts this device against the account's limit.
        ConnectionRegistration other;
        other.deviceId = deviceId;
        other.deviceName = QStringLiteral("Other PC");
        other.serverId = 1;
        other.serverName = QStringLiteral("Frankfurt 1");
        awaitNetworkTask(api->registerConnection(other), world->clock);
    }

private slots:
    void init() {
        world = std::make_unique<BackendFixture>();
        QVERIFY(world->backend.isRunning());
        api = ServiceLocator::instance().put<ApiService>(new ApiService);
        tracking = new ConnectionTrackingService(world->deviceIds.get());
        // The hook does nothing but count, so a forced disconnect touches no tunnel.
        tracking->setForcedDisconnect([this]() -> QCoro::Task<> {
            ++forcedDisconnects;
            co_return;
        });
        // views is a member and outlives each test function, so its notices are cleared here and
        // do not leak from one test into the next.
        AppViews::setCurrent(&views);
        views.notices.clear();
        forcedDisconnects = 0;
    }
    void cleanup() {
        // The views are unhooked first, so nothing torn down below can show a notice into a test
        // object that has moved on.
        AppViews::setCurrent(nullptr);
        delete tracking;
        delete api;
        world.reset();
    }

    void registrationOpensASessionAndBeatsEvery30Seconds() {
        world->signIn(QStringLiteral("member"));
        LogCapture log;
        QVERIFY(registerNow());
        QVERIFY(tracking->hasActiveSession());
        QVERIFY(tracking->connectionId().has_value());
        QVERIFY(tracking->isHeartbeatRunning());
        QVERIFY(log.contains(QStringLiteral("✅ [CONNECTION_TRACKING] New connection registered")));
        QCOMPARE(world->waits().front(), qint64(1000)); // the settle wait before registering

        // The recorded request holds its body as a JSON string, so it is parsed a second time to
        // read the fields that were sent.
        const QJsonObject body = QJsonDocument::fromJson(world->backend.requests(kRegister).first().toObject().value("body").toString().toUtf8()).object();
        QCOMPARE(body.value("device_id").toString(), awaitTask(world->deviceIds->getOrCreateDeviceId()));
        QCOMPARE(body.value("device_name").toString(), QStringLiteral("Windows PC"));

        // The test resumes up to one clock step after the timer started.
        runFor(world->clock, kBeat - milliseconds(1000));
        QCOMPARE(world->backend.requests(kHeartbeat).size(), 0);
        // At kBeat − 1 s no beat has gone out. 2 s more reaches kBeat + 1 s, which covers the
        // one-step lag, so exactly one beat has gone out. Each further kBeat adds one more.
        runFor(world->clock, milliseconds(2000));
        QCOMPARE(world->backend.requests(kHeartbeat).size(), 1);
        QVERIFY(!tracking->lastHeartbeat().isEmpty());
        runFor(world->clock, kBeat);
        QCOMPARE(world->backend.requests(kHeartbeat).size(), 2);
    }

    void sameDeviceRegisteringAgainIsAReconnection() {
        world->signIn(QStringLiteral("coins"));
        QVERIFY(registerNow());
        // Read before the second registration, because a reconnection must hand out a new token.
        const QString firstToken = *tracking->sessionToken();
        LogCapture log;
        QVERIFY(registerNow());
        QVERIFY(log.contains(QStringLiteral("🔄 [CONNECTION_TRACKING] Reconnection successful - session restored")));
        QVERIFY(*tracking->sessionToken() != firstToken);
    }

    void deviceLimitGivesFalseWithTheCounts() {
        world->signIn(QStringLiteral("coins")); // one device at a time
        registerOtherDevice(QStringLiteral("0b9e3d1c-2f4a-4e8b-9c7d-5a6b7c8d9e0f"));
        // Clears what the other device's registration recorded, so the count below sees only this
        // device's attempt.
        world->backend.reset();
        LogCapture log;
        QVERIFY(!registerNow());
        QVERIFY(!tracking->hasActiveSession());
        QVERIFY(!tracking->isHeartbeatRunning());
        // One request only: the service does not retry when the limit refuses it.
        QCOMPARE(world->backend.requests(kRegister).size(), 1);
        QVERIFY(log.contains(QStringLiteral("🚫 [CONNECTION_TRACKING] Device limit reached!")));
        QVERIFY(log.contains(QStringLiteral("📊 [CONNECTION_TRACKING] Active devices: 1")));
        QVERIFY(log.contains(QStringLiteral("📊 [CONNECTION_TRACKING] Max devices: 1")));

        // The limit figures can still be read after the refused registration, and they give the
        // counts that were logged.
        const std::optional<QJsonObject> limit = awaitNetworkTask(tracking->getDeviceLimitInfo(), world->clock);
        QVERIFY(limit.has_value());
        QCOMPARE(limit->value("can_connect").toBool(), false);
        QCOMPARE(limit->value("max_devices").toInt(), 1);
        QCOMPARE(limit->value("active_devices").toInt(), 1);
    }

    void connectionEndedElsewhereDisconnectsOnceWithTheTopNotice() {
        world->signIn(QStringLiteral("member"));
        QVERIFY(registerNow());
        world->backend.endConnections(QStringLiteral("member"));
        // The first beat after the backend ended the connection is sent at about kBeat, and the
        // extra second lets its answer arrive.
        runFor(world->clock, kBeat + milliseconds(1000));
        QCOMPARE(forcedDisconnects, 1);
        QVERIFY(!tracking->hasActiveSession());
        QVERIFY(!tracking->isHeartbeatRunning());
        QCOMPARE(int(views.notices.size()), 1);
        QCOMPARE(views.notices[0].title, QStringLiteral("VPN Disconnected"));
        QCOMPARE(views.notices[0].text, QStringLiteral("This device has been disconnected remotely."));
        QCOMPARE(views.notices[0].place, Notice::Place::Top);
        QCOMPARE(views.notices[0].durationMs, 5000);
        QCOMPARE(views.notices[0].background, QColor(0xF5, 0x7C, 0x00, 230));
        QCOMPARE(views.notices[0].iconCodePoint, 61707);
        QCOMPARE(views.notices[0].marginPx, std::optional<double>(16));
        QVERIFY(views.notices[0].dismissible);

        // Two more intervals pass, yet the beat count stays at 1 and the hook is not called again,
        // so the heartbeat stopped with the session.
        runFor(world->clock, kBeat * 2);
        QCOMPARE(world->backend.requests(kHeartbeat).size(), 1);
        QCOMPARE(forcedDisconnects, 1);
    }

    void remoteDisconnectWithoutTunnelHookShowsNoNotice() {
        world->signIn(QStringLiteral("member"));
        // With no hook, the service logs an error instead of disconnecting. It shows no notice,
        // but the session still ends.
        tracking->setForcedDisconnect(nullptr);
        QVERIFY(registerNow());
        world->backend.endConnections(QStringLiteral("member"));
        LogCapture log;
        runFor(world->clock, kBeat + milliseconds(1000));
        QVERIFY(log.contains(QStringLiteral("❌ [CONNECTION_TRACKING] Error forcing VPN disconnect: ")));
        QVERIFY(views.notices.empty());
        QVERIFY(!tracking->hasActiveSession());
    }

    // Failures that are not the "connection ended" answer: a 404 with a different error code, and
    // a 500 on every attempt.
    void otherHeartbeatFailuresOnlyLog_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404 with another code") << 404 << QByteArray(R"({"error_code":"rest_no_route"})");
        QTest::newRow("500 on every attempt") << 500 << QByteArray(R"({"message":"down"})");
    }
    void otherHeartbeatFailuresOnlyLog() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        world->signIn(QStringLiteral("member"));
        QVERIFY(registerNow());
        world->backend.answerRaw(kHeartbeat, body, status, 4);
        LogCapture log;
        // The extra 10 s beyond the beat leaves room for retries. Afterwards the session and the
        // timer must both still be running.
        runFor(world->clock, kBeat + milliseconds(10000));
        QVERIFY(log.contains(QStringLiteral("❌ [CONNECTION_TRACKING] Heartbeat failed: ")));
        QCOMPARE(forcedDisconnects, 0);
        QVERIFY(tracking->hasActiveSession());
        QVERIFY(tracking->isHeartbeatRunning());
        // After the reset the next beat is counted from zero and succeeds, which shows that the
        // earlier failures did not stop the timer.
        world->backend.reset();
        runFor(world->clock, kBeat);
        QCOMPARE(world->backend.requests(kHeartbeat).size(), 1);
        QVERIFY(!tracking->lastHeartbeat().isEmpty());
    }

    void lateAnswerForAnEndedSessionIsDropped() {
        world->signIn(QStringLiteral("member"));
        QVERIFY(registerNow());
        // The backend ends the connection, and its answer to the next beat is slow to come.
        world->backend.endConnections(QStringLiteral("member"));
        // The answer to the next beat is held back, so the session can end while that answer is
        // still on its way.
        world->backend.delayNext(kHeartbeat, 1500);
        world->clock.advance(kBeat);
        // Waits in real time until the beat has reached the backend, so the disconnect below
        // starts while the beat is still unanswered.
        QTRY_COMPARE_WITH_TIMEOUT(world->backend.requests(kHeartbeat).size(), 1, kHangLimitMs);
        LogCapture log;
        // Meanwhile the user disconnects: the session ends before the beat's answer lands.
        QVERIFY(!awaitNetworkTask(tracking->disconnect(), world->clock));
        runFor(world->clock, milliseconds(100));
        // The late answer must be logged as dropped, and it must neither call the hook nor show a
        // notice.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Heartbeat answer for an ended session dropped")), kHangLimitMs);
        QCOMPARE(forcedDisconnects, 0);
        QVERIFY(views.notices.empty());
    }

    void disconnectEndsTheSession() {
        world->signIn(QStringLiteral("member"));
        QVERIFY(registerNow());
        QVERIFY(awaitNetworkTask(tracking->disconnect(), world->clock));
        QVERIFY(!tracking->hasActiveSession());
        QVERIFY(!tracking->isHeartbeatRunning());
        // One disconnect request for the one session. The second call below has no session and
        // returns true without sending anything.
        QCOMPARE(world->backend.requests(kDisconnect).size(), 1);

        // No session: nothing is sent.
        world->backend.reset();
        QVERIFY(awaitNetworkTask(tracking->disconnect(), world->clock));
        QVERIFY(world->backend.requests().isEmpty());
    }

    void activeConnectionsMarkThisDevice() {
        world->signIn(QStringLiteral("member"));
        registerOtherDevice(QStringLiteral("0b9e3d1c-2f4a-4e8b-9c7d-5a6b7c8d9e0f"));
        QVERIFY(registerNow());
        // The other device registered first and comes first. Only the entry registered from this
        // device, named "Windows PC", is flagged as current.
        const QJsonArray connections = awaitNetworkTask(tracking->getActiveConnections(), world->clock);
        QCOMPARE(connections.size(), 2);
        QCOMPARE(connections[0].toObject().value("is_current").toBool(), false);
        QCOMPARE(connections[1].toObject().value("is_current").toBool(), true);
        QCOMPARE(connections[1].toObject().value("device_name").toString(), QStringLiteral("Windows PC"));
    }

    void listAndLimitFailuresGiveNeutralResults() {
        world->signIn(QStringLiteral("member"));
        // Malformed answers give neutral values and do not throw: a connection that is not an
        // object gives an empty list, and check-limit without data gives no value, just as a 401
        // does.
        world->backend.answerRaw(QStringLiteral("/custom/v1/connection/active"), R"({"data":{"connections":[1]}})");
        QVERIFY(awaitNetworkTask(tracking->getActiveConnections(), world->clock).isEmpty());
        world->backend.answerRaw(QStringLiteral("/custom/v1/connection/check-limit"), R"({"success":true})");
        QVERIFY(!awaitNetworkTask(tracking->getDeviceLimitInfo(), world->clock).has_value());
        world->backend.failNext(QStringLiteral("/custom/v1/connection/check-limit"), 401);
        QVERIFY(!awaitNetworkTask(tracking->getDeviceLimitInfo(), world->clock).has_value());
    }

    void disconnectingAnotherDevicePassesFailuresOn() {
        world->signIn(QStringLiteral("member"));
        registerOtherDevice(QStringLiteral("0b9e3d1c-2f4a-4e8b-9c7d-5a6b7c8d9e0f"));
        const QJsonArray before = awaitNetworkTask(tracking->getActiveConnections(), world->clock);
        const qint64 otherId = before[0].toObject().value("id").toInteger();
        // After a successful disconnect the account has no connections left, so the second call
        // below hits an id the backend no longer knows.
        QVERIFY(awaitNetworkTask(tracking->disconnectOtherDevice(otherId), world->clock));
        QVERIFY(awaitNetworkTask(tracking->getActiveConnections(), world->clock).isEmpty());

        try {
            awaitNetworkTask(tracking->disconnectOtherDevice(otherId), world->clock);
            QFAIL("an unknown connection must raise");
        } catch (const HttpRequestError &error) {
            QCOMPARE(error.status(), 404);
        }
        world->backend.answerRaw(kDisconnect + QStringLiteral("/7"), R"({"success":false})");
        // A 200 answer with success false gives false and does not throw.
        QVERIFY(!awaitNetworkTask(tracking->disconnectOtherDevice(7), world->clock));
    }

    void closingStopsTheHeartbeat() {
        world->signIn(QStringLiteral("member"));
        QVERIFY(registerNow());
        // onClose stops the heartbeat timer, so no beat is sent over the next two intervals.
        tracking->onClose();
        runFor(world->clock, kBeat * 2);
        QVERIFY(world->backend.requests(kHeartbeat).isEmpty());
    }
};

QTEST_GUILESS_MAIN(ConnectionTrackingTest)
#include "tst_connectiontracking.moc"
