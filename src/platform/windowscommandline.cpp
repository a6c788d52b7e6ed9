/*
 * Builds and parses Windows command lines. compose() joins a tool's arguments into one line. For
 * PowerShell, a -Command script becomes -EncodedCommand with base64 of its UTF-16LE bytes. netsh
 * key="value" arguments keep their own quotes. Every other argument goes through quote(). A line
 * break, a NUL, or a netsh quote outside that form stops compose() with an error and ok false.
 * split() reads such a line back into its arguments.
 */
#include "windowscommandline.h"

#include <algorithm>
#include <cwctype>

namespace windowscommandline {

namespace {

bool equalsIgnoringCase(const std::wstring &a, const std::wstring &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(x) == std::towlower(y);
           });
}

std::wstring toolName(const std::wstring &tool) {
    // Example: C:\Windows\System32\NETSH.EXE gives NETSH. The size check keeps a name that is only
    // .exe whole.
    std::wstring name = tool.substr(tool.find_last_of(L"\\/") == std::wstring::npos ? 0 : tool.find_last_of(L"\\/") + 1);
    if (name.size() > 4 && equalsIgnoringCase(name.substr(name.size() - 4), L".exe"))
        name.resize(name.size() - 4);
    return name;
}

bool holdsLineBreakOrNul(const std::wstring &argument) {
    // The explicit length 3 makes the NUL part of the set instead of ending the literal.
    return argument.find_first_of(std::wstring(L"\r\n\0", 3)) != std::wstring::npos;
}

// netsh's key="value": written as it stands, trailing backslashes of the value doubled so
// that they do not escape the closing quote.
bool netshQuotedValue(const std::wstring &argument, std::wstring &written) {
    const size_t eq = argument.find(L'=');
    if (eq == std::wstring::npos || eq == 0 || argument.size() < eq + 3 || argument[eq + 1] != L'"' ||
        argument.back() != L'"')
        return false;
    const std::wstring value = argument.substr(eq + 2, argument.size() - eq - 3);
    if (value.find(L'"') != std::wstring::npos || argument.substr(0, eq).find(L'"') != std::wstring::npos)
        return false;
    size_t trailing = 0;
    while (trailing < value.size() && value[value.size() - 1 - trailing] == L'\\')
        ++trailing;
    written = argument.substr(0, eq + 2) + value + std::wstring(trailing, L'\\') + L'"';
    return true;
}

void appendUtf16(std::vector<unsigned char> &bytes, unsigned unit) {
    bytes.push_back(static_cast<unsigned char>(unit & 0xff));
    bytes.push_back(static_cast<unsigned char>((unit >> 8) & 0xff));
}

} // namespace

std::wstring quote(const std::wstring &argument) {
    // Backslashes matter only before a quote, so an argument with no blank, tab, vertical tab or
    // quote passes unchanged. An empty argument becomes "" so it is not lost.
    if (!argument.empty() && argument.find_first_of(L" \t\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            quoted.append(backslashes * 2 + 1, L'\\');
        else
            quoted.append(backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring encodedCommand(const std::wstring &script) {
    std::vector<unsigned char> bytes;
    for (wchar_t c : script) {
        const unsigned long point = static_cast<unsigned long>(c);
        // Example: U+1F600 gives a rest of 0xF600 and the pair 0xD83D, 0xDE00.
        if (point > 0xffff) { // a wide character of 32 bits: written as its surrogate pair
            const unsigned long rest = point - 0x10000;
            appendUtf16(bytes, 0xd800 + (rest >> 10));
            appendUtf16(bytes, 0xdc00 + (rest & 0x3ff));
        } else {
            appendUtf16(bytes, point);
        }
    }
    static const wchar_t alphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::wstring encoded;
    // Base64 takes three bytes at a time, and a short final group is padded with =. Example: the
    // script A gives the bytes 41 00 and encodes to QQA=.
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const unsigned long chunk = (static_cast<unsigned long>(bytes[i]) << 16) |
                                    (i + 1 < bytes.size() ? static_cast<unsigned long>(bytes[i + 1]) << 8 : 0) |
                                    (i + 2 < bytes.size() ? static_cast<unsigned long>(bytes[i + 2]) : 0);
        encoded += alphabet[(chunk >> 18) & 0x3f];
        encoded += alphabet[(chunk >> 12) & 0x3f];
        encoded += i + 1 < bytes.size() ? alphabet[(chunk >> 6) & 0x3f] : L'=';
        encoded += i + 2 < bytes.size() ? alphabet[chunk & 0x3f] : L'=';
    }
    return encoded;
}

Composed compose(const std::wstring &tool, const std::vector<std::wstring> &arguments) {
    const std::wstring name = toolName(tool);
    const bool powershell = equalsIgnoringCase(name, L"powershell");
    const bool netsh = equalsIgnoringCase(name, L"netsh");
    Composed composed;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring &argument = arguments[i];
        std::wstring written;
        // This check comes before the line-break rule, so a multi-line script is allowed because
        // it travels encoded. Example: -NoProfile -Command script passes, since at i = 1, i + 2
        // equals the size of 3.
        if (powershell && equalsIgnoringCase(argument, L"-Command")) {
            if (i + 2 != arguments.size()) {
                composed.error = L"powershell -Command must be followed by exactly one script";
                return composed;
            }
            // The ++i consumes the script so that it is not written a second time.
            written = L"-EncodedCommand " + encodedCommand(arguments[++i]);
        } else if (holdsLineBreakOrNul(argument)) {
            composed.error = L"an argument holds a line break or a NUL: " + name;
            return composed;
        } else if (netsh && argument.find(L'"') != std::wstring::npos) {
            if (!netshQuotedValue(argument, written)) {
                composed.error = L"a netsh argument holds a double quote: " + argument;
                return composed;
            }
        } else {
            written = quote(argument);
        }
        if (!composed.arguments.empty())
            composed.arguments += L' ';
        composed.arguments += written;
    }
    composed.ok = true;
    return composed;
}

std::vector<std::wstring> split(const std::wstring &line) {
    std::vector<std::wstring> arguments;
    size_t i = 0;
    const size_t size = line.size();
    while (true) {
        while (i < size && (line[i] == L' ' || line[i] == L'\t'))
            ++i;
        if (i >= size)
            break;
        std::wstring argument;
        bool quoted = false;
        // An argument runs until an unquoted blank or tab, or until the end of the line.
        while (i < size && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
            if (line[i] == L'\\') {
                size_t backslashes = 0;
                while (i < size && line[i] == L'\\') {
                    ++backslashes;
                    ++i;
                }
                // Example: three backslashes and then "x give one backslash, a literal quote and
                // x; two backslashes give one backslash, and the quote then toggles quoting.
                if (i < size && line[i] == L'"') {
                    argument.append(backslashes / 2, L'\\');
                    if (backslashes % 2 == 1) {
                        argument += L'"';
                        ++i;
                    }
                } else {
                    argument.append(backslashes, L'\\');
                }
            } else if (line[i] == L'"') {
                // Inside quotes, "" is one literal quote.
                if (quoted && i + 1 < size && line[i + 1] == L'"') {
                    argument += L'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                argument += line[i++];
            }
        }
        // An argument made only of quotes, such as "", is kept as an empty string.
        arguments.push_back(argument);
    }
    return arguments;
}

} // namespace windowscommandline
