// Prints the arguments it received as the system parser reads its command line
// (CommandLineToArgvW), one a line, each UTF-16 unit as four hex digits.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

int main() {
    int count = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv)
        return 2;
    for (int i = 1; i < count; ++i) {
        for (const wchar_t *c = argv[i]; *c; ++c)
            std::printf("%04x", static_cast<unsigned>(*c));
        std::printf("\n");
    }
    LocalFree(argv);
    return 0;
}
