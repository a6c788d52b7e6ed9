// Stand-in for the WinTun driver library. The client only loads it and checks its size,
// so it exports a version query and carries padding that brings the file to about 400 kB.

constexpr unsigned long kPaddingBytes = 400 * 1024;

struct WintunStandinPaddingBytes {
    unsigned char bytes[kPaddingBytes];
};

extern "C" {
// Initialised data, so the bytes are in the file rather than only reserved at load time.
__attribute__((used, visibility("default"))) extern const WintunStandinPaddingBytes WintunStandinPadding = {{1}};

__attribute__((visibility("default"))) unsigned long WintunGetRunningDriverVersion() {
    return WintunStandinPadding.bytes[0] ? 0x000E0000ul : 0ul;
}
}
