#pragma once

#include "vpnstatus.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

// Who may drag the connection knob, and which prompt answers a gesture that is not allowed.
// The slider view only forwards its gestures; every decision is made here.
namespace SliderAccess {
Q_NAMESPACE
QML_ELEMENT

// The prompt a blocked gesture opens; None when it shows nothing.
enum class Prompt { None, DeviceLimit, Login, Coins, Upgrade };
Q_ENUM_NS(Prompt)

// The coins a free session costs, the same as the access gate charges.
inline constexpr qint64 kRequiredCoins = 50;

struct Account {
    bool isPremiumMember = false;
    qint64 rewardedCoins = 0;
};

struct Situation {
    VpnStatus status = VpnStatus::Disconnected;
    std::optional<Account> account; // none while signed out
    bool isDeviceLimitReached = false;
    bool adsBasedVpnAccess = false;
    bool coinSystem = false;
};

// The situation of a gesture now, with the feature switches as the configuration has them:
// the one rule the slider and the tray's "Connect VPN" decide by.
Situation situationNow(VpnStatus status, std::optional<Account> account, bool deviceLimitReached);

bool canInitiateDrag(const Situation &situation);
// The prompt for a drag that was not allowed.
Prompt restrictedUserPrompt(const Situation &situation);
// The prompt for a tap; none while the knob may be dragged.
Prompt tapPrompt(const Situation &situation);

} // namespace SliderAccess
