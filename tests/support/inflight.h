#pragma once

#include "app/backend/httpclient.h"
#include "app/storage/storethread.h"
#include "platform/qprocesscommandrunner.h"

// Nothing whose real duration must not count as virtual time: no child process of the real
// runner, no request on the wire, no job of the store thread. The helpers that drive the
// manual clock advance it only while this holds, so a loaded machine never fires a limit.
inline bool nothingInFlight() {
    return QProcessCommandRunner::commandsInFlight() == 0 && HttpClient::requestsInFlight() == 0 &&
           StoreThread::jobsInFlight() == 0;
}
