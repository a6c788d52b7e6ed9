#include "knownfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

QString KnownFolders::executableDir() const { return QCoreApplication::applicationDirPath(); }

QString KnownFolders::assetsDir() const {
    const QString configured = qEnvironmentVariable("HALVOVPN_ASSETS_DIR");
    return configured.isEmpty() ? executableDir() + QStringLiteral("/assets") : configured;
}

QString KnownFolders::documentsDir() const {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString KnownFolders::tempDir() const { return QDir::tempPath(); }

QString KnownFolders::appDataDir() const {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

FixedFolders::FixedFolders(QString root) : _root(std::move(root)) {}

QString FixedFolders::sub(const QString &name) const {
    const QString path = _root + QLatin1Char('/') + name;
    QDir().mkpath(path);
    return path;
}

QString FixedFolders::executableDir() const { return sub(QStringLiteral("bin")); }
QString FixedFolders::assetsDir() const { return sub(QStringLiteral("assets")); }
QString FixedFolders::documentsDir() const { return sub(QStringLiteral("documents")); }
QString FixedFolders::tempDir() const { return sub(QStringLiteral("temp")); }
QString FixedFolders::appDataDir() const { return sub(QStringLiteral("appdata")); }
