#include "jobobject.h"

#include <windows.h>

namespace {
// One job for the client's lifetime. Its handle is never closed by hand: the system closes
// it when the client's process ends, and KILL_ON_JOB_CLOSE then ends the processes in it.
HANDLE clientJob() {
    static HANDLE job = [] {
        HANDLE handle = CreateJobObjectW(nullptr, nullptr);
        if (!handle)
            return HANDLE(nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(handle, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
            CloseHandle(handle);
            return HANDLE(nullptr);
        }
        return handle;
    }();
    return job;
}
} // namespace

namespace JobObject {

bool killWithClient(unsigned long processId) {
    HANDLE job = clientJob();
    if (!job)
        return false;
    HANDLE process = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, processId);
    if (!process)
        return false;
    const bool assigned = AssignProcessToJobObject(job, process) != 0;
    CloseHandle(process);
    return assigned;
}

} // namespace JobObject
