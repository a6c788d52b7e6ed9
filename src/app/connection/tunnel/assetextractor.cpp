/*
 * Copies two bundled Windows components, the driver library and the tunnel program, one after the
 * other from the assets folder into the executable's folder. For each one, extract runs
 * copyIfNeeded on a background thread, gets back an Outcome and the byte count, and logs only
 * after it resumes. Any failure is logged and rethrown as one AppError that names the asset.
 * extractWindowsComponents stops at the first component that fails. verifyExtractedComponents
 * checks only that both target files exist.
 */
#include "assetextractor.h"

#include "app/core/apperror.h"
#include "app/core/background.h"
#include "app/core/logger.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Pairs a bundled asset with the file it becomes; targetPath turns target into a full path under
// executableDir.
struct Component {
    QString asset;  // relative to the assets folder
    QString target; // file name in the executable's folder
};

const Component kWinTun{QStringLiteral("windows/drivers/wintun.dll"), QStringLiteral("wintun.dll")};
const Component kSingBox{QStringLiteral("windows/v2ray/sing-box.exe"), QStringLiteral("sing-box.exe")};

// Both extraction and the public target getters build paths here, so verification looks at exactly
// the paths extraction writes.
QString targetPath(const Component &component) {
    return Platform::folders().executableDir() + QLatin1Char('/') + component.target;
}

// Loads the whole asset into memory, because the same bytes are both hashed for the comparison and
// written out; an asset that cannot be opened raises AppError with Qt's error text.
QByteArray readWhole(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Unable to load asset: %1 (%2)").arg(path, file.errorString()));
    return file.readAll();
}

// Streams the existing target into the hash instead of loading it. It is called only when the
// target exists, so an open failure here means the file is present but cannot be read.
QByteArray sha256OfFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

enum class Outcome { AlreadyPresent, Replaced, Extracted };

// The file work alone, run off the UI thread: nothing here logs.
Outcome copyIfNeeded(const QString &asset, const QString &target, qint64 &written) {
    // written is set before the comparison, so it holds the asset size even for AlreadyPresent,
    // where extract does not use it.
    const QByteArray bytes = readWhole(asset);
    written = bytes.size();
    const bool exists = QFileInfo::exists(target);
    // Matching SHA-256 digests alone decide AlreadyPresent; a target of the same size but
    // different content falls through and is rewritten.
    if (exists && sha256OfFile(target) == QCryptographicHash::hash(bytes, QCryptographicHash::Sha256))
        return Outcome::AlreadyPresent;
    // Written beside the target and moved into place, so no half-written program remains.
    QSaveFile file(target);
    // If the open, the full write or the commit fails, this raises; an uncommitted QSaveFile is
    // discarded, so the previous target stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppError(QStringLiteral("Cannot write %1: %2").arg(target, file.errorString()));
    // Gives the target the asset's permission bits; the result of setPermissions is not checked
    // here.
    QFile::setPermissions(target, QFileInfo(asset).permissions());
    // Replaced and Extracted differ only in the log line extract writes.
    return exists ? Outcome::Replaced : Outcome::Extracted;
}

// Component is taken by value so the copy stays valid while the coroutine is suspended.
QCoro::Task<> extract(Component component) {
    const QString asset = Platform::folders().assetsDir() + QLatin1Char('/') + component.asset;
    const QString target = targetPath(component);
    try {
        Outcome outcome = Outcome::Extracted;
        qint64 written = 0;
        // The lambda captures the locals by reference, which holds only because this coroutine
        // awaits the work before those locals go out of scope.
        std::function<void()> work = [&] { outcome = copyIfNeeded(asset, target, written); };
        co_await runInBackground(std::move(work));
        if (outcome == Outcome::AlreadyPresent) {
            logLine(QStringLiteral("ℹ️ [EXTRACTOR] File already exists: %1").arg(target));
            co_return;
        }
        if (outcome == Outcome::Replaced)
            logLine(QStringLiteral("⚠️ [EXTRACTOR] Replaced %1: its content differed from the bundled asset").arg(target));
        // Reached for both Replaced and Extracted; written is the asset's byte count.
        logLine(QStringLiteral("✅ [EXTRACTOR] Extracted successfully: %1 bytes").arg(written));
    } catch (const std::exception &error) {
        // Every exception, including the helpers' AppErrors, is wrapped again so that the caller
        // sees the asset's relative path together with the cause.
        const QString message = QStringLiteral("Failed to extract assets/%1: %2").arg(component.asset, errorText(error));
        logLine(QStringLiteral("❌ [EXTRACTOR] %1").arg(message));
        throw AppError(message);
    }
}

} // namespace

QString AssetExtractor::winTunTarget() { return targetPath(kWinTun); }
QString AssetExtractor::singBoxTarget() { return targetPath(kSingBox); }

QCoro::Task<> AssetExtractor::extractWindowsComponents() {
    logLine(QStringLiteral("📦 [EXTRACTOR] Starting Windows component extraction..."));
    logLine(QStringLiteral("📁 [EXTRACTOR] Target folder: %1").arg(Platform::folders().executableDir()));
    try {
        // Sequential: a throw from the first component means the second is never tried.
        co_await extract(kWinTun);
        co_await extract(kSingBox);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [EXTRACTOR] Extraction failed: %1").arg(errorText(error)));
        // Rethrows extract's AppError unchanged, after logging it a second time at this level.
        throw;
    }
    logLine(QStringLiteral("✅ [EXTRACTOR] All Windows components extracted successfully"));
}

// Only existence is tested, so a target with different content still counts; the catch turns any
// exception from the path lookup into false.
QCoro::Task<bool> AssetExtractor::verifyExtractedComponents() {
    try {
        const bool winTun = QFileInfo::exists(winTunTarget());
        const bool singBox = QFileInfo::exists(singBoxTarget());
        logLine(QStringLiteral("🔍 [EXTRACTOR] Verification - WinTun: %1, sing-box: %2")
                    .arg(winTun ? QStringLiteral("true") : QStringLiteral("false"),
                         singBox ? QStringLiteral("true") : QStringLiteral("false")));
        co_return winTun && singBox;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [EXTRACTOR] Verification failed: %1").arg(errorText(error)));
        co_return false;
    }
}
