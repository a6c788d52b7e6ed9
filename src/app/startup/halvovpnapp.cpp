#include "halvovpnapp.h"

#include "app/core/logger.h"

QCoro::Task<> HalvoVPNApp::_restartAppServices() {
    logLine(QStringLiteral("🔄 [APP] Attempting to restart app services..."));
    co_return;
}
