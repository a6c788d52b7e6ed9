#pragma once

#include "commandrunner.h"

class QProcessCommandRunner : public CommandRunner {
public:
    QCoro::Task<CommandResult> run(const QString &tool, const QStringList &arguments) override;
    QCoro::Task<std::unique_ptr<RunningProcess>> start(const QString &program,
                                                       const QStringList &arguments) override;
    bool startDetached(const QString &tool, const QStringList &arguments) override;
};
