#include "storethread.h"

#include <QThreadPool>
#include <atomic>

namespace {
// One worker, kept alive; jobs queue in order. Destroyed at exit after the queued jobs ran,
// so pending writes still reach the disk.
struct SerialPool : QThreadPool {
    SerialPool() {
        setMaxThreadCount(1);
        setExpiryTimeout(-1);
    }
};

std::atomic<int> g_jobsInFlight{0};

SerialPool &pool() {
    static SerialPool pool;
    return pool;
}
} // namespace

namespace StoreThread {

JobInFlight::JobInFlight() { ++g_jobsInFlight; }
JobInFlight::~JobInFlight() { --g_jobsInFlight; }

int jobsInFlight() { return g_jobsInFlight; }

void post(std::function<void()> job) {
    auto counted = std::make_shared<JobInFlight>();
    pool().start([counted = std::move(counted), job = std::move(job)]() mutable {
        job();
        counted.reset();
    });
}

QString failureMessage(const std::exception &error) {
    if (auto *appError = dynamic_cast<const AppError *>(&error))
        return appError->message();
    return QString::fromUtf8(error.what());
}

} // namespace StoreThread
