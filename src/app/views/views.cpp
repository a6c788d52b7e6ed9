/*
 * Keeps the views' shared navigation state: the route stack, the dialog stack and the notice
 * queue. Before a route is shown, it is prepared by running its binding inside a ServiceLocator
 * route scope, and it is released once no stack entry still names it. Signals tell QML to push,
 * pop, replace or rebuild screens and to redraw dialogs and notices. The back step closes a notice
 * first, then the top dialog, and only then pops a route.
 */
#include "views.h"

#include "sharedinstance.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "navigationhold.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QQmlEngine>

namespace {
std::optional<double> optionalNumber(const QVariantMap &map, const char *key) {
    const QVariant value = map.value(QLatin1String(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toDouble();
}

// A value that is not a valid colour, including no value at all, takes the fallback.
QColor colourOf(const QVariant &value, const QColor &fallback) {
    const QColor colour = value.value<QColor>();
    return colour.isValid() ? colour : fallback;
}

// Every view file of the module by its name.
const QHash<QString, QUrl> &viewFiles() {
    // Scanned once on first use; when two files in different folders share a base name, only the
    // one met last is kept.
    static const QHash<QString, QUrl> files = [] {
        QHash<QString, QUrl> found;
        QDirIterator it(QStringLiteral(":/HalvoVPN/qml"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // A found path such as ":/HalvoVPN/qml/x/Dialog.qml" maps Dialog to
            // "qrc:/HalvoVPN/qml/x/Dialog.qml".
            found.insert(QFileInfo(path).completeBaseName(), QUrl(QStringLiteral("qrc") + path));
        }
        return found;
    }();
    return files;
}
} // namespace

Views::Views() { connect(&_notices, &NoticeQueue::changed, this, &Views::noticeChanged); }

Views *Views::instance() { return sharedInstance<Views>(); }

namespace {
RouteLookup &routeLookup() {
    static RouteLookup lookup;
    return lookup;
}
} // namespace

void Views::setRouteLookup(RouteLookup lookup) { routeLookup() = std::move(lookup); }

// Until setRouteLookup is called, every name is unknown.
const ViewRoute *Views::findRoute(const QString &name) { return routeLookup() ? routeLookup()(name) : nullptr; }

Views *Views::create(QQmlEngine *, QJSEngine *) { return instance(); }

void Views::showNotice(const Notice &notice) { _notices.show(notice); }

void Views::notify(const QVariantMap &map) {
    Notice notice;
    notice.title = map.value(QStringLiteral("title")).toString();
    notice.text = map.value(QStringLiteral("text")).toString();
    notice.place = map.value(QStringLiteral("top")).toBool() ? Notice::Place::Top : Notice::Place::Bottom;
    notice.background = colourOf(map.value(QStringLiteral("background")), QColor());
    notice.textColor = colourOf(map.value(QStringLiteral("textColor")), Qt::white);
    // Defaults are 3000 ms, bottom place, white text and icon, and dismissible; a missing
    // background stays invalid, so currentView falls back to its dark grey.
    notice.durationMs = map.value(QStringLiteral("durationMs"), 3000).toInt();
    notice.cornerRadiusWp = optionalNumber(map, "cornerRadiusWp");
    notice.marginWp = optionalNumber(map, "marginWp");
    notice.marginPx = optionalNumber(map, "marginPx");
    notice.iconCodePoint = map.value(QStringLiteral("iconCodePoint")).toInt();
    notice.iconColor = colourOf(map.value(QStringLiteral("iconColor")), Qt::white);
    notice.iconSizeWp = optionalNumber(map, "iconSizeWp");
    notice.dismissible = map.value(QStringLiteral("dismissible"), true).toBool();
    showNotice(notice);
}

bool Views::prepare(const QString &route) {
    const ViewRoute *page = findRoute(route);
    if (!page) {
        logLine(QStringLiteral("❌ [VIEWS] Unknown route %1").arg(route));
        return false;
    }
    if (page->binding) {
        ServiceLocator &locator = ServiceLocator::instance();
        locator.openRouteScope(route);
        // A throwing binding is logged and the scope is still closed; prepare still returns true,
        // so the screen is shown.
        try {
            page->binding();
        } catch (const std::exception &error) {
            logLine(QStringLiteral("❌ [VIEWS] Binding of %1 failed: %2").arg(route, errorText(error)));
        }
        locator.closeRouteScope();
    }
    return true;
}

void Views::release(const QString &route) {
    // Called after the route has left _routes, so popping the top "home" of home, settings, home
    // keeps its services for the lower home.
    if (!_routes.contains(route))
        ServiceLocator::instance().closeRoute(route);
}

void Views::pushRoute(const QString &route) {
    if (!prepare(route))
        return;
    // A route goes on the stack only when prepare found it; an unknown route leaves the stack and
    // the signals as they were.
    _routes.append(route);
    emit routesChanged();
    emit routePushed(route, findRoute(route)->screen);
}

void Views::replaceRouteStack(const QString &route) {
    // While the start-up gate holds navigation, the route is kept for the gate and nothing changes
    // now.
    if (!NavigationHold::holds(route))
        replaceRoutes(route);
}

void Views::replaceRoutes(const QString &route) {
    const ViewRoute *page = findRoute(route);
    if (!page) {
        logLine(QStringLiteral("❌ [VIEWS] Unknown route %1").arg(route));
        return;
    }
    // Whatever was open ends with the routes beneath it, dialogs included.
    closeAllDialogs();
    // The stack is emptied before releasing, so release() closes each old route's services,
    // duplicates included; the new route is then prepared afresh even when it was among them.
    const QStringList previous = _routes;
    _routes.clear();
    for (const QString &old : previous)
        release(old);
    prepare(route);
    _routes = {route};
    emit routesChanged();
    emit routeStackReplaced(route, page->screen);
}

void Views::rebindRoutes() {
    QStringList bound;
    // Each distinct route's binding runs once, in stack order: home, settings, home runs home and
    // then settings.
    for (const QString &route : std::as_const(_routes)) {
        if (bound.contains(route))
            continue;
        bound.append(route);
        prepare(route);
    }
}

void Views::rebuildTopRoute() {
    const ViewRoute *page = findRoute(currentRoute());
    if (page)
        emit topRouteRebuilt(page->name, page->screen);
}

QString Views::currentRoute() const { return _routes.isEmpty() ? QString() : _routes.last(); }

void Views::goBack() {
    if (_notices.isShowing()) {
        _notices.closeCurrent();
        return;
    }
    if (const DialogStack::Entry *top = _dialogs.top()) {
        closeDialog(top->id);
        return;
    }
    // The bottom route is never popped.
    if (_routes.size() > 1) {
        const QString removed = _routes.takeLast();
        emit routesChanged();
        emit routePopped(removed);
        release(removed);
    }
}

void Views::backAction() {
    const DialogStack::Entry *top = _dialogs.top();
    // A dialog with refusesBack blocks the whole back step, notices included.
    if (top && top->options.refusesBack)
        return;
    goBack();
}

QUrl Views::viewSource(const QString &view) const {
    // Anything containing ':' or '/' is taken as a url as it stands; a bare name is looked up
    // among the module's view files, and an unknown name gives an empty url.
    if (view.contains(QLatin1Char(':')) || view.contains(QLatin1Char('/')))
        return QUrl(view);
    return viewFiles().value(view);
}

int Views::openDialog(const QString &view, const QVariantMap &properties, DialogOptions options) {
    const QUrl source = viewSource(view);
    if (source.isEmpty()) {
        logLine(QStringLiteral("❌ [VIEWS] No dialog view named %1").arg(view));
        return 0;
    }
    const int id = _dialogs.open(source, properties, options);
    emit dialogsChanged();
    return id;
}

int Views::open(const QString &view, const QVariantMap &properties, const QVariantMap &options) {
    DialogOptions dialogOptions;
    dialogOptions.closesOnOutsideClick = options.value(QStringLiteral("closesOnOutsideClick"), true).toBool();
    dialogOptions.refusesBack = options.value(QStringLiteral("refusesBack"), false).toBool();
    return openDialog(view, properties, dialogOptions);
}

void Views::closeDialog(int id, const QVariant &result) {
    // When the stack does not close this id, no signal is sent.
    if (!_dialogs.close(id))
        return;
    emit dialogsChanged();
    emit dialogClosed(id, result);
}

void Views::outsideClick(int dialogId) {
    const DialogStack::Entry *top = _dialogs.top();
    if (top && top->id == dialogId && top->options.closesOnOutsideClick)
        closeDialog(dialogId);
}

void Views::closeAllDialogs() {
    const std::vector<int> open = _dialogs.ids();
    // Walks a copy of the id list backwards, since closeDialog changes the stack.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        closeDialog(*it);
}

void Views::reset() {
    // Unlike replaceRoutes, nothing is prepared and the stack ends empty, with every notice
    // dropped as well.
    _notices.clear();
    closeAllDialogs();
    const QStringList previous = _routes;
    _routes.clear();
    for (const QString &old : previous)
        release(old);
    emit routesChanged();
}
