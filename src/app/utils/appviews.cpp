/*
 * Provides default view actions that only write log lines, and the hook to replace them. current()
 * gives the views installed by setCurrent, and otherwise a static instance of these logging
 * defaults. None of the defaults shows anything, and currentRoute gives an empty string.
 */
#include "appviews.h"

#include "app/core/logger.h"

namespace {
AppViews *installed = nullptr;
} // namespace

void AppViews::showNotice(const Notice &notice) {
    logLine(QStringLiteral("💬 [VIEWS] Notice: %1 - %2").arg(notice.title, notice.text));
}

void AppViews::replaceRouteStack(const QString &route) {
    logLine(QStringLiteral("🧭 [VIEWS] Route stack replaced by %1").arg(route));
}

QString AppViews::currentRoute() const { return QString(); }

void AppViews::showEmailVerification(const QString &email) {
    Q_UNUSED(email);
    logLine(QStringLiteral("📧 [VIEWS] E-mail verification dialog"));
}

// In the free-session prompt, the watch-ad action does nothing and the upgrade action only logs.
CoinsPrompt CoinsPrompt::forFreeSession(qint64 currentCoins, qint64 requiredCoins) {
    CoinsPrompt prompt;
    prompt.currentCoins = currentCoins;
    prompt.requiredCoins = requiredCoins;
    prompt.onWatchAd = [] {};
    prompt.onUpgrade = [] { logLine(QStringLiteral("⭐ Upgrade Premium clicked")); };
    return prompt;
}

void AppViews::showCoinsModal(const CoinsPrompt &prompt) {
    logLine(QStringLiteral("🪙 [VIEWS] Coins dialog: %1 of %2 coins").arg(prompt.currentCoins).arg(prompt.requiredCoins));
}

void AppViews::showLoginModal(const QString &title, const QString &message) {
    Q_UNUSED(message);
    logLine(QStringLiteral("🔐 [VIEWS] Sign-in prompt: %1").arg(title));
}

void AppViews::showUpgradeModal() { logLine(QStringLiteral("⭐ [VIEWS] Upgrade prompt")); }

AppViews &AppViews::current() {
    // Built on first use. setCurrent(nullptr) falls back to this default, and setCurrent keeps
    // only a raw pointer, so the caller must keep the installed object alive.
    static AppViews loggingDefault;
    return installed ? *installed : loggingDefault;
}

void AppViews::setCurrent(AppViews *views) { installed = views; }
