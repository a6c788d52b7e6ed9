#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// One line of the tray's context menu: a labelled entry, or a separator.
struct TrayMenuEntry {
    QString label;
    bool isSeparator = false;
    bool enabled = true;
    std::function<void()> action; // none for a header or a separator

    static TrayMenuEntry separator() { return TrayMenuEntry{QString(), true, false, {}}; }
};
using TrayMenu = QList<TrayMenuEntry>;

// The icon in the notification area with its context menu. The desktop controller owns
// one; tests use a fake that records the menu, since headless machines have no tray.
class SystemTray {
public:
    enum class Event { Click, RightClick, Other };

    virtual ~SystemTray() = default;

    // Shows the icon; raises AppError when the desktop has no notification area.
    virtual void create(const QString &iconPath, const QString &toolTip) = 0;
    virtual void setToolTip(const QString &toolTip) = 0;
    virtual void setContextMenu(const TrayMenu &menu) = 0;
    virtual void popUpContextMenu() = 0;
    virtual void destroy() = 0;

    void setEventHandler(std::function<void(Event)> handler) { _onEvent = std::move(handler); }

protected:
    void report(Event event) {
        if (_onEvent)
            _onEvent(event);
    }

private:
    std::function<void(Event)> _onEvent;
};

// QSystemTrayIcon with a QMenu (needs the QApplication that main creates).
class QtSystemTray : public SystemTray {
public:
    QtSystemTray();
    ~QtSystemTray() override;

    void create(const QString &iconPath, const QString &toolTip) override;
    void setToolTip(const QString &toolTip) override;
    void setContextMenu(const TrayMenu &menu) override;
    void popUpContextMenu() override;
    void destroy() override;

private:
    struct Parts;
    std::unique_ptr<Parts> _parts;
};
