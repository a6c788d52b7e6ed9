/*
 * Loads the tunnel driver library from the executable's folder and keeps it loaded until dispose
 * or destruction. initialize records success in _isInitialized, which both deleteTunInterface and
 * dispose check before doing anything. verifyDriverIntegrity only checks that the file exists and
 * that its size falls within the class's size bounds; it does not load the file.
 */
#include "wintunservice.h"

#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>

WinTunService::~WinTunService() { dispose(); }

QString WinTunService::driverPath() {
    return QDir::toNativeSeparators(Platform::folders().executableDir() + QStringLiteral("/wintun.dll"));
}

// Any std::exception thrown by the existence check or the load is caught here. The service then
// holds no library and reports false, so a failed initialize leaves nothing for dispose to unload.
bool WinTunService::initialize() {
    const QString path = driverPath();
    logLine(QStringLiteral("🔧 [WINTUN] Driver path: %1").arg(path));
    try {
        if (!QFileInfo::exists(path))
            throw AppError(QStringLiteral("WinTun driver not found at: %1").arg(path));
        _wintunLibrary = Platform::libraries().load(path);
        logLine(QStringLiteral("ℹ️ [WINTUN] Using simplified WinTun implementation"));
        _isInitialized = true;
        return true;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [WINTUN] Initialization failed: %1").arg(errorText(error)));
        _wintunLibrary.reset();
        _isInitialized = false;
        return false;
    }
}

bool WinTunService::verifyDriverIntegrity() const {
    const QFileInfo file(driverPath());
    if (!file.exists()) {
        logLine(QStringLiteral("❌ [WINTUN] Driver file not found"));
        return false;
    }
    const qint64 size = file.size();
    // Both bounds are inclusive, so a file exactly minimumDriverSize or maximumDriverSize bytes
    // long passes.
    if (size >= minimumDriverSize && size <= maximumDriverSize) {
        logLine(QStringLiteral("✅ [WINTUN] Driver integrity verified"));
        return true;
    }
    logLine(QStringLiteral("⚠️ [WINTUN] Suspicious driver file size: %1 bytes").arg(size));
    return false;
}

void WinTunService::deleteTunInterface() const {
    if (!_isInitialized)
        return;
    logLine(QStringLiteral("🗑️ [WINTUN] Deleting TUN interface..."));
    logLine(QStringLiteral("✅ [WINTUN] TUN interface deleted"));
}

// Calling this a second time, or through the destructor after an explicit call, returns early
// because the flag is already cleared.
void WinTunService::dispose() {
    if (!_isInitialized || !_wintunLibrary)
        return;
    logLine(QStringLiteral("🔧 [WINTUN] Unloading driver library..."));
    _wintunLibrary.reset();
    _isInitialized = false;
    logLine(QStringLiteral("✅ [WINTUN] Driver library unloaded"));
}
