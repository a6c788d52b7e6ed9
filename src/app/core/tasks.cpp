#include "tasks.h"

#include "apperror.h"
#include "logger.h"

namespace {
QCoro::Task<> guarded(QCoro::Task<> task, QString label) {
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ %1 failed: %2").arg(label, errorText(error)));
    } catch (...) {
        logLine(QStringLiteral("❌ %1 failed: unknown error").arg(label));
    }
}

QCoro::Task<> guardedThen(QCoro::Task<> task, QString label, QPointer<QObject> context, std::function<void()> done) {
    QCoro::Task<> running = guarded(std::move(task), label);
    co_await std::move(running);
    if (context)
        done();
}
} // namespace

void spawn(QCoro::Task<> task, const QString &label) { guarded(std::move(task), label); }

void spawn(QCoro::Task<> task, const QString &label, QObject *context, std::function<void()> done) {
    guardedThen(std::move(task), label, QPointer<QObject>(context), std::move(done));
}
