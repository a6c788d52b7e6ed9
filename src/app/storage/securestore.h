#pragma once

#include "secureentries.h"
#include "storethread.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// The encrypted key-value store for credentials: one file under the app data folder whose
// every value goes through Platform::dataProtector(). Every operation reads and writes the
// file on the store thread as one step, so operations never interleave halfway, whichever
// object issues them. Failures throw AppError.
class SecureStore {
public:
    static QString fileName();

    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<> write(QString key, QString value);
    QCoro::Task<> remove(QString key);

    // Replaces a damaged key of the data protector and, with it, the store sealed with that
    // key: the store file is kept aside as "<name>.corrupt" and the store starts empty. True
    // when that happened. Throws AppError when the old files cannot be moved aside.
    QCoro::Task<bool> renewIfKeyDamaged();

    // Runs edit over the decrypted store as one step on the store thread: no other
    // operation comes between its reads and writes. edit runs on that thread, so it uses
    // only what it was given.
    template <class R> QCoro::Task<R> transact(std::function<R(SecureEntries &)> edit) {
        return StoreThread::run<R>(job(std::move(edit)));
    }

private:
    template <class R> static std::function<R()> job(std::function<R(SecureEntries &)> edit) {
        return [path = filePath(), protector = &currentProtector(), edit = std::move(edit)] {
            SecureEntries entries = SecureEntries::load(path, *protector);
            R result = edit(entries);
            if (entries.changed())
                entries.save();
            return result;
        };
    }
    static QString filePath();
    static DataProtector &currentProtector();
};
