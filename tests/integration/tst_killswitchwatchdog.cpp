// The kill switch on the simulated machine: enable with the real tools (winsim), then the
// client dies hard and the detached watchdog must lift the block on its own.
#include "app/connection/killswitch/windowskillswitch.h"
#include "app/core/logger.h"
#include "app/connection/killswitch/killswitchstate.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "support/clientfolders.h"
#include "support/testing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

class TestKillSwitchWatchdog : public QObject {
    Q_OBJECT

    QTemporaryDir _root;
    // Replaced per row by the quoting test; held here so the pointer given to Platform stays
    // valid.
    std::unique_ptr<FixedFolders> _folders;
    // Shared with the simulated tools through WINSIM_STATE; the test reads and writes the machine
    // only through this file.
    QString _statePath;

    // Rereads the file on each call, so every check sees what the tools last wrote.
    QJsonObject machine() const {
        QFile file(_statePath);
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QJsonObject firewall() const { return machine().value("firewall").toObject(); }

    void writeMachine(const QJsonObject &state) {
        QFile file(_statePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(state).toJson());
    }

    // Each lookup turns a missing key into an empty value, so a profile that is absent yields an
    // empty string and fails the comparison instead of crashing.
    QString action(const QString &profile) const {
        return firewall().value("profiles").toObject().value(profile).toObject().value("DefaultOutboundAction").toString();
    }

    // The user's own rule never counts, so a count of 0 means every rule the kill switch added is
    // gone.
    int prefixedRules() const {
        int count = 0;
        for (const QJsonValue &rule : firewall().value("rules").toArray())
            count += rule.toObject().value("name").toString().startsWith(QLatin1String("HalvoVPN_")) ? 1 : 0;
        return count;
    }

    // The outbound policy of the three profiles as init() wrote it.
    void expectOriginalPolicy() const {
        QCOMPARE(action("Domain"), QStringLiteral("Block"));
        QCOMPARE(action("Private"), QStringLiteral("Allow"));
        QCOMPARE(action("Public"), QStringLiteral("NotConfigured"));
    }

    // Starts a client process that lives until killed and enables the kill switch watching it.
    // False when the client did not start.
    static bool enableWatchingNewClient(WindowsKillSwitch &killSwitch, QProcess &client) {
        // The watched client is a process that stays alive until the test kills it, well within
        // its 60 seconds.
        client.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        if (!client.waitForStarted())
            return false;
        // The process id is set before enable so that the watchdog enable starts watches this
        // client.
        killSwitch.setWatchedProcessId(client.processId());
        awaitTask(killSwitch.enable(QStringLiteral("203.0.113.10"), VmessLink::read(QString())));
        return true;
    }

private slots:
    void init() {
        Logger::instance().setConsoleEnabled(false);
        _folders = std::make_unique<FixedFolders>(_root.path());
        QVERIFY(ClientFolders::placeEmptySingBox(*_folders));
        _statePath = _root.filePath(QStringLiteral("machine.json"));
        // Both variables are set before any tool runs: one tells the simulated tools where the
        // machine lives, the other where the tools are found.
        qputenv("WINSIM_STATE", _statePath.toUtf8());
        qputenv("HALVOVPN_TOOLS_DIR", QByteArray(HALVO_STANDINS_DIR) + "/wintools");
        Platform::setFolders(_folders.get());
        // The three profiles hold three different actions, so a restore that swapped them or fell
        // back to one value would show in expectOriginalPolicy.
        writeMachine(QJsonObject{
            {"firewall", QJsonObject{{"rules", QJsonArray{QJsonObject{{"name", "User_Rule"}}}},
                                     {"profiles", QJsonObject{{"Domain", QJsonObject{{"DefaultOutboundAction", "Block"}}},
                                                              {"Private", QJsonObject{{"DefaultOutboundAction", "Allow"}}},
                                                              {"Public", QJsonObject{{"DefaultOutboundAction", "NotConfigured"}}}}}}},
        });
    }

    void cleanup() { Platform::setFolders(nullptr); }

    void aLiftRestoresEveryProfileExactlyAndRemovesTheRules() {
        WindowsKillSwitch killSwitch;
        awaitTask(killSwitch.enable(QStringLiteral("203.0.113.10"), VmessLink::read(QString())));
        // Enable adds nine prefixed rules on this machine.
        QCOMPARE(prefixedRules(), 9);
        awaitTask(killSwitch.disable());
        QVERIFY(!killSwitch.isActive());
        expectOriginalPolicy();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(prefixedRules(), 0);
        QCOMPARE(firewall().value("rules").toArray().size(), 1);
        QVERIFY(!KillSwitchState::exists());
    }

    void aRefusedStrictRuleLeavesTheMachineAsItWas() {
        QJsonObject state = machine();
        QJsonObject firewallState = state.value("firewall").toObject();
        // The simulated firewall refuses to add this one rule. Enable must throw, and it must
        // leave no prefixed rule and no changed policy behind.
        firewallState.insert("refuseRules", QJsonArray{"HalvoVPN_Allow_SingBox_ServerIP_TCP_Wireless"});
        state.insert("firewall", firewallState);
        writeMachine(state);
        WindowsKillSwitch killSwitch;
        QVERIFY_THROWS_EXCEPTION(AppError, awaitTask(killSwitch.enable(QStringLiteral("203.0.113.10"), VmessLink::read(QString()))));
        QCOMPARE(prefixedRules(), 0);
        expectOriginalPolicy();
    }

    // The state file's path reaches the watchdog's script whatever quotes the user's folder holds.
    void theWatchdogLiftsTheBlockWhenTheClientDies_data() {
        // Each non-empty name becomes the user folder, so the state file's path carries the quote
        // character.
        QTest::addColumn<QString>("userFolder"); // empty: the plain test folder
        QTest::newRow("plain folder") << QString();
        QTest::newRow("apostrophe") << QStringLiteral("O'Brien");
        QTest::newRow("left single quotation mark") << QStringLiteral("O\u2018Brien");
        QTest::newRow("right single quotation mark") << QStringLiteral("O\u2019Brien");
        QTest::newRow("single low-9 quotation mark") << QStringLiteral("O\u201ABrien");
        QTest::newRow("single high-reversed-9 quotation mark") << QStringLiteral("O\u201BBrien");
        QTest::newRow("several, doubled") << QStringLiteral("It\u2019s ''Ann\u2018\u2019s'' folder");
    }

    void theWatchdogLiftsTheBlockWhenTheClientDies() {
        QFETCH(QString, userFolder);
        if (!userFolder.isEmpty()) {
            _folders = std::make_unique<FixedFolders>(_root.filePath(userFolder));
            QVERIFY(ClientFolders::placeEmptySingBox(*_folders));
            Platform::setFolders(_folders.get());
            // This proves that the state path really holds the quoted folder before the watchdog
            // gets it.
            QVERIFY(KillSwitchState::path().contains(userFolder));
        }
        QProcess client;
        WindowsKillSwitch killSwitch;
        QVERIFY(enableWatchingNewClient(killSwitch, client));
        QVERIFY(killSwitch.isActive());
        QCOMPARE(prefixedRules(), 9);
        for (const QString &profile : QStringList{"Domain", "Private", "Public"})
            QCOMPARE(action(profile), QStringLiteral("Block"));
        QVERIFY(KillSwitchState::exists());

        // A hard kill with no disable: only the watchdog can lift the block, and the test waits up
        // to kHangLimitMs for the state file to go.
        client.kill();
        QVERIFY(client.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(!KillSwitchState::exists(), kHangLimitMs);
        expectOriginalPolicy();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(prefixedRules(), 0);
        // Only the user's own rule stays.
        QCOMPARE(firewall().value("rules").toArray().size(), 1); // the user's own rule stays
    }

    void aCorruptStateFileLiftsEverythingToAllow() {
        QProcess client;
        WindowsKillSwitch killSwitch;
        QVERIFY(enableWatchingNewClient(killSwitch, client));
        // After this the watchdog cannot read the actions it saved. It still lifts the block,
        // setting every profile to Allow instead of restoring, and removes the rules.
        QFile state(KillSwitchState::path());
        QVERIFY(state.open(QIODevice::WriteOnly));
        state.write("not json");
        state.close();

        client.kill();
        QVERIFY(client.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(!KillSwitchState::exists(), kHangLimitMs);
        for (const QString &profile : QStringList{"Domain", "Private", "Public"})
            QCOMPARE(action(profile), QStringLiteral("Allow"));
        QCOMPARE(prefixedRules(), 0);
    }

    void theStartUpCleanUpRestoresFromTheStateFile() {
        QProcess client;
        WindowsKillSwitch killSwitch;
        QVERIFY(enableWatchingNewClient(killSwitch, client));
        // The next start's clean-up restores from the state file and deletes it.
        awaitTask(killSwitch.panicCleanup());
        QVERIFY(!KillSwitchState::exists());
        QCOMPARE(action("Domain"), QStringLiteral("Block"));
        QCOMPARE(action("Public"), QStringLiteral("NotConfigured"));
        QCOMPARE(prefixedRules(), 0);
        // The client is killed afterwards so that it does not outlive the test.
        client.kill();
        QVERIFY(client.waitForFinished());
    }
};

// No GUI is needed; the event loop serves the processes and the polling in the QTRY checks.
QTEST_GUILESS_MAIN(TestKillSwitchWatchdog)
#include "tst_killswitchwatchdog.moc"
