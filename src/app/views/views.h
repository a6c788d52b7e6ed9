#pragma once

#include "app/core/appviews.h"
#include "dialogstack.h"
#include "noticequeue.h"
#include "viewroute.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

template <class T> T *sharedInstance();
class QQmlEngine;
class QJSEngine;

// The views layer behind AppViews: the notice queue, the open dialogs and the route stack,
// which the root view's notice host, dialog host and page stack follow. Controllers call it
// through AppViews; screens call the same operations from QML.
class Views : public QObject, public AppViews {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantMap notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(bool noticeShowing READ noticeShowing NOTIFY noticeChanged)
    Q_PROPERTY(DialogStack *dialogs READ dialogs CONSTANT)
    Q_PROPERTY(bool dialogOpen READ isDialogOpen NOTIFY dialogsChanged)
    Q_PROPERTY(QStringList routeStack READ routeStack NOTIFY routesChanged)
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY routesChanged)

public:
    static Views *instance();
    static Views *create(QQmlEngine *, QJSEngine *);

    // The route table, given by start-up before the first route is shown.
    static void setRouteLookup(RouteLookup lookup);
    // nullptr for an unknown name (or before start-up gave the table).
    static const ViewRoute *findRoute(const QString &name);

    // AppViews.
    void showNotice(const Notice &notice) override;
    void pushRoute(const QString &route) override;
    void replaceRouteStack(const QString &route) override;
    QString currentRoute() const override;
    void goBack() override;
    int openDialog(const QString &view, const QVariantMap &properties = {}, DialogOptions options = {}) override;
    void closeDialog(int id, const QVariant &result = {}) override;
    bool isDialogOpen() const override { return !_dialogs.isEmpty(); }
    void closeOpenDialogs() override { closeAllDialogs(); }

    QVariantMap notice() const { return _notices.currentView(); }
    bool noticeShowing() const { return _notices.isShowing(); }
    DialogStack *dialogs() { return &_dialogs; }
    QStringList routeStack() const { return _routes; }

    // From QML. A notice: title, text, top (bool), background, textColor, durationMs,
    // cornerRadiusWp, marginWp, marginPx, iconCodePoint, iconColor, iconSizeWp, dismissible.
    Q_INVOKABLE void notify(const QVariantMap &notice);
    Q_INVOKABLE void closeNotice() override { _notices.closeCurrent(); }
    Q_INVOKABLE void runNoticeAction() { _notices.runCurrentAction(); }
    Q_INVOKABLE void push(const QString &route) { pushRoute(route); }
    // Screens replace the routes themselves; only the core's replacements wait for the
    // start-up gate (NavigationHold).
    Q_INVOKABLE void replaceAll(const QString &route) { replaceRoutes(route); }
    Q_INVOKABLE void back() { goBack(); }
    // The back action (Escape): the go-back step, unless the top dialog refuses it.
    Q_INVOKABLE void backAction();
    // options: closesOnOutsideClick (default true), refusesBack (default false).
    Q_INVOKABLE int open(const QString &view, const QVariantMap &properties = {}, const QVariantMap &options = {});
    Q_INVOKABLE void close(int dialogId, const QVariant &result = {}) { closeDialog(dialogId, result); }
    // A click outside the dialog: closes it where its options allow.
    Q_INVOKABLE void outsideClick(int dialogId);
    // The address of a view in the module by its name (e.g. "CoinsModal"); empty if none.
    Q_INVOKABLE QUrl viewSource(const QString &view) const;

    // Back to a fresh window: no notices, dialogs or routes (tests, a new root view).
    void reset();

    // After the services were registered anew: the bindings of the routes on the stack run
    // again, bottom first, since the restart dropped what they had registered. The routes
    // stay as they are.
    void rebindRoutes();
    // The top route's page is built anew (its screen failed) on what its binding registered;
    // the routes beneath it stay.
    void rebuildTopRoute();

signals:
    void noticeChanged();
    void dialogsChanged();
    void routesChanged();
    // The page stack follows these.
    void routePushed(const QString &route, const QUrl &screen);
    void routePopped(const QString &route);
    void routeStackReplaced(const QString &route, const QUrl &screen);
    void topRouteRebuilt(const QString &route, const QUrl &screen);
    void dialogClosed(int dialogId, const QVariant &result);

private:
    friend Views *sharedInstance<Views>();
    Views();
    // Runs the route's binding in the route's scope; false for an unknown route.
    bool prepare(const QString &route);
    // Closes the route's scope unless the route is still on the stack.
    void release(const QString &route);
    void closeAllDialogs();
    void replaceRoutes(const QString &route);

    NoticeQueue _notices;
    DialogStack _dialogs;
    QStringList _routes;
};
