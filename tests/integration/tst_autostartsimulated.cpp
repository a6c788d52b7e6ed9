// Start at log-on on the simulated machine: winsim's reg answers the Run-key commands, and
// the tray's toggle writes and removes the value there.
#include "app/connection/windowsdesktopcontroller.h"
#include "app/core/servicelocator.h"
#include "platform/qprocesscommandrunner.h"
#include "support/fakemainwindow.h"
#include "support/fakesystemtray.h"
#include "support/simulatedmachine.h"
#include "support/testing.h"
#include "support/vpncontrollerworld.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {
// Uses the controller's own Run-key constant, so the test and the production code address the same
// key. The command-line check near the end joins it verbatim.
const QString kKey = WindowsDesktopController::kRunKey;

// Runs reg through the real QProcessCommandRunner and blocks on the task, so each call sees the
// registry state the previous call left behind.
CommandResult reg(const QStringList &args) {
    QProcessCommandRunner runner;
    return awaitTask(runner.run(QStringLiteral("reg"), args));
}

// Queries a single named value. The whole-key form of query is one of the rows that
// otherRegCommandLinesFailLoudly expects to be rejected.
QStringList queryArgs() { return {"query", kKey, "/v", "HalvoVPN"}; }

// Closes the message box the toggle opened; false when none opened.
bool closeMessageBox(QString *text = nullptr) {
    QMessageBox *open = nullptr;
    // Polls the top-level widgets until a visible QMessageBox appears or kHangLimitMs runs out.
    // qWait keeps events flowing so the box the toggle opens can be shown.
    for (QDeadlineTimer limit(kHangLimitMs); !open && !limit.hasExpired();) {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                open = box;
        if (!open)
            QTest::qWait(10);
    }
    if (!open)
        return false;
    if (text)
        *text = open->text();
    // The text is read before accept() closes the box, which lets the toggle's handler continue
    // and update the tray entry.
    open->accept();
    return true;
}
} // namespace

class AutoStartSimulatedTest : public QObject {
    Q_OBJECT
private slots:
    // Walks the full value lifecycle. A query for a missing value exits 1, then add, query and
    // delete succeed. A second delete exits 1 again, so a repeated delete is reported as a
    // failure.
    void regAnswersTheRunKeyCommands() {
        SimulatedMachine machine;
        const CommandResult missing = reg(queryArgs());
        QCOMPARE(missing.exitCode, 1);
        QVERIFY(missing.stdErr.contains("unable to find the specified registry key or value"));

        const CommandResult added = reg({"add", kKey, "/v", "HalvoVPN", "/t", "REG_SZ", "/d", "\"C:\\Program Files\\HalvoVPN\\HalvoVPN.exe\"", "/f"});
        QCOMPARE(added.exitCode, 0);
        QVERIFY(added.stdOut.contains("The operation completed successfully."));
        const auto value = machine.registryValue("HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "HalvoVPN");
        QVERIFY(value);
        QCOMPARE(value->value("value").toString(), QStringLiteral("\"C:\\Program Files\\HalvoVPN\\HalvoVPN.exe\""));

        const CommandResult found = reg(queryArgs());
        QCOMPARE(found.exitCode, 0);
        // Matches the indented name, type and data row that reg query prints for a single value.
        QVERIFY(found.stdOut.contains("    HalvoVPN    REG_SZ    \"C:\\Program Files\\HalvoVPN\\HalvoVPN.exe\""));

        QCOMPARE(reg({"delete", kKey, "/v", "HalvoVPN", "/f"}).exitCode, 0);
        QVERIFY(!machine.registryValue(kKey, "HalvoVPN"));
        const CommandResult again = reg({"delete", kKey, "/v", "HalvoVPN", "/f"});
        QCOMPARE(again.exitCode, 1);
        QVERIFY(again.stdErr.contains("unable to find"));
    }

    // Each row changes one thing from an accepted command line: another key, another value type, a
    // delete without /f, a whole-key query, or an unsupported verb.
    void otherRegCommandLinesFailLoudly_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("another key") << QStringList{"add", "HKEY_CURRENT_USER\\Software\\Other", "/v", "HalvoVPN", "/t", "REG_SZ", "/d", "x", "/f"};
        QTest::newRow("another type") << QStringList{"add", kKey, "/v", "HalvoVPN", "/t", "REG_DWORD", "/d", "1", "/f"};
        QTest::newRow("delete without /f") << QStringList{"delete", kKey, "/v", "HalvoVPN"};
        QTest::newRow("query of the whole key") << QStringList{"query", kKey};
        QTest::newRow("export") << QStringList{"export", kKey, "out.reg"};
    }
    void otherRegCommandLinesFailLoudly() {
        QFETCH(QStringList, args);
        SimulatedMachine machine;
        const CommandResult result = reg(args);
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.stdErr.contains("winsim: unknown command line"));
        // A rejected command must leave no value behind.
        QVERIFY(!machine.registryValue(kKey, "HalvoVPN"));
    }

    void theTrayToggleWritesAndRemovesTheRunValue() {
        SimulatedMachine machine;
        QTemporaryDir root;
        VpnControllerWorld world(root.path());
        FakeMainWindow window;
        Platform::setWindow(&window);
        // The locator is emptied first and the VPN controller from the world is installed, so the
        // desktop controller finds it when it is constructed.
        ServiceLocator::instance().reset();
        ServiceLocator::instance().put<VpnController>(world.vpn.release());
        ManualClock::settle();
        // Null selects the real runner for the controller's commands; teardown restores the
        // world's runner.
        Platform::setCommands(nullptr); // the real runner, on winsim
        auto *tray = new FakeSystemTray;
        auto *desktop = ServiceLocator::instance().put<WindowsDesktopController>(
            new WindowsDesktopController(std::unique_ptr<SystemTray>(tray)));
        // Tray setup finishes asynchronously, so the test waits up to the hang limit before it
        // looks up entries.
        QTRY_VERIFY_WITH_TIMEOUT(desktop->isTrayInitialized(), kHangLimitMs);
        QVERIFY(tray->entry("Enable Auto-start"));

        QVERIFY(tray->trigger("Enable Auto-start"));
        QString text;
        QVERIFY(closeMessageBox(&text));
        QCOMPARE(text, QStringLiteral("HalvoVPN will start automatically with Windows"));
        // The tray label flips to Disable only after the write has finished, so waiting on the
        // label orders the registry check after it.
        QTRY_VERIFY_WITH_TIMEOUT(tray->entry("Disable Auto-start"), kHangLimitMs);
        const auto value = machine.registryValue(kKey, "HalvoVPN");
        QVERIFY(value);
        // The stored data is the running test binary's path, in native separators and wrapped in
        // quotes.
        QCOMPARE(value->value("value").toString(),
                 "\"" + QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) + "\"");

        QVERIFY(tray->trigger("Disable Auto-start"));
        QVERIFY(closeMessageBox(&text));
        QCOMPARE(text, QStringLiteral("HalvoVPN will not start automatically with Windows"));
        QTRY_VERIFY_WITH_TIMEOUT(tray->entry("Enable Auto-start"), kHangLimitMs);
        QVERIFY(!machine.registryValue(kKey, "HalvoVPN"));
        // commandLines records each invocation, which confirms that removal used the delete form
        // with /f.
        QVERIFY(machine.commandLines().contains("reg delete " + kKey + " /v HalvoVPN /f"));

        // Teardown runs in order. The controllers are removed and the world's runner is restored,
        // then the clock is settled. Deferred deletes are flushed so objects that called
        // deleteLater are destroyed before the locator is reset and the window is cleared.
        ServiceLocator::instance().remove<WindowsDesktopController>();
        ServiceLocator::instance().remove<VpnController>();
        Platform::setCommands(&world.runner);
        ManualClock::settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ServiceLocator::instance().reset();
        Platform::setWindow(nullptr);
    }
};

QTEST_MAIN(AutoStartSimulatedTest)
#include "tst_autostartsimulated.moc"
