/*
 * Unit tests for WinTunService that give each test a fresh FixedFolders directory and a
 * FakeLibraryLoader, installed into Platform in init and removed in cleanup. Each test writes a
 * placeholder wintun.dll of a chosen size into the executable directory. It then checks the size
 * check, initialization, the log lines captured by LogCapture, and that the loader holds the
 * library until dispose.
 */
#include "app/core/logger.h"
#include "app/connection/tunnel/wintunservice.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "support/fakelibraryloader.h"
#include "support/testing.h"

#include <QFile>
#include <QTemporaryDir>

class WinTunServiceTest : public QObject {
    Q_OBJECT

    QTemporaryDir _root;
    std::unique_ptr<FixedFolders> _folders;
    FakeLibraryLoader _loader;
    int _case = 0;

    void writeDriver(qint64 size) {
        QFile file(_folders->executableDir() + QStringLiteral("/wintun.dll"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // resize alone sets the exact byte count, which is all the size check reads.
        QVERIFY(file.resize(size));
    }

private slots:
    void init() {
        Logger::instance().setConsoleEnabled(false);
        // The pre-incremented counter gives each test its own subfolder (root/1, root/2, …), so a
        // driver written by one test is absent in the next.
        _folders = std::make_unique<FixedFolders>(_root.path() + QStringLiteral("/") + QString::number(++_case));
        Platform::setFolders(_folders.get());
        Platform::setLibraries(&_loader);
        // Assigning clears loaded, openCount and failWith from the previous test while keeping the
        // same object whose address Platform holds.
        _loader = FakeLibraryLoader();
    }
    void cleanup() {
        Platform::setFolders(nullptr);
        Platform::setLibraries(nullptr);
    }

    void acceptsOnlyPlausibleDriverSizes_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        // Rows sit on both bounds: 300,000 and 600,000 are accepted, one byte outside either is
        // rejected.
        QTest::newRow("299,999") << qint64(299999) << false;
        QTest::newRow("300,000") << qint64(300000) << true;
        QTest::newRow("600,000") << qint64(600000) << true;
        QTest::newRow("600,001") << qint64(600001) << false;
    }
    void acceptsOnlyPlausibleDriverSizes() {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        writeDriver(size);
        LogCapture log;
        QCOMPARE(WinTunService().verifyDriverIntegrity(), accepted);
        QCOMPARE(log.contains(QStringLiteral("[WINTUN] Suspicious driver file size: %1 bytes").arg(size)), !accepted);
    }

    void missingDriverFailsBothChecks() {
        LogCapture log;
        WinTunService service;
        QVERIFY(!service.verifyDriverIntegrity());
        QVERIFY(!service.initialize());
        QVERIFY(!service.isInitialized());
        QVERIFY(log.contains(QStringLiteral("[WINTUN] Initialization failed: Exception: WinTun driver not found at: ")));
        // With no driver file, the loader is never asked to load anything.
        QVERIFY(_loader.loaded.isEmpty());
    }

    void holdsTheLibraryUntilDisposed() {
        writeDriver(400000);
        WinTunService service;
        QVERIFY(service.initialize());
        QVERIFY(service.isInitialized());
        QCOMPARE(_loader.loaded, QStringList{WinTunService::driverPath()});
        QCOMPARE(_loader.openCount, 1);
        service.dispose();
        QVERIFY(!service.isInitialized());
        // openCount returning to 0 shows dispose released the handle.
        QCOMPARE(_loader.openCount, 0);
    }

    void aLibraryThatWillNotLoadLeavesTheServiceUninitialised() {
        writeDriver(400000);
        _loader.failWith = QStringLiteral("bad image");
        LogCapture log;
        WinTunService service;
        QVERIFY(!service.initialize());
        QVERIFY(!service.isInitialized());
        QVERIFY(log.contains(QStringLiteral("[WINTUN] Initialization failed: Exception: bad image")));
    }
};

QTEST_GUILESS_MAIN(WinTunServiceTest)
#include "tst_wintunservice.moc"
