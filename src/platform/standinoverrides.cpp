/*
 * Reads environment overrides only in builds that enable them with a build-time macro; otherwise
 * every lookup returns empty.
 */
#include "standinoverrides.h"

#include <cstdlib>

#ifndef HALVO_STANDIN_OVERRIDES
#error "HALVO_STANDIN_OVERRIDES must be defined by the build (0 or 1)"
#endif

namespace StandinOverrides {

bool enabled() { return HALVO_STANDIN_OVERRIDES != 0; }

std::string value(const char *name) {
    if (!enabled())
        return {};
    const char *set = std::getenv(name);
    return set ? std::string(set) : std::string();
}

} // namespace StandinOverrides
