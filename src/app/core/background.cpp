#include "background.h"

#include <QCoreApplication>
#include <QThread>
#include <coroutine>
#include <exception>

namespace {
struct WorkerAwaiter {
    std::function<void()> work;
    std::exception_ptr failure;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        QThread *thread = QThread::create([this] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        // Delivered on the caller's thread, after the worker has ended.
        QObject::connect(thread, &QThread::finished, QCoreApplication::instance(), [thread, handle] {
            thread->wait();
            thread->deleteLater();
            handle.resume();
        }, Qt::QueuedConnection);
        thread->start();
    }
    void await_resume() {
        if (failure)
            std::rethrow_exception(failure);
    }
};
} // namespace

QCoro::Task<> runInBackground(std::function<void()> work) {
    // A named awaiter: GCC 12 destroys some temporaries of a co_await expression twice.
    WorkerAwaiter awaiter{std::move(work), nullptr};
    co_await awaiter;
}
