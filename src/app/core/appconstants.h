#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>

// The client's configuration, read from the ".env" asset that start-up loads once.
// Every member has a default; reading one before the file was loaded is an error.
// adminUsername/adminPassword are read from the loaded text at every use, the other
// members once and then kept for the run.
class AppConstants {
public:
    AppConstants() = delete;

    // Shared constants written in place rather than read from ".env".
    static inline const QString kPlatform = QStringLiteral("windows");
    static constexpr int kVersionCode = 11;
    // The product's logo: the window's icon and the tray's when the documents folder holds none.
    static inline const QString kAppIcon = QStringLiteral(":/assets/images/icons/app_icon.svg");

    // Raises AppError when the file is missing, unreadable or empty.
    static void load(const QString &envFilePath);
    static void loadFromText(const QByteArray &text);
    static bool isLoaded();
    static void resetForTests();

    static QString baseUrl();
    static QString adminUsername();
    static QString adminPassword();
    static int adminTokenRefreshHours();
    static int serverFetchIntervalMinutes();
    static QString ipifyUrl();
    static QString geoipUrl();
    static bool enableCoinSystem();
    static bool enableAdsBasedVpnAccess();
    static bool enableFreeVpnSessions();
    static bool enableRewardedAds();
    // The address the legal pages and support point users to ("SUPPORT_EMAIL").
    static QString supportEmail();
    static inline const QString kDefaultSupportEmail = QStringLiteral("support@halvovpn.com");

    // Connect, send and receive time-out for a kind of request ("ip_detection", ...).
    static std::chrono::milliseconds getAdaptiveTimeout(const QString &kind);
    static std::chrono::milliseconds getTimeoutDuration();
    // Paths that the service-account session signs with its own token.
    static bool isAdminEndpoint(const QString &path);
};
