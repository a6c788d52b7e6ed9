import QtQuick
import HalvoVPN

// The sign-in prompt, opened with the caller's title and message; leads to "/auth".
AccessPrompt {
    tagline: "Connect to Premium VPN"
    badgeCodePoint: 62605
    badgeFrom: "#1E3A8A"
    badgeTo: "#3B82F6"
    titleSize: Responsive.sp(16)
    benefits: [["🔐", "Secure"], ["⚡", "Fast"], ["🌍", "Global"], ["📱", "All Devices"]]
    actionText: "Login / Sign Up"
    onAction: Views.push("/auth")
}
