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
} // namespace

void spawn(QCoro::Task<> task, const QString &label) { guarded(std::move(task), label); }
