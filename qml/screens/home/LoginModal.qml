import QtQuick
import HalvoVPN

// The sign-in prompt, opened with the caller's title and message; leads to "/auth".
AccessPrompt {
    tagline: "Connect to Premium VPN"
    badgeCodePoint: 62605
    badgeFrom: AppTheme.brand
    badgeTo: AppTheme.accent
    titleSize: AppTheme.subtitleSize
    benefits: [["🔐", "Secure"], ["⚡", "Fast"], ["🌍", "Global"], ["📱", "All Devices"]]
    actionText: "Login / Sign Up"
    onAction: Views.push("/auth")
}
