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

// Jobs not yet seen through: a posted job until it has run, a run() job until its caller has
// resumed with the result. Tests let virtual time run only while it is 0.
int jobsInFlight();

// Counts one job in flight for as long as it lives.
class JobInFlight {
public:
    JobInFlight();
    ~JobInFlight();
    JobInFlight(const JobInFlight &) = delete;
    JobInFlight &operator=(const JobInFlight &) = delete;
};

template <class R> QCoro::Task<R> run(std::function<R()> job) {
    struct Outcome {
        std::optional<R> value;
        QString error;
    };
    const JobInFlight inFlight;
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
