// The faults the failure matrix and the storm inject are the ones a Windows tool shows: an
// answer of exit code 0 and nothing, one item left out, German texts; a client killed hard
// hears nothing more of its commands; a command that outlives the runner answers safely.
#include "support/faultycommandrunner.h"
#include "support/fakecommandrunner.h"
#include "support/testing.h"

using Fault = FaultyCommandRunner::Fault;
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(CommandResult)

namespace {

const QString kRoutePrint = QStringLiteral(
    "IPv4 Route Table\r\n===\r\nActive Routes:\r\n"
    "Network Destination        Netmask          Gateway       Interface  Metric\r\n"
    "          0.0.0.0          0.0.0.0      192.168.1.1    192.168.1.20     25\r\n"
    "  203.0.113.10  255.255.255.255      192.168.1.1    192.168.1.20     26\r\n"
    "===\r\nPersistent Routes:\r\n  None\r\n");

// Starts task; the result lands in out once it has ended.
void launch(QCoro::Task<CommandResult> task, std::optional<CommandResult> &out) {
    [](QCoro::Task<CommandResult> t, std::optional<CommandResult> &result) -> QCoro::Task<> {
        result = co_await std::move(t);
    }(std::move(task), out);
}

} // namespace

class FaultyCommandRunnerTest : public QObject {
    Q_OBJECT

private slots:
    void answers_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<CommandResult>("real");
        QTest::addColumn<CommandResult>("expected");
        QTest::addColumn<int>("toolCalls");
        QTest::newRow("nothing: the tool is not asked")
            << Fault::AnswersNothing << "route" << CommandResult{1, "out", "err"} << CommandResult{0, {}, {}} << 0;
        QTest::newRow("an interface left out")
            << Fault::LeavesOutItem << "powershell" << CommandResult{0, "Ethernet=192.168.1.53,9.9.9.9\r\nWi-Fi=dhcp\r\n", {}}
            << CommandResult{0, "Wi-Fi=dhcp\r\n", {}} << 1;
        QTest::newRow("a route left out")
            << Fault::LeavesOutItem << "route" << CommandResult{0, kRoutePrint, {}}
            << CommandResult{0, QString(kRoutePrint).remove(QRegularExpression("          0\\.0\\.0\\.0 [^\\n]*\\n")), {}} << 1;
        QTest::newRow("German texts")
            << Fault::OtherLanguage << "route" << CommandResult{1, kRoutePrint, "The route deletion failed: Element not found."}
            << CommandResult{1,
                             QString(kRoutePrint)
                                 .replace("IPv4 Route Table", "IPv4-Routentabelle")
                                 .replace("Active Routes:", "Aktive Routen:")
                                 .replace("Network Destination        Netmask          Gateway       Interface  Metric",
                                          "Netzwerkziel    Netzwerkmaske   Gateway    Schnittstelle Metrik")
                                 .replace("Persistent Routes:", "Ständige Routen:")
                                 .replace("None", "Keine"),
                             "The route deletion failed: Element nicht gefunden."}
            << 1;
    }

    void answers() {
        QFETCH(Fault, fault);
        QFETCH(QString, tool);
        QFETCH(CommandResult, real);
        QFETCH(CommandResult, expected);
        QFETCH(int, toolCalls);
        FakeCommandRunner tools;
        tools.on(tool, real);
        FaultyCommandRunner runner(tools, {});
        runner.inject(tool + " print", fault);
        const CommandResult answer = awaitTask(runner.run(tool, {"print"}));
        QCOMPARE(answer.exitCode, expected.exitCode);
        QCOMPARE(answer.stdOut, expected.stdOut);
        QCOMPARE(answer.stdErr, expected.stdErr);
        QCOMPARE(tools.calls().size(), toolCalls);
    }

    // A command handed on to the tools answers after the runner has gone.
    void commandOutlivesRunner() {
        FakeCommandRunner tools;
        tools.on("route", CommandResult{0, "done", {}});
        tools.hold("route");
        auto runner = std::make_unique<FaultyCommandRunner>(tools, QString());
        std::optional<CommandResult> answer;
        launch(runner->run("route", {"print"}), answer);
        QCOMPARE(tools.heldCount(), 1);
        runner.reset();
        tools.release();
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(answer->stdOut, QStringLiteral("done"));
    }

    // After sever(), neither a command in flight nor a held one nor a later one answers, and
    // the later ones are counted.
    void severedClientHearsNothing() {
        FakeCommandRunner tools;
        tools.hold("route");
        FaultyCommandRunner runner(tools, {});
        runner.inject("netsh show", Fault::Held);
        std::optional<CommandResult> inFlight, held, later;
        launch(runner.run("route", {"print"}), inFlight);
        launch(runner.run("netsh", {"show"}), held);
        QCOMPARE(runner.heldCount(), 1);
        runner.sever();
        tools.release();
        runner.release();
        launch(runner.run("route", {"print"}), later);
        QTest::qWait(20);
        QVERIFY(!inFlight && !held && !later);
        QCOMPARE(runner.callsAfterSever(), 1);
        QCOMPARE(tools.calls().size(), 1); // the command in flight still did its work
    }

    // The draw decides each call by its key and how many calls of that key came before.
    void drawnFaults() {
        FakeCommandRunner tools;
        FaultyCommandRunner runner(tools, {});
        QStringList asked;
        runner.drawFault = [&](const QString &key, int earlier) -> std::optional<Fault> {
            asked << QStringLiteral("%1 #%2").arg(key).arg(earlier);
            return earlier == 1 ? std::optional(Fault::ExitsWithError) : std::nullopt;
        };
        QCOMPARE(awaitTask(runner.run("route", {"print"})).exitCode, 0);
        QCOMPARE(awaitTask(runner.run("netsh", {"show"})).exitCode, 0);
        QCOMPARE(awaitTask(runner.run("route", {"print"})).exitCode, 1);
        QCOMPARE(asked, (QStringList{"route print #0", "netsh show #0", "route print #1"}));
    }
};

QTEST_GUILESS_MAIN(FaultyCommandRunnerTest)
#include "tst_faultycommandrunner.moc"
