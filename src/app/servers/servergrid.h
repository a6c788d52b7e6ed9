#pragma once

#include "quickserver.h"
#include "serverlistmodel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

// The network card's server grid: whether it is expanded, the list it shows, which rows and
// buttons it has, and what a tap on a tile or on "More" does. The card only draws it.
class ServerGrid : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isExpanded READ isExpanded NOTIFY layoutChanged)
    Q_PROPERTY(ServerListModel *shown READ shown CONSTANT)
    Q_PROPERTY(int columns READ columns NOTIFY layoutChanged)
    Q_PROPERTY(int rows READ rows NOTIFY layoutChanged)
    Q_PROPERTY(bool showMore READ showMore NOTIFY layoutChanged)
    Q_PROPERTY(bool showViewAll READ showViewAll NOTIFY layoutChanged)
    Q_PROPERTY(bool showShowLess READ showShowLess NOTIFY layoutChanged)
    Q_PROPERTY(int allServerCount READ allServerCount NOTIFY layoutChanged)

public:
    static constexpr int kCollapsedListSize = 15;
    static constexpr int kExpandedListSize = 12;

    // What a tap asks of the card.
    enum class Outcome { Done, Login };
    Q_ENUM(Outcome)

    // The rows and buttons for a shown list of `shown` servers out of `all`.
    struct Layout {
        int columns = 3;
        int rows = 1;
        bool more = false;
        bool viewAll = false;
        bool showLess = false;
    };
    static Layout layoutFor(bool expanded, int shown, int all);

    // Its neighbours, by default the registered controllers (found at each call).
    struct Hooks {
        std::function<QList<QuickServer>()> quickServers;
        std::function<QList<QuickServer>()> allServers;
        std::function<bool()> isSignedIn;
        // Connected, connecting or establishing.
        std::function<bool()> isVpnActive;
        std::function<std::optional<QString>()> selectedServerId;
        // A choice with its place in the quick list, or none.
        std::function<void(const QuickServer &, std::optional<int>)> select;
        std::function<void()> deselect;
        std::function<QString(const QuickServer &)> displayName;
    };
    static Hooks defaultHooks();

    // The QML form: the registered controllers, following their server lists.
    explicit ServerGrid(QObject *parent = nullptr);
    explicit ServerGrid(Hooks hooks, QObject *parent = nullptr);

    bool isExpanded() const { return _isExpanded; }
    ServerListModel *shown() { return &_shown; }
    int columns() const { return _layout.columns; }
    int rows() const { return _layout.rows; }
    bool showMore() const { return _layout.more; }
    bool showViewAll() const { return _layout.viewAll; }
    bool showShowLess() const { return _layout.showLess; }
    int allServerCount() const { return _allServerCount; }

    Q_INVOKABLE Outcome tapServer(int index);
    Q_INVOKABLE Outcome tapMore();
    // "Show Less" and an allowed "More".
    Q_INVOKABLE void toggleExpansion();
    // The server lists changed.
    void refresh();

signals:
    void layoutChanged();

private:
    void showVpnConnectedNotice();
    void update(const QList<QuickServer> &list);

    Hooks _hooks;
    ServerListModel _shown;
    bool _isExpanded = false;
    int _allServerCount = 0;
    Layout _layout;
};
