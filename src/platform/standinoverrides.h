#pragma once

#include <string>

// The environment overrides the stand-ins need: HALVOVPN_ASSETS_DIR (the assets folder),
// HALVOVPN_TOOLS_DIR (the Windows tools) and HALVOVPN_LOOKUP_* (the public lookup hosts).
// They exist only in builds for the stand-ins (CMake option HALVO_STANDIN_OVERRIDES, off in
// a Windows build): a shipped client takes no path or host from the environment, where
// another program could plant one.
namespace StandinOverrides {

bool enabled();
// The variable's value in a stand-in build; empty when it is unset or in a shipped build.
std::string value(const char *name);

} // namespace StandinOverrides
