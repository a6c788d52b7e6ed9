/*
 * Asks for the needed buffer size first, then fills the buffer; if the length changed between the
 * two calls, the result is empty.
 */
#include "systemfolder.h"

#include <windows.h>

namespace systemfolder {

std::wstring path() {
    const UINT needed = GetSystemDirectoryW(nullptr, 0);
    if (needed == 0)
        return {};
    std::wstring folder(needed, L'\0');
    const UINT written = GetSystemDirectoryW(folder.data(), needed);
    if (written == 0 || written >= needed)
        return {};
    folder.resize(written);
    return folder;
}

} // namespace systemfolder
