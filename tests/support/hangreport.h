#pragma once

#include "support/hanglimit.h"
#include "support/inflight.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What a wait of the drive helpers saw when it reached the hang limit with work still in
// flight: the first such wait since the last clear(), with the work named, so that a test
// can fail at once with a sentence instead of losing the hang limit again at every later
// wait (and its function's watchdog with them).
namespace HangReport {

// Names what is in flight beyond the counts ("`route print` for 61 s") and what the test
// waits on; set by whoever can.
inline std::function<QStringList()> &namer() {
    static std::function<QStringList()> name;
    return name;
}

inline std::optional<QString> &first() {
    static std::optional<QString> stuck;
    return stuck;
}

// What is in flight now, as a sentence.
inline QString inFlightNow() {
    QStringList parts = namer() ? namer()() : QStringList();
    if (parts.isEmpty() && QProcessCommandRunner::commandsInFlight() > 0)
        parts << QStringLiteral("%1 command(s) of the tools").arg(QProcessCommandRunner::commandsInFlight());
    if (HttpClient::requestsInFlight() > 0)
        parts << QStringLiteral("%1 backend request(s)").arg(HttpClient::requestsInFlight());
    if (StoreThread::jobsInFlight() > 0)
        parts << QStringLiteral("%1 job(s) of the store thread").arg(StoreThread::jobsInFlight());
    return parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QStringLiteral(", "));
}

// While a Watch lives, the first wait that gives up with work in flight is kept, and the
// waits after it return at once: the test reads what was stuck and fails quickly. So does
// the whole watched span once it has run for its limit, whatever its waits took each, well
// before the test function's own watchdog ends the program.
class Watch {
public:
    explicit Watch(int limitMs) {
        first().reset();
        limit() = limitMs;
        since().start();
    }
    ~Watch() {
        first().reset();
        since().invalidate();
    }
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

    // The sentence of the first wait that gave up, if one did.
    std::optional<QString> stuck() const { return first(); }

    static bool watching() { return since().isValid(); }
    static QElapsedTimer &since() {
        static QElapsedTimer timer;
        return timer;
    }
    static int &limit() {
        static int ms = 0;
        return ms;
    }
};

// A wait gave up with work in flight.
inline void noteStuck(const char *wait, int afterMs = kHangLimitMs) {
    if (Watch::watching() && !first())
        first() = QStringLiteral("%1 gave up after %2 s with in flight: %3")
                      .arg(QLatin1String(wait)).arg(afterMs / 1000).arg(inFlightNow());
}

// A wait under a Watch gave up, or the watched span ran out: the waits after it return at once.
inline bool stuck() {
    if (Watch::watching() && Watch::since().elapsed() >= Watch::limit())
        noteStuck("the watched span", Watch::limit());
    return first().has_value();
}

} // namespace HangReport
