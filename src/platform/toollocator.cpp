#include "toollocator.h"

#include <QCoreApplication>
#include <QDir>

namespace ToolLocator {

QString toolsDirectory() {
#ifdef Q_OS_WIN
    QString root = qEnvironmentVariable("SystemRoot");
    if (root.isEmpty())
        root = QStringLiteral("C:\\Windows");
    return QDir::cleanPath(root + QStringLiteral("/System32"));
#else
    const QString configured = qEnvironmentVariable("HALVOVPN_TOOLS_DIR");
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
