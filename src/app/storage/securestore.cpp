/*
 * Binds the secure store to one file in the app data folder and to the platform's data protector.
 * Each read, write and remove becomes one job on the store thread that loads the whole file,
 * applies a single edit and saves only when that edit changed something. Key renewal runs on the
 * same thread, so it cannot overlap an operation on the file.
 */
#include "securestore.h"

#include "platform/dataprotector.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"

QString SecureStore::fileName() { return QStringLiteral("secure_store.json"); }

QString SecureStore::filePath() { return Platform::folders().appDataDir() + QLatin1Char('/') + fileName(); }

DataProtector &SecureStore::currentProtector() { return Platform::dataProtector(); }

QCoro::Task<std::optional<QString>> SecureStore::read(QString key) {
    return transact<std::optional<QString>>([key](SecureEntries &entries) { return entries.get(key); });
}

QCoro::Task<bool> SecureStore::renewIfKeyDamaged() {
    return StoreThread::run<bool>([path = filePath(), protector = &currentProtector()] {
        // When the protector's key was sound, nothing is touched and false comes back. If
        // keepAside throws, the error reaches the awaiting caller as AppError.
        if (!protector->replaceDamagedKey())
            return false;
        SecureEntries::keepAside(path, QStringLiteral("The secure store was sealed with a damaged key"));
        return true;
    });
}

QCoro::Task<> SecureStore::write(QString key, QString value) {
    std::function<bool(SecureEntries &)> edit = [key, value](SecureEntries &entries) {
        entries.set(key, value);
        return true;
    };
    auto task = transact<bool>(std::move(edit));
    co_await std::move(task);
}

QCoro::Task<> SecureStore::remove(QString key) {
    std::function<bool(SecureEntries &)> edit = [key](SecureEntries &entries) {
        entries.remove(key);
        return true;
    };
    auto task = transact<bool>(std::move(edit));
    co_await std::move(task);
}
