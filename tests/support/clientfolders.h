#pragma once

#include "platform/knownfolders.h"

#include <QDir>
#include <QFile>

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

} // namespace ClientFolders
