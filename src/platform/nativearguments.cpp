/*
 * Turns a tool and its argument list into a Windows command line through
 * windowscommandline::compose, raising AppError when compose refuses the list.
 */
#include "nativearguments.h"

#include "app/core/apperror.h"
#include "windowscommandline.h"

namespace NativeArguments {

namespace {
windowscommandline::Composed composed(const QString &tool, const QStringList &arguments) {
    std::vector<std::wstring> wide;
    wide.reserve(arguments.size());
    for (const QString &argument : arguments)
        wide.push_back(argument.toStdWString());
    windowscommandline::Composed line = windowscommandline::compose(tool.toStdWString(), wide);
    if (!line.ok)
        throw AppError(QStringLiteral("Refused command line for %1: %2").arg(tool, QString::fromStdWString(line.error)));
    return line;
}
} // namespace

QStringList received(const QString &tool, const QStringList &arguments) {
    QStringList argv;
    // The composed line is split again as a Windows program would parse it, giving the argv the
    // tool actually reads.
    for (const std::wstring &argument : windowscommandline::split(composed(tool, arguments).arguments))
        argv << QString::fromStdWString(argument);
    return argv;
}

void apply(QProcess &process, const QString &tool, const QStringList &arguments) {
#ifdef Q_OS_WIN
    // The list is cleared so QProcess adds none of its own quoted arguments beside the native
    // line.
    process.setArguments({});
    process.setNativeArguments(QString::fromStdWString(composed(tool, arguments).arguments));
#else
    process.setArguments(received(tool, arguments));
#endif
}

} // namespace NativeArguments
