#pragma once

#include <QString>

// Where the Windows tools live. On Windows: the system folder as the system gives it (never
// the search path or the environment). Elsewhere: the stand-in folder, "wintools" next to
// the executable, or HALVOVPN_TOOLS_DIR in a build for the stand-ins.
namespace ToolLocator {
QString toolPath(const QString &tool);
QString toolsDirectory();
}
