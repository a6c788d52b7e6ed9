#pragma once

#include <string>

namespace systemfolder {

// The Windows system folder (C:\Windows\System32) as the system itself gives it
// (GetSystemDirectoryW), never from the environment. Empty when it cannot be read.
std::wstring path();

} // namespace systemfolder
