#include "appviews.h"

#include "app/core/logger.h"

namespace {
AppViews *installed = nullptr;
} // namespace

void AppViews::showNotice(const Notice &notice) {
    logLine(QStringLiteral("💬 [VIEWS] Notice: %1 - %2").arg(notice.title, notice.text));
}

void AppViews::pushRoute(const QString &route) { logLine(QStringLiteral("🧭 [VIEWS] Route %1 opened").arg(route)); }

void AppViews::replaceRouteStack(const QString &route) {
    logLine(QStringLiteral("🧭 [VIEWS] Route stack replaced by %1").arg(route));
}

QString AppViews::currentRoute() const { return QString(); }

void AppViews::goBack() { logLine(QStringLiteral("🧭 [VIEWS] Back")); }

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

void AppViews::showEmailVerification(const QString &email) {
    openDialog(QStringLiteral("EmailVerificationModal"), {{QStringLiteral("email"), email}},
               DialogOptions{.closesOnOutsideClick = false});
}

void AppViews::showCoinsModal(qint64 currentCoins, qint64 requiredCoins) {
    openDialog(QStringLiteral("CoinsModal"),
               {{QStringLiteral("currentCoins"), currentCoins}, {QStringLiteral("requiredCoins"), requiredCoins}});
}

void AppViews::showLoginModal(const QString &title, const QString &message) {
    Q_UNUSED(message);
    logLine(QStringLiteral("🔐 [VIEWS] Sign-in prompt: %1").arg(title));
}

void AppViews::showUpgradeModal() { logLine(QStringLiteral("⭐ [VIEWS] Upgrade prompt")); }

AppViews &AppViews::current() {
    static AppViews loggingDefault;
    return installed ? *installed : loggingDefault;
}

void AppViews::setCurrent(AppViews *views) { installed = views; }
