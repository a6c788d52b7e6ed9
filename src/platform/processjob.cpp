/*
 * Joins a process to the client's Windows job so it ends with the client; elsewhere it simply
 * reports success.
 */
#include "processjob.h"

#ifdef Q_OS_WIN
#include "windows/jobobject.h"
#endif

namespace ProcessJob {

bool endWithClient(qint64 processId) {
#ifdef Q_OS_WIN
    return JobObject::killWithClient(static_cast<unsigned long>(processId));
#else
    Q_UNUSED(processId);
    return true;
#endif
}

} // namespace ProcessJob
