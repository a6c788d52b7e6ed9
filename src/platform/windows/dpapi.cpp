/*
 * Wraps CryptProtectData and CryptUnprotectData for std::string bytes, copying each result out of
 * the buffer the API allocated.
 */
#include "dpapi.h"

#include <windows.h>
#include <dpapi.h>

namespace {

std::string failure(const char *call) {
    return std::string(call) + " failed with error " + std::to_string(GetLastError());
}

DATA_BLOB blobOf(const std::string &bytes) {
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(bytes.size());
    // The blob points at the string's own bytes without a copy; DATA_BLOB holds a non-const
    // pointer, hence the const_cast.
    blob.pbData = reinterpret_cast<BYTE *>(const_cast<char *>(bytes.data()));
    return blob;
}

// Takes the bytes out of a blob the API allocated and frees it.
std::string takeBytes(DATA_BLOB &blob) {
    std::string bytes(reinterpret_cast<const char *>(blob.pbData), blob.cbData);
    // The buffer is zeroed before it is freed, so no plain text is left in freed memory.
    SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
    return bytes;
}

} // namespace

namespace dpapi {

bool protect(const std::string &plain, std::string &sealed, std::string &error) {
    DATA_BLOB in = blobOf(plain);
    DATA_BLOB out{};
    // CRYPTPROTECT_UI_FORBIDDEN makes the call fail rather than show a prompt.
    if (!CryptProtectData(&in, L"HalvoVPN", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        error = failure("CryptProtectData");
        return false;
    }
    sealed = takeBytes(out);
    return true;
}

bool unprotect(const std::string &sealed, std::string &plain, std::string &error) {
    DATA_BLOB in = blobOf(sealed);
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        error = failure("CryptUnprotectData");
        return false;
    }
    plain = takeBytes(out);
    return true;
}

} // namespace dpapi
