#pragma once

#include "vmesslink.h"

#include <QString>
#include <optional>

// Reads what the client needs from a decoded vmess share link without building a
// configuration: its remark and its port.
namespace ShareLinkReader {

struct VmessSummary {
    QString remark;           // "ps", else "Unknown Server"
    std::optional<int> port;  // "port" as an integer 1..65535, else none
};

// Raises AppError when the text is not a readable vmess share link. Error texts never
// carry the link itself.
VmessSummary readVmess(const VmessLink::Link &link);

} // namespace ShareLinkReader
