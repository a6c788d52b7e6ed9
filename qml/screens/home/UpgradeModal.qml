import QtQuick
import HalvoVPN

// The upgrade prompt for a signed-in account without a plan; leads to the plans.
AccessPrompt {
    title: "Premium Access Required"
    tagline: "Upgrade to Unlimited VPN"
    message: "You need an active premium membership to access VPN features. Upgrade now to enjoy unlimited connections, all server locations, and high-speed access."
    badgeCodePoint: 62057
    badgeFrom: AppTheme.caution
    badgeTo: AppTheme.brand
    titleSize: AppTheme.bodySize
    benefits: [["🔓", "Unlimited"], ["🌎", "All Servers"], ["⚡", "High Speed"], ["🛡️", "Premium Support"]]
    actionText: "Upgrade"
    onAction: _handleUpgrade()

    function _handleUpgrade() {
        ViewLog.line("🔄 [UPGRADE] Navigating to membership plans screen...")
        Views.push("/membership-plans")
    }
}
