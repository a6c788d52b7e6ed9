/*
 * Turns a flip of the settings switch into a kill-switch change on the VPN controller and at most
 * one notice about its result. decide picks the outcome from the connection status and the
 * requested value. flip shows the VPN-required notice without touching the controller; otherwise
 * it awaits applyKillSwitchSetting and reports the result, staying silent when the controller was
 * destroyed meanwhile or the change was overtaken.
 */
#include "killswitchsetting.h"

#include "vpncontroller.h"
#include "app/core/appviews.h"

#include <QPointer>

namespace KillSwitchSetting {

namespace {
void notify(const QString &title, const QString &text, const QColor &background, int durationMs) {
    AppViews::current().showNotice(Notice::make(title, text, background, durationMs));
}
} // namespace

// Switching off is accepted in any status, and switching on only while Connected: for example,
// Connecting with on true gives VpnRequired.
Outcome decide(VpnStatus status, bool on) {
    if (!on)
        return Outcome::Disable;
    return status == VpnStatus::Connected ? Outcome::Enable : Outcome::VpnRequired;
}

QCoro::Task<> flip(VpnController *vpn, bool on) {
    using Change = VpnController::KillSwitchChange;
    // The guard lets the code after the await see that the controller was destroyed while it
    // waited, before anything else uses it.
    QPointer guard(vpn);
    const Outcome outcome = decide(vpn->status(), on);
    if (outcome == Outcome::VpnRequired) {
        notify(QStringLiteral("VPN Required"), QStringLiteral("Please connect to VPN before enabling Kill Switch"),
               NoticeColors::caution, 3000);
        co_return;
    }
    // One notice, for the state the firewall ends in: a change overtaken by the next flip
    // leaves the notice to that flip, and a failed lift reports itself.
    const Change change = co_await vpn->applyKillSwitchSetting(outcome == Outcome::Enable);
    if (!guard || change == Change::Overtaken)
        co_return;
    if (outcome == Outcome::Disable) {
        if (change == Change::Applied)
            notify(QStringLiteral("Kill Switch Disabled"),
                   QStringLiteral("Internet traffic will NOT be protected if VPN disconnects"), NoticeColors::caution, 3000);
        co_return;
    }
    // Any enable result other than Applied and Overtaken is reported as a failure with the longer
    // 4000 ms notice.
    if (change == Change::Applied)
        notify(QStringLiteral("Kill Switch Enabled"), QStringLiteral("Kill Switch activated - All internet traffic blocked except VPN"),
               NoticeColors::positive, 3000);
    else
        notify(QStringLiteral("Kill Switch Failed"), QStringLiteral("Could not block internet traffic. Please try again."),
               NoticeColors::failure, 4000);
}

} // namespace KillSwitchSetting
