#pragma once

// Per-user encryption with the Windows Data Protection API. Plain C++ with no Qt, so it also
// builds alone with the mingw-w64 cross compiler for its own test.

#include <string>

namespace dpapi {

// Bytes in, bytes out; on failure the result is false and error names the failing call and
// the Windows error code.
bool protect(const std::string &plain, std::string &sealed, std::string &error);
bool unprotect(const std::string &sealed, std::string &plain, std::string &error);

} // namespace dpapi
