/*
 * Tests AssetExtractor, which copies the bundled wintun.dll and sing-box.exe from the assets
 * folder into the executable's folder. Each test gets a fresh temporary tree with both assets in
 * place and the script marked executable, and the folders are installed on Platform; cleanup
 * uninstalls them. The tests cover a first copy, a target left alone when its content matches, a
 * differing target replaced, and failures that raise AppError naming the asset's relative path.
 */
#include "app/core/logger.h"
#include "app/connection/tunnel/assetextractor.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"
#include "support/testing.h"

#include <QTemporaryDir>

class AssetExtractorTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<FixedFolders> folders;

    static void write(const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray read(const QString &path) {
        QFile file(path);
        // A file that cannot be opened reads as empty, so comparisons against it fail instead of
        // throwing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString asset(const QString &relative) const { return folders->assetsDir() + "/" + relative; }

private slots:
    void init() {
        root = std::make_unique<QTemporaryDir>();
        folders = std::make_unique<FixedFolders>(root->path());
        Platform::setFolders(folders.get());
        write(asset("windows/drivers/wintun.dll"), QByteArray(400000, 'w'));
        write(asset("windows/v2ray/sing-box.exe"), "#!/bin/sh\nexit 0\n");
        // The owner execute bit is set so the test can check that the copy keeps it.
        QFile::setPermissions(asset("windows/v2ray/sing-box.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void cleanup() { Platform::setFolders(nullptr); }

    void copiesBothComponentsNextToTheExecutable() {
        LogCapture log;
        // Before extraction neither target exists, so verification reports false.
        QVERIFY(!awaitTask(AssetExtractor::verifyExtractedComponents()));
        awaitTask(AssetExtractor::extractWindowsComponents());
        QCOMPARE(AssetExtractor::winTunTarget(), folders->executableDir() + "/wintun.dll");
        QCOMPARE(read(AssetExtractor::winTunTarget()), QByteArray(400000, 'w'));
        QCOMPARE(read(AssetExtractor::singBoxTarget()), QByteArray("#!/bin/sh\nexit 0\n"));
        QVERIFY(QFileInfo(AssetExtractor::singBoxTarget()).isExecutable());
        QVERIFY(log.contains("[EXTRACTOR] Extracted successfully: 400000 bytes"));
        // 17 bytes is the length of "#!/bin/sh\nexit 0\n". Its line appearing after the
        // 400000-byte one shows that wintun.dll is copied first.
        QVERIFY(log.indexOf("[EXTRACTOR] Extracted successfully: 17 bytes") > log.indexOf("400000 bytes"));
        QVERIFY(log.contains("[EXTRACTOR] All Windows components extracted successfully"));
        QVERIFY(awaitTask(AssetExtractor::verifyExtractedComponents()));
        QVERIFY(log.contains("[EXTRACTOR] Verification - WinTun: true, sing-box: true"));
    }

    void aTargetWithTheBundledContentIsLeftAlone() {
        awaitTask(AssetExtractor::extractWindowsComponents());
        const QDateTime written = QFileInfo(AssetExtractor::singBoxTarget()).lastModified();
        LogCapture log;
        // The wait lets any rewrite leave a later modification time than the one saved above.
        QTest::qWait(20);
        awaitTask(AssetExtractor::extractWindowsComponents());
        QCOMPARE(QFileInfo(AssetExtractor::singBoxTarget()).lastModified(), written);
        QVERIFY(log.contains("[EXTRACTOR] File already exists: " + AssetExtractor::singBoxTarget()));
        QVERIFY(!log.contains("Extracted successfully"));
    }

    // A stale or planted program must never be started as administrator.
    void aTargetWhoseContentDiffersIsReplaced_data() {
        QTest::addColumn<QByteArray>("planted");
        QTest::newRow("other size") << QByteArray("#!/bin/sh\necho evil\n");
        // This content has the same 17-byte length as the bundled script, so only a comparison of
        // the content itself can tell them apart.
        QTest::newRow("same size") << QByteArray("#!/bin/sh\nexit 1\n");
    }
    void aTargetWhoseContentDiffersIsReplaced() {
        QFETCH(QByteArray, planted);
        write(folders->executableDir() + "/sing-box.exe", planted);
        LogCapture log;
        awaitTask(AssetExtractor::extractWindowsComponents());
        QCOMPARE(read(AssetExtractor::singBoxTarget()), QByteArray("#!/bin/sh\nexit 0\n"));
        QVERIFY(log.contains("[EXTRACTOR] Replaced " + AssetExtractor::singBoxTarget()));
    }

    void aMissingAssetRaisesAndStopsBeforeTheSecondFile() {
        QFile::remove(asset("windows/drivers/wintun.dll"));
        LogCapture log;
        try {
            awaitTask(AssetExtractor::extractWindowsComponents());
            QFAIL("no failure raised");
        } catch (const AppError &error) {
            QVERIFY2(error.message().startsWith("Failed to extract assets/windows/drivers/wintun.dll: Exception: "),
                     qPrintable(error.message()));
        }
        // wintun.dll fails first, so sing-box.exe is never copied.
        QVERIFY(!QFileInfo::exists(AssetExtractor::singBoxTarget()));
        QVERIFY(log.contains("[EXTRACTOR] Extraction failed: Exception: Failed to extract assets/windows/drivers/wintun.dll"));
        QVERIFY(!awaitTask(AssetExtractor::verifyExtractedComponents()));
        QVERIFY(log.contains("[EXTRACTOR] Verification - WinTun: false, sing-box: false"));
    }

    void aTargetThatCannotBeWrittenRaises() {
        // A folder with content inside sits where sing-box.exe should go, so the file cannot be
        // written there.
        QVERIFY(QDir().mkpath(folders->executableDir() + "/sing-box.exe/occupied"));
        try {
            awaitTask(AssetExtractor::extractWindowsComponents());
            QFAIL("no failure raised");
        } catch (const AppError &error) {
            QVERIFY(error.message().startsWith("Failed to extract assets/windows/v2ray/sing-box.exe: "));
        }
        QVERIFY(QFileInfo::exists(AssetExtractor::winTunTarget())); // the first file was done
    }
};

QTEST_GUILESS_MAIN(AssetExtractorTest)
#include "tst_assetextractor.moc"
