#pragma once

#include <QString>

// Where the Windows tools live. On Windows: the system folder (never the search path).
// Elsewhere: the stand-in folder, HALVOVPN_TOOLS_DIR or "wintools" next to the executable.
namespace ToolLocator {
QString toolPath(const QString &tool);
QString toolsDirectory();
}
