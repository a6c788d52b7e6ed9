#pragma once

#include <QString>
#include <optional>

// While the start-up gate has not passed, a replacement of the whole route stack asked for
// by anyone else (a sign-out during start-up) must not pass the update wall or the
// disclosure: the route stack's owner asks holds() first, and the gate takes the held
// route with it when it passes.
namespace NavigationHold {
// The owner (the gate) starts holding; only the same owner releases.
void begin(const void *owner);
bool isHolding();
// True when the replacement is held: the caller then does nothing now. The latest held
// route wins.
bool holds(const QString &route);
// Ends holding and gives the held route, if any; nothing when owner is not the holder.
std::optional<QString> release(const void *owner);
} // namespace NavigationHold
