#pragma once

#include <QList>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <sys/resource.h>

// Wall time of one call, in milliseconds.
template <class Work> double millisecondsOf(Work &&work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The CPU time of this process (every thread: a window may draw on a thread of its own) and
// of the calling thread so far, in milliseconds.
inline double cpuMsOf(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}
inline double processCpuMs() { return cpuMsOf(RUSAGE_SELF); }
inline double threadCpuMs() { return cpuMsOf(RUSAGE_THREAD); }
// The calling thread's CPU time to the nanosecond, for work shorter than the scheduler's tick
// that the counts above go by.
inline double preciseThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The median of samples (none: 0).
inline double medianOf(QList<double> samples) {
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const qsizetype middle = samples.size() / 2;
    return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}
