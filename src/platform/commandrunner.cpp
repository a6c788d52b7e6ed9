#include "commandrunner.h"

QCoro::Task<CommandResult> CommandRunner::runPowerShell(const QString &script) {
    // Built outside the braces: GCC 12 cannot take string literals in an initializer list
    // inside a coroutine.
    QStringList arguments;
    arguments << QStringLiteral("-NoProfile") << QStringLiteral("-Command") << script;
    co_return co_await run(QStringLiteral("powershell"), arguments);
}
