/*
 * Resolves the client's folders: KnownFolders asks Qt for the system locations and the running
 * executable's folder, while FixedFolders maps each one to a named subfolder of a single root and
 * creates it on every request.
 */
#include "knownfolders.h"

#include "standinoverrides.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

QString KnownFolders::executableDir() const { return QCoreApplication::applicationDirPath(); }

QString KnownFolders::assetsDir() const {
    // Only a build for the stand-ins may move it: the shipped program copies what it finds
    // here beside itself and starts it as administrator.
    const QString configured = QString::fromLocal8Bit(StandinOverrides::value("HALVOVPN_ASSETS_DIR"));
    // An empty override value falls back to <executable dir>/assets; a non-empty one is used as
    // given, with no check that it exists.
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
    // mkpath runs on each lookup, so the folder exists before the caller writes; e.g. root /tmp/x
    // and name temp give /tmp/x/temp.
    QDir().mkpath(path);
    return path;
}

QString FixedFolders::executableDir() const { return sub(QStringLiteral("bin")); }
QString FixedFolders::assetsDir() const { return sub(QStringLiteral("assets")); }
QString FixedFolders::documentsDir() const { return sub(QStringLiteral("documents")); }
QString FixedFolders::tempDir() const { return sub(QStringLiteral("temp")); }
QString FixedFolders::appDataDir() const { return sub(QStringLiteral("appdata")); }
