/*
 * One holder and the latest held route live in file-level state: begin() clears any route held
 * before, holds() records a route only while a holder is set, and release() by that same holder
 * returns it.
 */
#include "navigationhold.h"

#include "app/core/logger.h"

namespace {
const void *g_owner = nullptr;
std::optional<QString> g_held;
} // namespace

namespace NavigationHold {

void begin(const void *owner) {
    g_owner = owner;
    g_held.reset();
}

bool isHolding() { return g_owner != nullptr; }

bool holds(const QString &route) {
    if (!g_owner)
        return false;
    logLine(QStringLiteral("⏸️ [DISCLOSURE_WRAPPER] Holding navigation to %1 until the start-up checks pass").arg(route));
    g_held = route;
    return true;
}

std::optional<QString> release(const void *owner) {
    if (owner != g_owner)
        return std::nullopt;
    g_owner = nullptr;
    std::optional<QString> held;
    // Swapping leaves g_held empty for the next begin().
    held.swap(g_held);
    return held;
}

} // namespace NavigationHold
