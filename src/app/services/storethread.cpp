#include "storethread.h"

#include <QThreadPool>

namespace {
// One worker, kept alive; jobs queue in order. Destroyed at exit after the queued jobs ran,
// so pending writes still reach the disk.
struct SerialPool : QThreadPool {
    SerialPool() {
        setMaxThreadCount(1);
        setExpiryTimeout(-1);
    }
};

SerialPool &pool() {
    static SerialPool pool;
    return pool;
}
} // namespace

namespace StoreThread {

void post(std::function<void()> job) { pool().start(std::move(job)); }

QString failureMessage(const std::exception &error) {
    if (auto *appError = dynamic_cast<const AppError *>(&error))
        return appError->message();
    return QString::fromUtf8(error.what());
}

} // namespace StoreThread
