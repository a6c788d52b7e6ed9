#pragma once

// Win32 only, free of Qt. Puts a process into one job object of the client that is closed,
// and so ends every process in it, when the client's process ends for any reason.
namespace JobObject {
// False when the job cannot be made or the process cannot be assigned to it.
bool killWithClient(unsigned long processId);
}
