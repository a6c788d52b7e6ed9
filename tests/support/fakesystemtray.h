#pragma once

#include "app/core/apperror.h"
#include "platform/systemtray.h"

#include <QStringList>

// The tray as its menu model: what was created, the tooltip and the entries, with a way to
// pick an entry or click the icon as a user would.
class FakeSystemTray : public SystemTray {
public:
    bool available = true;
    bool created = false;
    bool destroyed = false;
    QString iconPath;
    QString toolTip;
    TrayMenu menu;
    int menuBuilds = 0;
    int popUps = 0;

    void create(const QString &icon, const QString &tip) override {
        if (!available)
            throw AppError(QStringLiteral("No system tray is available on this desktop"));
        created = true;
        iconPath = icon;
        toolTip = tip;
    }
    void setToolTip(const QString &tip) override { toolTip = tip; }
    void setContextMenu(const TrayMenu &entries) override {
        menu = entries;
        ++menuBuilds;
    }
    void popUpContextMenu() override { ++popUps; }
    void destroy() override { destroyed = true; }

    // Separators read "---".
    QStringList labels() const {
        QStringList list;
        for (const TrayMenuEntry &entry : menu)
            list << (entry.isSeparator ? QStringLiteral("---") : entry.label);
        return list;
    }
    const TrayMenuEntry *entry(const QString &label) const {
        for (const TrayMenuEntry &entry : menu)
            if (!entry.isSeparator && entry.label == label)
                return &entry;
        return nullptr;
    }
    // Runs the entry's action; false when there is no such enabled entry.
    bool trigger(const QString &label) const {
        const TrayMenuEntry *found = entry(label);
        if (!found || !found->enabled || !found->action)
            return false;
        found->action();
        return true;
    }
    void send(Event event) { report(event); }
};
