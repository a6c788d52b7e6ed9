/*
 * Stands in for the command runner: each call to run(), start() or startDetached() is logged and
 * then matched against the rules, newest first. A failToStart rule makes run() and start() throw
 * and startDetached() return false. Only run() can be held by a hold() pattern, which parks its
 * coroutine until release(). Only run() falls back to the simulated network, and then to exit code
 * 0 with empty output.
 */
#include "fakecommandrunner.h"
#include "heldawaiter.h"

#include "app/core/apperror.h"

#include <algorithm>

FakeCommandRunner::FakeCommandRunner() {
    // This default answer sits at the end of the rule list, so any rule a test adds for the same
    // text takes precedence.
    on(QStringLiteral("Get-NetFirewallProfile"),
       CommandResult{0, QStringLiteral("Domain=Allow\r\nPrivate=Allow\r\nPublic=Allow\r\n"), {}});
}

void FakeCommandRunner::on(const QString &lineContains, CommandResult result) {
    on([lineContains](const Call &call) { return call.line().contains(lineContains); }, std::move(result));
}

void FakeCommandRunner::on(Matcher matcher, CommandResult result) {
    // Later rules win, so a test can override a fixture's defaults.
    _rules.prepend(Rule{std::move(matcher), std::move(result)});
}

void FakeCommandRunner::failToStart(const QString &lineContains) {
    // A failure rule is placed like any other, so whichever of on() and failToStart() came last
    // for the same text decides.
    _rules.prepend(Rule{[lineContains](const Call &call) { return call.line().contains(lineContains); }, {}, true});
}

void FakeCommandRunner::hold(const QString &lineContains) { _holds << lineContains; }

void FakeCommandRunner::release() {
    // std::exchange empties _held before any coroutine resumes, so a resumed call cannot change
    // the vector being walked. With the patterns cleared, later calls are not held.
    _holds.clear();
    for (auto handle : std::exchange(_held, {}))
        handle.resume();
}

const FakeCommandRunner::Rule *FakeCommandRunner::match(const Call &call) const {
    for (const Rule &rule : _rules)
        if (rule.matcher(call))
            return &rule;
    return nullptr;
}

QCoro::Task<CommandResult> FakeCommandRunner::run(const QString &tool, const QStringList &arguments) {
    const Call call{tool, arguments};
    _calls.append(call);
    // The hold comes before rule matching, so a held call is answered by the rules as they stand
    // when it is released.
    if (std::any_of(_holds.begin(), _holds.end(), [&call](const QString &text) { return call.line().contains(text); })) {
        HeldAwaiter held{_held}; // named: GCC 12 mishandles some temporaries of a co_await expression
        co_await held;
    }
    const Rule *rule = match(call);
    if (rule && rule->failStart)
        throw AppError(QStringLiteral("Failed to start %1").arg(tool));
    if (rule)
        co_return rule->result;
    co_return network.answer(tool, arguments).value_or(CommandResult{0, {}, {}});
}

QCoro::Task<std::unique_ptr<RunningProcess>> FakeCommandRunner::start(const QString &program,
                                                                     const QStringList &arguments) {
    const Call call{program, arguments};
    _calls.append(call);
    const Rule *rule = match(call);
    if (rule && rule->failStart)
        throw AppError(QStringLiteral("Failed to start %1").arg(program));
    auto process = std::make_unique<FakeProcess>();
    // The caller owns the process; the QPointer in started goes null once the caller deletes it.
    started.append(process.get());
    co_return process;
}

bool FakeCommandRunner::startDetached(const QString &tool, const QStringList &arguments) {
    const Call call{tool, arguments};
    _calls.append(call);
    const Rule *rule = match(call);
    // Neither holds nor the network apply here; only a failure rule changes the answer.
    return !(rule && rule->failStart);
}

QStringList FakeCommandRunner::lines() const {
    QStringList all;
    for (const Call &call : _calls)
        all << call.line();
    return all;
}

int FakeCommandRunner::count(const QString &lineContains) const {
    int n = 0;
    for (const Call &call : _calls)
        n += call.line().contains(lineContains) ? 1 : 0;
    return n;
}

void FakeCommandRunner::FakeProcess::finish(int exitCode) {
    // Only the first finish counts: kill() on a running process emits finished(-1), and any later
    // finish or kill emits nothing.
    if (!_running)
        return;
    _running = false;
    emit finished(exitCode);
}
