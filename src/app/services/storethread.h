#pragma once

#include "app/core/apperror.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <functional>
#include <memory>
#include <optional>

// The stores' disk and encryption work runs on one background thread, one job at a time in
// the order the jobs were handed in, so the UI thread never waits for the disk and two jobs
// on the same file never overlap. Jobs get copies of what they need and touch nothing of the
// UI thread; a job's failure (any std::exception) reaches the awaiting caller as AppError.
namespace StoreThread {

void post(std::function<void()> job);
QString failureMessage(const std::exception &error);

template <class R> QCoro::Task<R> run(std::function<R()> job) {
    struct Outcome {
        std::optional<R> value;
        QString error;
    };
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    post([promise, job = std::move(job)] {
        Outcome outcome;
        try {
            outcome.value.emplace(job());
        } catch (const std::exception &error) {
            outcome.error = failureMessage(error);
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    Outcome outcome = co_await future;
    if (!outcome.value)
        throw AppError(outcome.error);
    co_return std::move(*outcome.value);
}

} // namespace StoreThread
