// The kill switch on the simulated machine with one tool answering wrongly: an answer of
// nothing, a profile left out, German texts, an exit code that says the opposite of what the
// tool did. The block counts as lifted only when the machine reads back as the user had it;
// otherwise the state file stays and the next lift or start puts it back.
#include "app/connection/killswitch/killswitchstate.h"
#include "app/connection/killswitch/windowskillswitch.h"
#include "app/core/logger.h"
#include "platform/commandrunner.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "support/clientfolders.h"
#include "support/faultycommandrunner.h"
#include "support/simulatedmachine.h"
#include "support/testing.h"

#include <QTemporaryDir>

namespace {

const QString kServer = QStringLiteral("203.0.113.10");

// The machine's tools with chosen commands (by a text of their line) answering wrongly: as
// the fault runner's answers go wrong, or with an exit code that says the opposite of what
// the tool did.
class WrongAnswers : public CommandRunner {
public:
    enum class Kind {
        AnswersNothing, // not run; exit code 0, no output
        LeavesOutItem,  // run; its first "Name=Value" line left out
        OtherLanguage,  // run; its texts in German
        ExitCodeLies,   // run; exit code 0 reads 1 and any other 0
    };

    explicit WrongAnswers(CommandRunner &tools) : _tools(tools) {}
    void inject(const QString &lineContains, Kind kind) { _faults.append({lineContains, kind}); }
    void heal() { _faults.clear(); }

    QCoro::Task<CommandResult> run(const QString &tool, const QStringList &arguments) override {
        using Fault = FaultyCommandRunner::Fault;
        const std::optional<Kind> kind = faultOf((QStringList{tool} + arguments).join(QLatin1Char(' ')));
        if (kind == Kind::AnswersNothing)
            co_return FaultyCommandRunner::answered({}, Fault::AnswersNothing);
        CommandResult result = co_await _tools.run(tool, arguments);
        if (kind == Kind::LeavesOutItem)
            result = FaultyCommandRunner::answered(std::move(result), Fault::LeavesOutItem);
        else if (kind == Kind::OtherLanguage)
            result = FaultyCommandRunner::answered(std::move(result), Fault::OtherLanguage);
        else if (kind == Kind::ExitCodeLies)
            result.exitCode = result.exitCode == 0 ? 1 : 0;
        co_return result;
    }
    QCoro::Task<std::unique_ptr<RunningProcess>> start(const QString &program, const QStringList &arguments) override {
        return _tools.start(program, arguments);
    }
    bool startDetached(const QString &tool, const QStringList &arguments) override {
        return _tools.startDetached(tool, arguments);
    }

private:
    std::optional<Kind> faultOf(const QString &line) const {
        for (const auto &[text, kind] : _faults)
            if (line.contains(text))
                return kind;
        return std::nullopt;
    }

    CommandRunner &_tools;
    QList<std::pair<QString, Kind>> _faults;
};

using Kind = WrongAnswers::Kind;

// The kill switch's commands, by a text of their line.
const QString kPolicyRead = QStringLiteral("Get-NetFirewallProfile | ForEach-Object");
const QString kReadBack = QStringLiteral("Rule={0}");
const QString kSetPublic = QStringLiteral("Set-NetFirewallProfile -Profile Public ");
const QString kDeleteDns = QStringLiteral("delete rule name=HalvoVPN_Allow_SingBox_DNS");
const QString kBlock = QStringLiteral("-Profile Domain,Private,Public -DefaultOutboundAction Block");

} // namespace

class TestKillSwitchReadBack : public QObject {
    Q_OBJECT

    QTemporaryDir _root;
    std::unique_ptr<FixedFolders> _folders;
    std::unique_ptr<SimulatedMachine> _machine;
    std::unique_ptr<WrongAnswers> _tools;

    // The machine as the user had it before the kill switch.
    void expectMachineAsFound() const {
        QCOMPARE(_machine->outboundActions(), mixedOutboundActions());
        QCOMPARE(_machine->firewallRuleNames(), QStringList{"User_Rule"});
    }

    void enable(WindowsKillSwitch &killSwitch) { awaitTask(killSwitch.enable(kServer, VmessLink::read(QString()))); }

    QString enableFailure(WindowsKillSwitch &killSwitch) {
        try {
            enable(killSwitch);
        } catch (const AppError &error) {
            return error.message();
        }
        return QString();
    }

private slots:
    void init() {
        Logger::instance().setConsoleEnabled(false);
        _folders = std::make_unique<FixedFolders>(_root.path());
        QVERIFY(ClientFolders::placeEmptySingBox(*_folders));
        Platform::setFolders(_folders.get());
        _machine = std::make_unique<SimulatedMachine>();
        _machine->setOutboundActions(mixedOutboundActions());
        _machine->addFirewallRule(QStringLiteral("User_Rule"));
        _tools = std::make_unique<WrongAnswers>(Platform::commands());
        Platform::setCommands(_tools.get());
    }

    void cleanup() {
        QFile::remove(KillSwitchState::path());
        Platform::setCommands(nullptr);
        Platform::setFolders(nullptr);
        _tools.reset();
        _machine.reset();
    }

    // Each row: a lift, or the start-up's recovery from the state file, with one command
    // answering wrongly; then, with every tool right again, the next lift or start.
    void thePutBackCountsOnlyWhenTheMachineReadsSo_data() {
        QTest::addColumn<bool>("atStartUp");
        QTest::addColumn<QString>("command");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("back"); // the first try leaves the machine as found
        QTest::newRow("lift: read back answers nothing") << false << kReadBack << Kind::AnswersNothing << true;
        QTest::newRow("lift: read back leaves out a profile") << false << kReadBack << Kind::LeavesOutItem << true;
        QTest::newRow("lift: read back exits with an error") << false << kReadBack << Kind::ExitCodeLies << true;
        QTest::newRow("lift: a restore answers nothing") << false << kSetPublic << Kind::AnswersNothing << false;
        QTest::newRow("lift: a restore says it failed but did it") << false << kSetPublic << Kind::ExitCodeLies << true;
        QTest::newRow("lift: a rule deletion answers nothing") << false << kDeleteDns << Kind::AnswersNothing << false;
        QTest::newRow("lift: a rule deletion says it failed but did it") << false << kDeleteDns << Kind::ExitCodeLies << true;
        QTest::newRow("lift: the rule deletions in German") << false << QStringLiteral("delete rule") << Kind::OtherLanguage << true;
        QTest::newRow("start: read back answers nothing") << true << kReadBack << Kind::AnswersNothing << true;
        QTest::newRow("start: read back leaves out a profile") << true << kReadBack << Kind::LeavesOutItem << true;
        QTest::newRow("start: a restore answers nothing") << true << kSetPublic << Kind::AnswersNothing << false;
        QTest::newRow("start: a restore says it failed but did it") << true << kSetPublic << Kind::ExitCodeLies << true;
        QTest::newRow("start: the rule clean-up answers nothing")
            << true << QStringLiteral("Remove-NetFirewallRule") << Kind::AnswersNothing << false;
    }

    void thePutBackCountsOnlyWhenTheMachineReadsSo() {
        QFETCH(bool, atStartUp);
        QFETCH(QString, command);
        QFETCH(Kind, kind);
        QFETCH(bool, back);
        auto killSwitch = std::make_unique<WindowsKillSwitch>();
        enable(*killSwitch);
        QVERIFY(killSwitch->isActive());
        if (atStartUp)
            killSwitch = std::make_unique<WindowsKillSwitch>(); // the client died; a new run starts
        _tools->inject(command, kind);
        const auto tryOnce = [&] {
            if (atStartUp) {
                awaitTask(killSwitch->panicCleanup());
                return !KillSwitchState::exists();
            }
            return awaitTask(killSwitch->disable());
        };
        const bool lifted = tryOnce();
        // A lift counts only what it read: a machine put back but not read so is not lifted.
        const bool readBack = back && command != kReadBack;
        QCOMPARE(lifted, readBack);
        QCOMPARE(KillSwitchState::exists(), !readBack);
        if (!atStartUp)
            QCOMPARE(killSwitch->isActive(), !readBack);
        if (back)
            expectMachineAsFound();
        if (QTest::currentTestFailed())
            return;

        _tools->heal();
        QVERIFY(tryOnce());
        QVERIFY(!KillSwitchState::exists());
        expectMachineAsFound();
    }

    // The enable's undo after the block failed (the setter said so, but blocked) puts back
    // what it read, or keeps the state file for the watchdog and the next start.
    void theEnablesUndoKeepsTheStateFileUntilTheMachineReadsBack() {
        _tools->inject(kBlock, Kind::ExitCodeLies);
        _tools->inject(kSetPublic, Kind::AnswersNothing);
        WindowsKillSwitch killSwitch;
        QVERIFY(enableFailure(killSwitch).startsWith(QStringLiteral("Windows firewall policy failed (exit 1)")));
        QVERIFY(!killSwitch.isActive());
        QCOMPARE(_machine->outboundActions().value("Public"), QStringLiteral("Block"));
        QVERIFY(KillSwitchState::exists());

        _tools->heal();
        awaitTask(WindowsKillSwitch::recoverAtStartup());
        QVERIFY(!KillSwitchState::exists());
        expectMachineAsFound();
    }

    // A policy read that is no answer: the enable refuses before any change, since a block
    // over actions it did not read could not be lifted to them.
    void anEnableOverAPolicyReadThatIsNoAnswerChangesNothing_data() {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("answers nothing") << Kind::AnswersNothing;
        QTest::newRow("leaves out a profile") << Kind::LeavesOutItem;
    }

    void anEnableOverAPolicyReadThatIsNoAnswerChangesNothing() {
        QFETCH(Kind, kind);
        _tools->inject(kPolicyRead, kind);
        WindowsKillSwitch killSwitch;
        QCOMPARE(enableFailure(killSwitch), QStringLiteral("Could not read the firewall profiles' outbound actions"));
        QVERIFY(!killSwitch.isActive());
        QVERIFY(!KillSwitchState::exists());
        expectMachineAsFound();
        QCOMPARE(_machine->commandLines().filter(QStringLiteral("netsh")), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestKillSwitchReadBack)
#include "tst_killswitchreadback.moc"
