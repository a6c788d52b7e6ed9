// Runs on Windows (or under wine): the per-user protection round-trips and hides the text.
#include "platform/windows/dpapi.h"

#include <cstdio>
#include <string>

namespace {
int failures = 0;

void check(bool ok, const char *what) {
    std::printf("%s %s\n", ok ? "PASS" : "FAIL", what);
    if (!ok)
        ++failures;
}
} // namespace

int main() {
    const std::string secret = "halvo-secret-token-0123456789";
    std::string sealed, opened, error;

    // protect and unprotect report success by their return value and put a message in error on
    // failure.
    check(dpapi::protect(secret, sealed, error), "protect succeeds");
    // The sealed bytes must be non-empty and must not contain the plaintext anywhere as a
    // substring.
    check(!sealed.empty() && sealed.find(secret) == std::string::npos, "sealed bytes do not contain the text");
    check(dpapi::unprotect(sealed, opened, error) && opened == secret, "unprotect gives the text back");

    // The length is given explicitly, so the leading zero byte does not end the string.
    const std::string binary("\0\x01\xff zero and high bytes", 24);
    std::string binarySealed, binaryOpened;
    check(dpapi::protect(binary, binarySealed, error) && dpapi::unprotect(binarySealed, binaryOpened, error) &&
              binaryOpened == binary,
          "binary data round-trips");

    std::string empty;
    check(dpapi::protect(std::string(), sealed, error) && dpapi::unprotect(sealed, empty, error) && empty.empty(),
          "empty text round-trips");

    std::string ignored;
    // Cleared first, so a non-empty error afterwards proves unprotect itself wrote it.
    error.clear();
    check(!dpapi::unprotect("not a protected blob", ignored, error) && !error.empty(),
          "data that was never protected is refused with an error");

    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
