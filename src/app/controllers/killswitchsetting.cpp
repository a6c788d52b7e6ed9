/*
 * Turns a kill-switch toggle into a call on VpnController plus a notice to the user. Turning it
 * off is always carried out. Turning it on requires a connected VPN and reports whether blocking
 * succeeded.
 */
#include "killswitchsetting.h"

#include "app/controllers/vpncontroller.h"
#include "app/utils/appviews.h"

#include <QPointer>

namespace KillSwitchSetting {

namespace {
void notify(const QString &title, const QString &text, const QColor &background, int durationMs) {
    AppViews::current().showNotice(Notice::make(title, text, background, durationMs));
}
} // namespace

// Example: on while the status is connecting gives VpnRequired; off gives Disable whatever the
// status.
Outcome decide(VpnStatus status, bool on) {
    if (!on)
        return Outcome::Disable;
    return status == VpnStatus::Connected ? Outcome::Enable : Outcome::VpnRequired;
}

QCoro::Task<> flip(VpnController *vpn, bool on) {
    // The guard is checked after the awaited enable; if the controller was destroyed in the
    // meantime, no notice is shown.
    QPointer guard(vpn);
    switch (decide(vpn->status(), on)) {
    case Outcome::VpnRequired:
        notify(QStringLiteral("VPN Required"), QStringLiteral("Please connect to VPN before enabling Kill Switch"),
               NoticeColors::caution, 3000);
        co_return;
    case Outcome::Disable:
        co_await vpn->applyKillSwitchSetting(false);
        notify(QStringLiteral("Kill Switch Disabled"), QStringLiteral("Internet traffic will NOT be protected if VPN disconnects"),
               NoticeColors::caution, 3000);
        co_return;
    case Outcome::Enable:
        break;
    }
    const bool applied = co_await vpn->applyKillSwitchSetting(true);
    if (!guard)
        co_return;
    // The failure notice stays on screen for 4000 ms, a second longer than the others.
    if (applied)
        notify(QStringLiteral("Kill Switch Enabled"), QStringLiteral("Kill Switch activated - All internet traffic blocked except VPN"),
               NoticeColors::positive, 3000);
    else
        notify(QStringLiteral("Kill Switch Failed"), QStringLiteral("Could not block internet traffic. Please try again."),
               NoticeColors::failure, 4000);
}

} // namespace KillSwitchSetting
