#pragma once

#include <string>
#include <vector>

// The command lines of the Windows tools, composed from the client's argument lists so that
// each program receives exactly the argv the client means (as the system's own parser,
// CommandLineToArgvW, reads it). Qt-free: it is built for Windows and tested under wine.
//
// - powershell: "-Command" and its one script become "-EncodedCommand" and the script's
//   UTF-16LE Base64, so no quoting layer can change a script;
// - netsh: an argument key="value" is written as it stands (netsh is given name="Wi-Fi" as
//   one typed it, and receives name=Wi-Fi); any other double quote is refused, so a value
//   cannot close its quotes and add parameters of its own;
// - every other argument is quoted by the rules the system parser undoes (wrapped whole when
//   it holds a blank, a quote escaped).
// Arguments holding a NUL, a carriage return or a line feed are refused (a script excepted).
namespace windowscommandline {

struct Composed {
    bool ok = false;
    std::wstring arguments; // the command line after the program name
    std::wstring error;     // why it was refused
};

Composed compose(const std::wstring &tool, const std::vector<std::wstring> &arguments);

// One argument quoted so that the system parser gives it back unchanged.
std::wstring quote(const std::wstring &argument);

// The arguments as the system parser reads them from a command line after the program name.
std::vector<std::wstring> split(const std::wstring &arguments);

// Base64 of the script's UTF-16LE bytes, as PowerShell's -EncodedCommand takes it.
std::wstring encodedCommand(const std::wstring &script);

} // namespace windowscommandline
