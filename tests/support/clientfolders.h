#pragma once

#include "platform/knownfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The program files the client expects next to its executable, placed in test folders.
namespace ClientFolders {

// An empty sing-box.exe, with the executable and documents folders present: enough for code
// that only checks that the tunnel program is there. False when the file cannot be written.
inline bool placeEmptySingBox(const KnownFolders &folders) {
    QDir().mkpath(folders.executableDir());
    QDir().mkpath(folders.documentsDir());
    QFile singBox(folders.executableDir() + QStringLiteral("/sing-box.exe"));
    return singBox.open(QIODevice::WriteOnly);
}

// The stand-in sing-box and driver as the build puts them among the assets.
inline void placeStandinComponents(const KnownFolders &folders) {
    const QString assets = QStringLiteral(HALVO_STANDINS_DIR "/../bin/assets/windows");
    QFile::copy(assets + QStringLiteral("/v2ray/sing-box.exe"), folders.executableDir() + QStringLiteral("/sing-box.exe"));
    QFile::copy(assets + QStringLiteral("/drivers/wintun.dll"), folders.executableDir() + QStringLiteral("/wintun.dll"));
}

// The assets folder as the build ships it, with the stand-in sing-box and driver, and the
// given ".env" text: what start-up extracts and reads.
inline void placeStandinAssets(const KnownFolders &folders, const QByteArray &env) {
    const QString shipped = QStringLiteral(HALVO_STANDINS_DIR "/../bin/assets/windows");
    const QString assets = folders.assetsDir() + QStringLiteral("/windows");
    for (const QString &file : {QStringLiteral("/v2ray/sing-box.exe"), QStringLiteral("/drivers/wintun.dll")}) {
        QDir().mkpath(QFileInfo(assets + file).absolutePath());
        QFile::copy(shipped + file, assets + file);
    }
    QFile dotEnv(folders.assetsDir() + QStringLiteral("/.env"));
    if (dotEnv.open(QIODevice::WriteOnly))
        dotEnv.write(env);
}

} // namespace ClientFolders
