#pragma once

#include <QColor>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

// A transient message bar. Sizes given in width-percent units follow the window; none means
// the notice's defaults.
struct Notice {
    enum class Place { Top, Bottom };
    struct Action {
        QString label;
        std::function<void()> run; // the notice closes itself before running it
    };

    QString title; // may be empty: the text alone
    QString text;
    Place place = Place::Bottom;
    QColor background;
    QColor textColor = Qt::white;
    int durationMs = 3000;
    std::optional<double> cornerRadiusWp;
    std::optional<double> marginWp;
    std::optional<double> marginPx; // a margin given in logical pixels instead
    // A small icon before the text, by its code point in the shared icon table (0: none).
    int iconCodePoint = 0;
    QColor iconColor = Qt::white;
    std::optional<double> iconSizeWp;
    // A dismissible notice can be swiped away before its time is up.
    bool dismissible = true;
    std::optional<Action> action;

    // The framed look: rounded corners and a margin from the window's edges.
    void frame() {
        cornerRadiusWp = 3;
        marginWp = 4;
    }

    // A notice at the bottom with white text.
    static Notice make(QString title, QString text, QColor background, int durationMs) {
        Notice notice;
        notice.title = std::move(title);
        notice.text = std::move(text);
        notice.background = background;
        notice.durationMs = durationMs;
        return notice;
    }
};

// How a dialog behaves towards the user beyond its own buttons.
struct DialogOptions {
    bool closesOnOutsideClick = true;
    // Refusing the back action (the Escape key) leaves the dialog to its own buttons.
    bool refusesBack = false;

    // A progress view: nothing but the operation that opened it closes it.
    static DialogOptions blocking() { return DialogOptions{false, true}; }
};

// Colours in use by notices.
namespace NoticeColors {
inline const QColor success = QColor::fromRgba(0xFF08813E);
inline const QColor error = QColor::fromRgba(0xFFD00F0F);
inline const QColor warning = QColor::fromRgba(0xFFE48348);
inline const QColor positive = QColor::fromRgba(0xFF10B981);
inline const QColor failure = QColor::fromRgba(0xFFEF4444);
inline const QColor caution = QColor::fromRgba(0xFFF59E0B);
inline const QColor info = QColor::fromRgba(0xFF1E3A8A);
} // namespace NoticeColors

// The not-enough-coins prompt: the coins held, the coins a free session needs, and what its
// two buttons run after closing it.
struct CoinsPrompt {
    qint64 currentCoins = 0;
    qint64 requiredCoins = 0;
    std::function<void()> onWatchAd;
    std::function<void()> onUpgrade;

    // What every opener passes: no rewarded-ad flow exists, and the upgrade only logs.
    static CoinsPrompt forFreeSession(qint64 currentCoins, qint64 requiredCoins);
};

// The one seam from controllers to the views: notices, route changes and the dialogs that
// controllers open. The default only logs, so controllers run (and are tested) without any
// screen; the root view installs the real one, tests install a recorder.
class AppViews {
public:
    virtual ~AppViews() = default;

    virtual void showNotice(const Notice &notice);

    // Routes. pushRoute opens a route on top; replaceRouteStack replaces the whole stack.
    virtual void pushRoute(const QString &route);
    virtual void replaceRouteStack(const QString &route);
    virtual QString currentRoute() const;
    // The client's one go-back step: while a notice is on display or waiting, it closes that
    // notice and does nothing else; otherwise it closes the top dialog or, when a route lies
    // beneath the top route, removes the top route.
    virtual void goBack();
    // Closes the notice on display, if any (the first thing a go-back step closes).
    virtual void closeNotice();

    // Dialogs, by the name of their view (e.g. "CoinsModal") or its address. The id closes
    // the dialog again; closing it with a result ends it with that result.
    virtual int openDialog(const QString &view, const QVariantMap &properties = {}, DialogOptions options = {});
    virtual void closeDialog(int id, const QVariant &result = {});
    virtual bool isDialogOpen() const;
    // Closes every open dialog, whatever notice is on display.
    virtual void closeOpenDialogs();

    // The e-mail verification dialog after a registration.
    virtual void showEmailVerification(const QString &email);
    // The not-enough-coins dialog (CoinsModal).
    virtual void showCoinsModal(const CoinsPrompt &prompt);
    // The sign-in prompt (LoginModal) with its title and message.
    virtual void showLoginModal(const QString &title, const QString &message);
    // The upgrade prompt (UpgradeModal).
    virtual void showUpgradeModal();

    static AppViews &current();
    // Installs views (not owned); nullptr restores the logging default.
    static void setCurrent(AppViews *views);
};
