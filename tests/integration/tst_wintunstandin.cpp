#include "app/core/logger.h"
#include "app/connection/tunnel/wintunservice.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "support/testing.h"

#include <QFile>
#include <QTemporaryDir>

// The stand-in driver the build places among the assets loads through the real loader
// and passes the size check, as the real driver does on Windows.
class WinTunStandinTest : public QObject {
    Q_OBJECT
private slots:
    void standInDriverLoadsAndPassesTheSizeCheck() {
        Logger::instance().setConsoleEnabled(false);
        QTemporaryDir root;
        FixedFolders folders(root.path());
        Platform::setFolders(&folders);
        QVERIFY(QFile::copy(QStringLiteral(HALVO_STANDINS_DIR "/../bin/assets/windows/drivers/wintun.dll"),
                            folders.executableDir() + QStringLiteral("/wintun.dll")));
        WinTunService service;
        QVERIFY(service.verifyDriverIntegrity());
        QVERIFY(service.initialize());
        service.dispose();
        QVERIFY(!service.isInitialized());
        Platform::setFolders(nullptr);
    }
};

QTEST_GUILESS_MAIN(WinTunStandinTest)
#include "tst_wintunstandin.moc"
