/*
 * Undoes what a connection changed on the machine before the client ends. It looks for a
 * registered VpnController, or failing that a registered WindowsTunController, and awaits its
 * shut-down steps, each bounded by kLimit. leaveMachineAsFound is the coroutine form.
 * leaveMachineAsFoundNow runs a local event loop until that coroutine reports completion, for
 * callers that must not return earlier.
 */
#include "clientending.h"

#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/core/tasks.h"
#include "vpncontroller.h"
#include "app/connection/tunnel/windowstuncontroller.h"

#include <QEventLoop>
#include <QPointer>

namespace ClientEnding {

namespace {
// Registered objects only: a factory's object is not built just to be shut down.
template <class T> QPointer<T> registered() {
    // Scans only the objects already held by the locator and returns the first one that casts to
    // T, or nullptr when none does.
    for (Registrable *object : ServiceLocator::instance().objects())
        if (auto *found = qobject_cast<T *>(object))
            return found;
    return nullptr;
}

// Each step has its own bound: the block is lifted though the tunnel's tools are slow.
QCoro::Task<bool> shutDownRegistered() {
    if (QPointer vpn = registered<VpnController>()) {
        const bool lifted = co_await finishWithin(vpn->shutDownKillSwitch(), kLimit, QStringLiteral("[MAIN] Kill switch lift"));
        bool down = false;
        // The controller may be destroyed while the lift is awaited. The QPointer then reads null,
        // the tunnel step is skipped, and the result counts as not done.
        if (vpn)
            down = co_await finishWithin(vpn->shutDownTunnel(), kLimit, QStringLiteral("[MAIN] Tunnel shut-down"));
        co_return lifted && down;
    }
    if (QPointer tunnel = registered<WindowsTunController>())
        co_return co_await finishWithin(tunnel->shutDown(), kLimit, QStringLiteral("[MAIN] Tunnel shut-down"));
    // Nothing is registered, so there is nothing to undo and the ending counts as done.
    co_return true;
}
} // namespace

QCoro::Task<> leaveMachineAsFound(QString occasion) {
    logLine(QStringLiteral("🔌 [MAIN] %1 - putting the machine back as it was...").arg(occasion));
    const bool done = co_await shutDownRegistered();
    logLine(done ? QStringLiteral("✅ [MAIN] Machine put back as it was")
                 : QStringLiteral("⚠️ [MAIN] Putting the machine back took too long - going on, the next start undoes the rest"));
}

void leaveMachineAsFoundNow() {
    QEventLoop loop;
    bool done = false;
    // The done flag covers a task that finishes before spawn returns. A quit() called before
    // exec() is lost, so exec() would then wait for a quit that never comes.
    spawn(leaveMachineAsFound(), QStringLiteral("[MAIN] Shut-down"), &loop, [&done, &loop] {
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
}

} // namespace ClientEnding
