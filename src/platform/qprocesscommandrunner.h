#pragma once

#include "commandrunner.h"

class QProcessCommandRunner : public CommandRunner {
public:
    QCoro::Task<CommandResult> run(const QString &tool, const QStringList &arguments) override;
    QCoro::Task<std::unique_ptr<RunningProcess>> start(const QString &program,
                                                       const QStringList &arguments) override;
    bool startDetached(const QString &tool, const QStringList &arguments) override;

    // Commands started by run() and not yet ended, across all runners; tests let virtual time
    // run only while it is 0, so a command's own duration costs no virtual time.
    static int commandsInFlight();
};
