#pragma once

#include <QCoro/QCoroTask>
#include <functional>

// Runs blocking work (reading, hashing and writing large files) on a worker thread and
// resumes the caller on its own thread once the work is done; its exception is raised
// there. The work must not touch objects of other threads, the Logger included.
QCoro::Task<> runInBackground(std::function<void()> work);
