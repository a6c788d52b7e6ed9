#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// How a tool's arguments reach it (windowscommandline.h): on Windows the composed command
// line is handed over as it stands (QProcess's own quoting would escape netsh's name="Wi-Fi"
// into literal quotes); elsewhere the stand-ins get the argument list a Windows program
// would read from that line, so they see exactly what the tools would.
namespace NativeArguments {

// The argv (after the program) the tool receives. Raises AppError when the arguments are
// refused.
QStringList received(const QString &tool, const QStringList &arguments);

// Sets the process's arguments that way. Raises AppError when they are refused.
void apply(QProcess &process, const QString &tool, const QStringList &arguments);

} // namespace NativeArguments
