/*
 * Logging default of the view seam: each route, notice and dialog call only writes a log line,
 * openDialog answers 0 and no dialog ever counts as open. The dialog helpers build their
 * properties and go through openDialog, so a subclass that overrides only openDialog still
 * receives them. current() hands out the installed views or, while none is installed, one shared
 * default.
 */
#include "appviews.h"

#include "logger.h"
#include "featureflags.h"
#include "coinspromptactions.h"

#include <QQmlEngine>

namespace {
// Set by setCurrent and not owned; null selects the logging default.
AppViews *installed = nullptr;
} // namespace

void AppViews::showNotice(const Notice &notice) {
    logLine(QStringLiteral("💬 [VIEWS] Notice: %1 - %2").arg(notice.title, notice.text));
}

void AppViews::pushRoute(const QString &route) { logLine(QStringLiteral("🧭 [VIEWS] Route %1 opened").arg(route)); }

void AppViews::replaceRouteStack(const QString &route) {
    logLine(QStringLiteral("🧭 [VIEWS] Route stack replaced by %1").arg(route));
}

// The default keeps no routes, so this is always empty.
QString AppViews::currentRoute() const { return QString(); }

void AppViews::goBack() { logLine(QStringLiteral("🧭 [VIEWS] Back")); }

void AppViews::closeNotice() { logLine(QStringLiteral("🧭 [VIEWS] Notice closed")); }

int AppViews::openDialog(const QString &view, const QVariantMap &properties, DialogOptions options) {
    Q_UNUSED(properties);
    Q_UNUSED(options);
    logLine(QStringLiteral("🪟 [VIEWS] Dialog %1").arg(view));
    return 0;
}

void AppViews::closeDialog(int id, const QVariant &result) {
    Q_UNUSED(id);
    Q_UNUSED(result);
}

bool AppViews::isDialogOpen() const { return false; }

void AppViews::closeOpenDialogs() { logLine(QStringLiteral("🪟 [VIEWS] Open dialogs closed")); }

void AppViews::showEmailVerification(const QString &email) {
    // An outside click does not close this dialog.
    openDialog(QStringLiteral("EmailVerificationModal"), {{QStringLiteral("email"), email}},
               DialogOptions{.closesOnOutsideClick = false});
}

// Both buttons get a callback, so neither is empty when CoinsPromptActions runs it; watching an ad
// does nothing.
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
    // The view reaches the callbacks through this object. When openDialog returns 0, no view took
    // the object, so it is freed here; otherwise the QML engine owns it.
    auto *actions = new CoinsPromptActions(prompt);
    const int id = openDialog(QStringLiteral("CoinsModal"),
                              {{QStringLiteral("currentCoins"), prompt.currentCoins},
                               {QStringLiteral("requiredCoins"), prompt.requiredCoins},
                               {QStringLiteral("adsBasedAccess"), FeatureFlags::adsBasedAccessOn()},
                               {QStringLiteral("rewardedAds"), FeatureFlags::rewardedAdsOn()},
                               {QStringLiteral("actions"), QVariant::fromValue<QObject *>(actions)}});
    if (id == 0)
        delete actions; // no view took it
    else
        QQmlEngine::setObjectOwnership(actions, QQmlEngine::JavaScriptOwnership);
}

void AppViews::showLoginModal(const QString &title, const QString &message) {
    openDialog(QStringLiteral("LoginModal"), {{QStringLiteral("title"), title}, {QStringLiteral("message"), message}});
}

void AppViews::showUpgradeModal() { openDialog(QStringLiteral("UpgradeModal")); }

// Falls back to one shared logging instance while nothing is installed.
AppViews &AppViews::current() {
    static AppViews loggingDefault;
    return installed ? *installed : loggingDefault;
}

void AppViews::setCurrent(AppViews *views) { installed = views; }
