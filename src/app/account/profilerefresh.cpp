/*
 * Refreshes the signed-in user's profile on request and reports the outcome with notices placed at
 * the top. refresh starts refreshProfileData without waiting for it. The coroutine ignores a call
 * while one is already running, looks up the AuthController if none was given, and asks it to
 * reload the profile. A success bumps refreshCounter; a failure while the user is still signed in
 * offers a Retry that calls refresh again.
 */
#include "profilerefresh.h"

#include "authcontroller.h"
#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "app/core/quietlookup.h"
#include "app/core/tasks.h"
#include "app/core/appviews.h"

namespace {
Notice topNotice(const QString &title, const QString &text, QColor background, int durationMs) {
    // Top notices are drawn at 90% opacity over the given colour.
    background.setAlphaF(0.9f);
    Notice notice = Notice::make(title, text, background, durationMs);
    notice.place = Notice::Place::Top;
    return notice;
}
} // namespace

ProfileRefresh::ProfileRefresh(AuthController *auth, QObject *parent) : QObject(parent), _auth(auth) {}

void ProfileRefresh::refresh() { spawn(refreshProfileData(), QStringLiteral("[PROFILE] Refresh")); }

QCoro::Task<> ProfileRefresh::refreshProfileData() {
    // The flag is set before the first await, so a second tap while a refresh waits returns here
    // at once.
    if (_isRefreshing)
        co_return;
    QPointer self(this);
    if (!_auth)
        _auth = quietLookup<AuthController>();
    setIsRefreshing(true);
    logLine(QStringLiteral("🔄 [PROFILE] Refresh button clicked"));
    std::optional<QString> failure;
    try {
        if (!_auth || !_auth->currentUser()) {
            AppViews::current().showNotice(topNotice(QStringLiteral("Authentication Required"),
                                                     QStringLiteral("Please log in to refresh your profile"),
                                                     NoticeColors::caution, 3000));
        } else {
            const bool refreshed = co_await _auth->refreshUserProfile(false);
            if (!self)
                co_return;
            // A false result goes down the same path as a thrown error.
            if (!refreshed)
                throw AppError(QStringLiteral("The profile could not be refreshed"));
            ++_refreshCounter;
            emit refreshCounterChanged();
            logLine(QStringLiteral("✅ [PROFILE] Profile data refreshed successfully"));
            Notice updated = topNotice(QStringLiteral("Profile Updated"),
                                       QStringLiteral("Your profile information has been refreshed"),
                                       NoticeColors::positive, 2000);
            updated.iconCodePoint = 59500; // done
            AppViews::current().showNotice(updated);
        }
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!self)
        co_return;
    if (failure)
        logLine(QStringLiteral("❌ [PROFILE] Error refreshing profile: %1").arg(*failure));
    // A refresh that ended the session (it expired) has said so already.
    if (failure && _auth && _auth->currentUser()) {
        Notice notice = topNotice(QStringLiteral("Refresh Failed"),
                                  QStringLiteral("Failed to update profile. Please check your connection."),
                                  NoticeColors::failure, 3000);
        // The action holds a QPointer, so pressing Retry after this object is gone does nothing.
        notice.action = Notice::Action{QStringLiteral("Retry"), [self] {
                                           if (self)
                                               self->refresh();
                                       }};
        AppViews::current().showNotice(notice);
    }
    // Both flags are cleared on every path that gets past the existence checks, including the
    // sign-in notice path.
    setIsRefreshing(false);
    if (_auth)
        _auth->setIsRefreshing(false);
    logLine(QStringLiteral("✅ [PROFILE] Loading state reset"));
}

void ProfileRefresh::setIsRefreshing(bool refreshing) {
    if (_isRefreshing == refreshing)
        return;
    _isRefreshing = refreshing;
    emit isRefreshingChanged();
}
