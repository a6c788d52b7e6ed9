/*
 * Builds a tool's full path. On Windows it lies in the system folder with an .exe suffix, except
 * PowerShell, which lives in its own subfolder. Elsewhere it is the bare name under the tools
 * folder.
 */
#include "toollocator.h"

#include "standinoverrides.h"

#include <QCoreApplication>
#include <QDir>

#ifdef Q_OS_WIN
#include "windows/systemfolder.h"
#endif

namespace ToolLocator {

QString toolsDirectory() {
#ifdef Q_OS_WIN
    QString system = QString::fromStdWString(systemfolder::path());
    // This fixed path is used when the system folder cannot be read.
    if (system.isEmpty())
        system = QStringLiteral("C:\\Windows\\System32");
    return QDir::cleanPath(system);
#else
    // This is empty in a build without overrides, so the path falls back to the folder beside the
    // executable.
    const QString configured = QString::fromLocal8Bit(StandinOverrides::value("HALVOVPN_TOOLS_DIR"));
    if (!configured.isEmpty())
        return QDir::cleanPath(configured);
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/wintools"));
#endif
}

QString toolPath(const QString &tool) {
#ifdef Q_OS_WIN
    if (tool == QLatin1String("powershell"))
        return QDir::toNativeSeparators(toolsDirectory() +
                                        QStringLiteral("/WindowsPowerShell/v1.0/powershell.exe"));
    return QDir::toNativeSeparators(toolsDirectory() + QLatin1Char('/') + tool + QStringLiteral(".exe"));
#else
    return toolsDirectory() + QLatin1Char('/') + tool;
#endif
}

} // namespace ToolLocator
