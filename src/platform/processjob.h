#pragma once

#include <QtGlobal>

// Ties a child process's life to the client's: on Windows the child joins a job object
// that ends it when the client ends, even by a crash. Elsewhere there is nothing to do.
namespace ProcessJob {
bool endWithClient(qint64 processId);
}
