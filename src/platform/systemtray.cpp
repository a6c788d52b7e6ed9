/*
 * Shows the tray icon and its context menu through Qt, holding both in Parts. create() replaces
 * any earlier icon and maps activation reasons to Click, RightClick or Other through report().
 * setContextMenu() builds a fresh QMenu and swaps it in. Because create() starts with destroy(),
 * which also drops the menu, the menu must be set after create().
 */
#include "systemtray.h"

#include "app/core/apperror.h"

#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

struct QtSystemTray::Parts {
    std::unique_ptr<QSystemTrayIcon> icon;
    std::unique_ptr<QMenu> menu;
};

QtSystemTray::QtSystemTray() : _parts(std::make_unique<Parts>()) {}

QtSystemTray::~QtSystemTray() { destroy(); }

void QtSystemTray::create(const QString &iconPath, const QString &toolTip) {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        throw AppError(QStringLiteral("No system tray is available on this desktop"));
    destroy();
    _parts->icon = std::make_unique<QSystemTrayIcon>(QIcon(iconPath));
    _parts->icon->setToolTip(toolTip);
    // The icon is the connection's context, so the handler goes with the icon and never runs after
    // destroy().
    QObject::connect(_parts->icon.get(), &QSystemTrayIcon::activated, _parts->icon.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger)
                             report(Event::Click);
                         else if (reason == QSystemTrayIcon::Context)
                             report(Event::RightClick);
                         else
                             report(Event::Other);
                     });
    _parts->icon->show();
}

void QtSystemTray::setToolTip(const QString &toolTip) {
    if (_parts->icon)
        _parts->icon->setToolTip(toolTip);
}

void QtSystemTray::setContextMenu(const TrayMenu &menu) {
    auto built = std::make_unique<QMenu>();
    for (const TrayMenuEntry &entry : menu) {
        if (entry.isSeparator) {
            built->addSeparator();
            continue;
        }
        QAction *action = built->addAction(entry.label);
        action->setEnabled(entry.enabled);
        if (entry.action)
            QObject::connect(action, &QAction::triggered, action, entry.action);
    }
    // Attached as well, for the trays that open the menu themselves rather than report the click.
    if (_parts->icon)
        _parts->icon->setContextMenu(built.get());
    // The old menu may be the one whose entry runs this rebuild: it goes once that returns.
    if (_parts->menu)
        _parts->menu.release()->deleteLater();
    _parts->menu = std::move(built);
}

void QtSystemTray::popUpContextMenu() {
    // A menu that is already open stays where it is rather than jumping to the cursor.
    if (_parts->menu && !_parts->menu->isVisible())
        _parts->menu->popup(QCursor::pos());
}

void QtSystemTray::destroy() {
    if (_parts->icon)
        _parts->icon->hide();
    // Resetting empty pointers does nothing, so destroy() may run more than once, as it does in
    // the destructor after an explicit call.
    _parts->icon.reset();
    _parts->menu.reset();
}
