#include "app/account/authcontroller.h"
#include "app/account/devicemanagement.h"
#include "app/backend/connectiontrackingservice.h"
#include "support/clientfixture.h"

#include <QJsonArray>

namespace {
// Loading the card asks this path, so tests fail or delay it to reach the card's load failure and
// late-answer cases.
const QString kLimitPath = QStringLiteral("/custom/v1/connection/check-limit");
// Ends in a slash because the connection id is appended, as in kOtherDevicePath +
// QString::number(id).
const QString kOtherDevicePath = QStringLiteral("/custom/v1/connection/disconnect/");
} // namespace

// The device card's state against the stand-in backend: the member has three devices at most.
class DeviceManagementTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ClientFixture> f;
    ConnectionTrackingService *tracking = nullptr;

    // Another device of the signed-in account; gives its connection id.
    qint64 registerOtherDevice(const QString &deviceId, const QString &name) {
        ConnectionRegistration other;
        other.deviceId = deviceId;
        other.deviceName = name;
        other.serverId = 1;
        other.serverName = QStringLiteral("Frankfurt 1");
        const HttpResponse answer = f->await(f->api->registerConnection(other));
        // The id sits in the answer's data.connection_id, and toInteger gives 0 if it is missing.
        return answer.body.toObject().value("data").toObject().value("connection_id").toInteger();
    }

    std::unique_ptr<DeviceManagement> loadedCard() {
        auto card = std::make_unique<DeviceManagement>(tracking);
        // Awaits the load, so the tests start from a card that already shows the backend's state.
        f->await(card->loadDeviceData());
        return card;
    }

    int disconnectRequests() const {
        int count = 0;
        for (const QJsonValue &request : f->backend.requests())
            count += request.toObject().value("path").toString().startsWith(kOtherDevicePath);
        return count;
    }

private slots:
    void init() {
        f = std::make_unique<ClientFixture>();
        QVERIFY(f->backend.isRunning());
        auto *auth = f->put(new AuthController);
        f->await(auth->login(QStringLiteral("member"), StandinBackend::password(QStringLiteral("member"))));
        tracking = f->put(new ConnectionTrackingService);
        // Clears whatever the login left behind, so each test sees only the notices its own steps
        // cause.
        f->views.notices.clear();
    }
    void cleanup() { f.reset(); }

    void loadShowsTheLimitAndTheDevices() {
        registerOtherDevice(QStringLiteral("device-a"), QStringLiteral("Office PC"));
        registerOtherDevice(QStringLiteral("device-b"), QStringLiteral("Laptop"));
        auto card = std::make_unique<DeviceManagement>(tracking);
        QVERIFY(card->isLoading());
        // Before the load, the card is loading and reports a limit of 1. The load replaces that
        // with the backend's 3.
        QCOMPARE(card->maxDevices(), 1);
        f->await(card->loadDeviceData());
        QVERIFY(!card->isLoading());
        QCOMPARE(card->maxDevices(), 3);
        QCOMPARE(card->limitLine(), QStringLiteral("You can connect up to 3 devices simultaneously"));
        QCOMPARE(card->devices().size(), 2);
        QVERIFY(!card->isAtLimit());
        const QVariantMap first = card->devices().first().toMap();
        QCOMPARE(first.value("deviceName").toString(), QStringLiteral("Office PC"));
        QCOMPARE(first.value("serverName").toString(), QStringLiteral("Frankfurt 1"));
        QVERIFY(!first.value("isCurrent").toBool());
        QVERIFY(f->log.contains(QStringLiteral("🔌 [DEVICE_MGMT] Max devices: 3")));
    }

    // 50,000 connections in an answer: the card keeps the first ones only, so the list it
    // shows stays small (scripts/bench times the answer).
    void aHugeListIsBoundedOnTheWayIn() {
        f->backend.answerBadly(QStringLiteral("/custom/v1/connection/active"), QStringLiteral("devices-many"));
        auto card = loadedCard();
        // The logged figures trace the bound: 50,000 answered, 500 kept and 49,500 dropped. The
        // 500 kept rows are above the limit of 3, so the card is at its limit, and no notice is
        // shown.
        QCOMPARE(card->devices().size(), ConnectionTrackingService::kMaxConnections);
        QCOMPARE(card->devices().first().toMap().value("deviceName").toString(), QStringLiteral("Phone 0"));
        QVERIFY(card->isAtLimit());
        QVERIFY(f->log.contains(QStringLiteral("⚠️ [CONNECTION_TRACKING] 49500 connections beyond the first 500 dropped")));
        QVERIFY(f->views.notices.isEmpty());
    }

    // The modes are: "yes" confirms, "no" cancels and sends nothing, "refused" ends the connection
    // before the request so the backend answers 404, and "unconfirmed" answers 200 with success
    // false.
    void disconnect_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("devicesAfter");
        QTest::newRow("confirmed") << "yes" << "Device Disconnected" << "\"Office PC\" has been disconnected successfully" << 0;
        QTest::newRow("cancelled") << "no" << "" << "" << 1;
        QTest::newRow("refused by the backend")
            << "refused" << "Disconnect Failed"
            << "Failed to disconnect device: Exception: Bad answer (status 404) for POST /custom/v1/connection/disconnect/"
            << 1;
        QTest::newRow("answered without confirming")
            << "unconfirmed" << "Disconnect Failed"
            << "Failed to disconnect device: the server did not confirm the disconnect" << 1;
    }
    void disconnect() {
        QFETCH(QString, mode);
        QFETCH(QString, notice);
        QFETCH(QString, text);
        QFETCH(int, devicesAfter);
        const qint64 id = registerOtherDevice(QStringLiteral("device-a"), QStringLiteral("Office PC"));
        auto card = loadedCard();
        QSignalSpy asked(card.get(), &DeviceManagement::confirmationRequested);
        QSignalSpy progress(card.get(), &DeviceManagement::isDisconnectingChanged);
        const QVariantMap row = card->devices().first().toMap();
        card->disconnectDevice(row.value("id"), row.value("deviceName").toString());
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().at(0).toString(), QStringLiteral("Disconnect Device?"));
        QCOMPARE(asked.first().at(1).toString(), QStringLiteral("Are you sure you want to disconnect \"Office PC\"?"));

        if (mode == QLatin1String("refused"))
            f->backend.endConnections(QStringLiteral("member")); // gone before the request arrives
        if (mode == QLatin1String("unconfirmed"))
            f->backend.answerRaw(kOtherDevicePath + QString::number(id), R"({"success":false})");
        // device-b is registered after the member's connections are ended, so the backend still
        // holds one connection when the refused request is made.
        if (mode == QLatin1String("refused"))
            registerOtherDevice(QStringLiteral("device-b"), QStringLiteral("Laptop"));
        card->answerConfirmation(mode != QLatin1String("no"));
        f->run(milliseconds(10000));

        QCOMPARE(disconnectRequests(), mode == QLatin1String("no") ? 0 : 1);
        // For each request sent, the card flags disconnecting once at the start and once at the
        // end, which gives two changes. Cancelling sends nothing and gives no change.
        QCOMPARE(progress.count(), mode == QLatin1String("no") ? 0 : 2);
        QVERIFY(!card->isDisconnecting());
        if (mode != QLatin1String("no")) {
            QCOMPARE(f->views.dialogs.size(), 1);
            QCOMPARE(f->views.dialogs.first().view, QStringLiteral("ProgressDialog"));
            QCOMPARE(f->views.dialogs.first().properties.value("text").toString(), QStringLiteral("Disconnecting device..."));
            // The one progress dialog cannot be dismissed by an outside click or by back, and it
            // is closed again once the disconnect ends.
            QVERIFY(!f->views.dialogs.first().options.closesOnOutsideClick);
            QVERIFY(f->views.dialogs.first().options.refusesBack);
            QVERIFY(!f->views.isDialogOpen());
        }
        if (notice.isEmpty()) {
            QVERIFY(f->views.notices.isEmpty());
        } else {
            QCOMPARE(f->views.titles(), QStringList{notice});
            // Compared by prefix, because the refused text goes on past the path prefix (where the
            // id follows).
            QVERIFY2(f->views.notices.first().text.startsWith(text), qPrintable(f->views.notices.first().text));
        }
        QCOMPARE(card->devices().size(), devicesAfter);
        // A second answer without a question asked sends nothing.
        card->answerConfirmation(true);
        f->run(milliseconds(1000));
        // The count stays as it was, because an answer with no open question is ignored.
        QCOMPARE(disconnectRequests(), mode == QLatin1String("no") ? 0 : 1);
    }

    // Each id here is not an integer: a null, the text "1000" and 10.5. In each case the card asks
    // nothing.
    void rowWithoutIntegerIdAsksNothing_data() {
        QTest::addColumn<QVariant>("id");
        QTest::newRow("none") << QVariant();
        QTest::newRow("text") << QVariant(QStringLiteral("1000"));
        QTest::newRow("fraction") << QVariant(10.5);
    }
    void rowWithoutIntegerIdAsksNothing() {
        QFETCH(QVariant, id);
        DeviceManagement card(tracking);
        QSignalSpy asked(&card, &DeviceManagement::confirmationRequested);
        card.disconnectDevice(id, QStringLiteral("Phone"));
        QCOMPARE(asked.count(), 0);
    }

    void failedLoadKeepsThePreviousContent() {
        registerOtherDevice(QStringLiteral("device-a"), QStringLiteral("Office PC"));
        auto card = loadedCard();
        // Makes the limit request fail on this reload. The card shows a 3 s "Error" notice and
        // keeps the rows and limit from the first load.
        f->backend.failNext(kLimitPath, 500, -1);
        f->await(card->loadDeviceData());
        QCOMPARE(f->views.titles(), QStringList{QStringLiteral("Error")});
        QCOMPARE(f->views.notices.first().text, QStringLiteral("Failed to load device data. Please try again."));
        QCOMPARE(f->views.notices.first().durationMs, 3000);
        QCOMPARE(card->devices().size(), 1);
        QCOMPARE(card->maxDevices(), 3);
        QVERIFY(!card->isLoading());
    }

    void counterChangeReloads() {
        auto card = loadedCard();
        registerOtherDevice(QStringLiteral("device-a"), QStringLiteral("Office PC"));
        // Changing the counter makes the card load again, which picks up the device registered
        // after the first load.
        card->setRefreshCounter(1);
        QVERIFY(f->runUntil([&] { return card->devices().size() == 1; }));
    }

    // The card went away while its load was on the wire: nothing changes, nothing shows.
    void lateLoadAfterTheCardIsGoneChangesNothing_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("answer") << false;
        QTest::newRow("failure") << true;
    }
    void lateLoadAfterTheCardIsGoneChangesNothing() {
        QFETCH(bool, fails);
        registerOtherDevice(QStringLiteral("device-a"), QStringLiteral("Office PC"));
        DeviceManagement card(tracking);
        QSignalSpy changed(&card, &DeviceManagement::devicesChanged);
        if (fails)
            f->backend.failNext(kLimitPath, 500, -1);
        f->backend.delayNext(kLimitPath, 200);
        // The load is on the wire when the card closes. The counter change after close starts no
        // new load, so the answer or the failure arrives at a closed card.
        card.load();
        card.close();
        card.setRefreshCounter(5);
        f->run(milliseconds(15000));
        QCOMPARE(changed.count(), 0);
        QVERIFY(card.devices().isEmpty());
        QVERIFY(f->views.notices.isEmpty());
        // The failing case shows that ApiService still makes all its retries, 1 + kRetryAttempts
        // requests in all, and the card ignores the outcome.
        QCOMPARE(f->backend.requests(kLimitPath).size(), fails ? 1 + ApiService::kRetryAttempts : 1);
    }
};

QTEST_MAIN(DeviceManagementTest)
#include "tst_devicemanagement.moc"
