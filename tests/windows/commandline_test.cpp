// Runs on Windows (or under wine): every command line the client runs, composed by
// windowscommandline, reaches a probe program as exactly the argv the client meant, as the
// system parser reads it; the refused ones are refused. Prints the table.
#include "platform/windows/systemfolder.h"
#include "platform/windowscommandline.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
// Counts every failed check across the run; main turns any nonzero count into exit code 1.
int failures = 0;
using Args = std::vector<std::wstring>;

// Prints one PASS or FAIL line per check, so a run shows each expectation even when earlier ones
// fail.
void check(bool ok, const std::string &what) {
    std::printf("%s %s\n", ok ? "PASS" : "FAIL", what.c_str());
    if (!ok)
        ++failures;
}

// Calls the converter twice: first with no buffer to learn the UTF-8 byte count, then to fill a
// string of that size. Empty text returns early because a zero input length is rejected by the
// call.
std::string utf8(const std::wstring &text) {
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// Wraps each argument in brackets so empty arguments and edges with spaces stay visible, e.g. {L"a
// b", L""} prints "[a b][]". Line breaks become the two characters backslash and n, so each row
// prints on one line.
std::string shown(const Args &args) {
    std::string out;
    for (const std::wstring &arg : args) {
        std::string text = utf8(arg);
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
            text.replace(at, 1, "\\n");
        out += "[" + text + "]";
    }
    return out;
}

std::wstring probePath() {
    wchar_t self[MAX_PATH];
    const DWORD size = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, size);
    // Keeps everything up to and including the last slash or backslash and appends the probe's
    // name. If there is no separator, npos + 1 wraps to 0 and only the bare name remains.
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"argv_probe.exe";
}

// Starts the probe with the composed arguments and reads back the argv it received.
bool received(const std::wstring &arguments, Args &argv) {
    // The pipe is created inheritable so its write end can become the child's stdout and stderr.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return false;
    // Only the write end should reach the child; the parent keeps the read end for itself.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    const std::wstring program = probePath();
    // The program path is quoted and put first, so the composed arguments start after one space
    // exactly as the client would pass them. CreateProcessW may write into the command-line
    // buffer, so it gets a mutable copy.
    std::wstring line = L"\"" + program + L"\" " + arguments;
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process);
    // The parent closes its copy of the write end right away. Otherwise a writer would stay open,
    // and ReadFile would never report end of stream after the child exits.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return false;
    }
    std::string output;
    char buffer[4096];
    DWORD read = 0;
    // Reads until the pipe breaks or returns zero bytes, which happens once the child's handle is
    // closed.
    while (ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        output.append(buffer, read);
    // Waits up to ten seconds for the child to exit. The result is not checked, so a timeout still
    // goes on to parse whatever output arrived.
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(readEnd);
    argv.clear();
    size_t at = 0;
    // The probe writes one line per argument, each UTF-16 unit as four hex digits. For example
    // "00410042" becomes L"AB", and an empty line becomes an empty argument. A final newline adds
    // no extra argument, because the loop stops once at reaches the end.
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        std::string hex = output.substr(at, end - at);
        // Drops a carriage return in case the output has CRLF line ends. Any tail shorter than
        // four digits is ignored by the loop below.
        if (!hex.empty() && hex.back() == '\r')
            hex.pop_back();
        std::wstring arg;
        for (size_t i = 0; i + 4 <= hex.size(); i += 4)
            arg += static_cast<wchar_t>(std::stoul(hex.substr(i, 4), nullptr, 16));
        argv.push_back(arg);
        at = end + 1;
    }
    return true;
}

// One case per row: the tool and the arguments handed to compose, the argv the probe must receive,
// and whether compose must refuse the row instead.
struct Row {
    std::wstring tool;
    Args given;
    Args meant; // empty with refused
    bool refused = false;
};

// Both scripts contain quotes, a line break and, in the second, a doubled single quote. So they
// can only pass as one argument through the encoded form expected in the table.
const std::wstring kScript = L"$key = 'HKCU:\\Software\\HalvoVPN'\nWrite-Output \"{0}={1}\" -f $a, $b; exit 0";
const std::wstring kWatchdog = L"$PidToWatch = 4321\n$StatePath = 'C:/Users/o''neil/Documents/halvovpn_killswitch.json'";
const std::wstring kSingBox = L"C:\\Program Files\\HalvoVPN\\sing-box.exe";
const std::wstring kClient = L"C:\\Program Files\\HalvoVPN\\HalvoVPN.exe";

std::vector<Row> table() {
    const std::wstring rule = L"name=HalvoVPN_Allow_SingBox_ServerIP_TCP_LAN";
    // Quotes placed by the caller, as in name="Wi-Fi", are expected to disappear in the received
    // argv. Quotes around the whole reg value survive as part of it. A trailing backslash and an
    // empty argument must arrive unchanged.
    return {
        {L"net", {L"session"}, {L"session"}},
        {L"netsh", {L"interface", L"ip", L"set", L"dns", L"name=\"Wi-Fi\"", L"source=static", L"addr=1.1.1.1"},
         {L"interface", L"ip", L"set", L"dns", L"name=Wi-Fi", L"source=static", L"addr=1.1.1.1"}},
        {L"netsh", {L"interface", L"ip", L"set", L"dns", L"name=\"Ethernet\"", L"source=dhcp"},
         {L"interface", L"ip", L"set", L"dns", L"name=Ethernet", L"source=dhcp"}},
        {L"netsh", {L"interface", L"ip", L"add", L"dns", L"name=\"Wi-Fi\"", L"addr=149.112.112.112", L"index=2"},
         {L"interface", L"ip", L"add", L"dns", L"name=Wi-Fi", L"addr=149.112.112.112", L"index=2"}},
        {L"netsh", {L"interface", L"ip", L"set", L"dns", L"name=\"Local Area Connection 2\"", L"source=dhcp"},
         {L"interface", L"ip", L"set", L"dns", L"name=Local Area Connection 2", L"source=dhcp"}},
        {L"netsh",
         {L"advfirewall", L"firewall", L"add", L"rule", rule, L"dir=out", L"action=allow", L"protocol=tcp",
          L"remoteip=203.0.113.10", L"remoteport=8443", L"program=\"" + kSingBox + L"\"", L"interfacetype=lan"},
         {L"advfirewall", L"firewall", L"add", L"rule", rule, L"dir=out", L"action=allow", L"protocol=tcp",
          L"remoteip=203.0.113.10", L"remoteport=8443", L"program=" + kSingBox, L"interfacetype=lan"}},
        {L"netsh",
         {L"advfirewall", L"firewall", L"add", L"rule", L"name=HalvoVPN_Allow_App_Backend_HTTPS", L"dir=out",
          L"action=allow", L"protocol=tcp", L"remoteport=443", L"program=\"" + kClient + L"\""},
         {L"advfirewall", L"firewall", L"add", L"rule", L"name=HalvoVPN_Allow_App_Backend_HTTPS", L"dir=out",
          L"action=allow", L"protocol=tcp", L"remoteport=443", L"program=" + kClient}},
        {L"netsh", {L"advfirewall", L"firewall", L"delete", L"rule", L"name=HalvoVPN_KillSwitch_Block"},
         {L"advfirewall", L"firewall", L"delete", L"rule", L"name=HalvoVPN_KillSwitch_Block"}},
        {L"netsh", {L"advfirewall", L"firewall", L"add", L"rule", L"program=\"C:\\tools\\\""},
         {L"advfirewall", L"firewall", L"add", L"rule", L"program=C:\\tools\\"}},
        {L"route", {L"print", L"0.0.0.0"}, {L"print", L"0.0.0.0"}},
        {L"route", {L"add", L"203.0.113.10", L"mask", L"255.255.255.255", L"192.168.1.1"},
         {L"add", L"203.0.113.10", L"mask", L"255.255.255.255", L"192.168.1.1"}},
        {L"route", {L"add", L"0.0.0.0", L"mask", L"128.0.0.0", L"172.19.0.1"},
         {L"add", L"0.0.0.0", L"mask", L"128.0.0.0", L"172.19.0.1"}},
        {L"route", {L"delete", L"128.0.0.0", L"mask", L"128.0.0.0"}, {L"delete", L"128.0.0.0", L"mask", L"128.0.0.0"}},
        {L"route", {L"delete", L"203.0.113.10"}, {L"delete", L"203.0.113.10"}},
        {L"taskkill", {L"/f", L"/im", L"sing-box.exe"}, {L"/f", L"/im", L"sing-box.exe"}},
        {L"powershell", {L"-NoProfile", L"-Command", kScript},
         {L"-NoProfile", L"-EncodedCommand", windowscommandline::encodedCommand(kScript)}},
        {L"powershell",
         {L"-NoProfile", L"-WindowStyle", L"Hidden", L"-ExecutionPolicy", L"Bypass", L"-Command", kWatchdog},
         {L"-NoProfile", L"-WindowStyle", L"Hidden", L"-ExecutionPolicy", L"Bypass", L"-EncodedCommand",
          windowscommandline::encodedCommand(kWatchdog)}},
        {L"reg",
         {L"add", L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"/v", L"HalvoVPN", L"/t", L"REG_SZ",
          L"/d", L"\"" + kClient + L"\"", L"/f"},
         {L"add", L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"/v", L"HalvoVPN", L"/t", L"REG_SZ",
          L"/d", L"\"" + kClient + L"\"", L"/f"}},
        {kSingBox, {L"run", L"-c", L"C:\\Users\\A B\\AppData\\Local\\Temp\\halvovpn_tun_1.json"},
         {L"run", L"-c", L"C:\\Users\\A B\\AppData\\Local\\Temp\\halvovpn_tun_1.json"}},
        {L"reg", {L"query", L"C:\\dir with blank\\", L""}, {L"query", L"C:\\dir with blank\\", L""}},
        // Refused: a value that would close its quotes, a stray quote, a line break, two scripts.
        {L"netsh", {L"interface", L"ip", L"set", L"dns", L"name=\"Wi\"Fi\"", L"source=dhcp"}, {}, true},
        {L"netsh", {L"interface", L"ip", L"set", L"dns", L"name=Wi\" addr=9.9.9.9", L"source=dhcp"}, {}, true},
        {L"route", {L"delete", L"203.0.113.10\r\n"}, {}, true},
        {L"powershell", {L"-NoProfile", L"-Command", L"one", L"two"}, {}, true},
    };
}
} // namespace

int main() {
    // Worked sample: "Wr" becomes the UTF-16LE bytes 57 00 72 00, whose first three bytes give the
    // Base64 characters "VwBy", matching the start of the expected string.
    check(windowscommandline::encodedCommand(L"Write-Output 'ok'") == L"VwByAGkAdABlAC0ATwB1AHQAcAB1AHQAIAAnAG8AawAnAA==",
          "a script is encoded as the Base64 of its UTF-16LE bytes");
    for (const Row &row : table()) {
        const windowscommandline::Composed composed = windowscommandline::compose(row.tool, row.given);
        const std::string name = utf8(row.tool) + " " + shown(row.given);
        // Refused rows only check that compose fails and print its error; nothing is started for
        // them.
        if (row.refused) {
            check(!composed.ok, "refused: " + name + " (" + utf8(composed.error) + ")");
            continue;
        }
        Args argv;
        // The probe is only started when compose succeeded, and a failed start counts as a failure
        // of the following check.
        const bool ran = composed.ok && received(composed.arguments, argv);
        std::printf("     %s\n       line: %s\n       argv: %s\n", utf8(row.tool).c_str(), utf8(composed.arguments).c_str(),
                    shown(argv).c_str());
        check(ran && argv == row.meant, "arrives as meant: " + name);
        // Compares the library's own splitter with the argv the system really produced, not with
        // meant. This way the splitter is checked independently of whether the composition was
        // right.
        check(windowscommandline::split(composed.arguments) == argv, "read back the same way: " + name);
    }
    const std::wstring system = systemfolder::path();
    std::wstring lower = system;
    for (wchar_t &c : lower)
        c = towlower(c);
    // The comparison is case-insensitive. "\\system32" is nine characters, and the size test
    // requires something in front of it.
    check(lower.size() > 9 && lower.substr(lower.size() - 9) == L"\\system32",
          "the tools folder is the system folder: " + utf8(system));
    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
