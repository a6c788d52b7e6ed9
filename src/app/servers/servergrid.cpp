/*
 * Decides what the network card's server grid shows and what a tap on it does. Server lists,
 * sign-in state, VPN state and selection all come from the Hooks, which by default look up the
 * controllers on each call. refresh and toggleExpansion pick a list and pass it to update. update
 * fills the shared ServerListModel, recomputes the Layout from the count actually shown and emits
 * the one layoutChanged signal behind every layout property. Each tap checks sign-in first and an
 * active VPN second; only then does it select, deselect or toggle.
 */
#include "servergrid.h"

#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/core/appviews.h"
#include "app/account/authcontroller.h"
#include "servercontroller.h"
#include "app/connection/vpncontroller.h"

namespace {
// mid(0, count) yields at most count servers: the whole list when it is shorter, and an empty list
// for an empty input.
QList<QuickServer> firstOf(const QList<QuickServer> &servers, int count) { return servers.mid(0, count); }
} // namespace

// Worked cases: collapsed with 15 shown gives 3 columns, 1 row and "More". Expanded with 12 shown
// of 40 gives 4 columns, 3 rows, "View All" and "Show Less". Expanded with 3 shown gives 4
// columns, 1 row and no buttons.
ServerGrid::Layout ServerGrid::layoutFor(bool expanded, int shown, int all) {
    Layout layout;
    layout.columns = expanded ? 4 : 3;
    if (!expanded) {
        layout.more = shown > 3;
        return layout;
    }
    if (shown > 3) {
        // Up to 8 shown servers fit in two rows of four; 9 or more take a third row.
        layout.rows = shown > 8 ? 3 : 2;
        // "View All" appears only when the expanded list is cut short of the full server count,
        // e.g. 12 of 40.
        layout.viewAll = shown < all;
        layout.showLess = true;
    }
    return layout;
}

// The defaults find the controllers at each call; one that is missing (a restart under way)
// reads as no servers, no account and no VPN, so nothing escapes into the view.
ServerGrid::Hooks ServerGrid::defaultHooks() {
    Hooks hooks;
    hooks.quickServers = [] {
        auto *servers = ServiceLocator::instance().tryFind<ServerController>();
        return servers ? servers->quickServers() : QList<QuickServer>();
    };
    hooks.allServers = [] {
        auto *servers = ServiceLocator::instance().tryFind<ServerController>();
        return servers ? servers->allServers() : QList<QuickServer>();
    };
    hooks.isSignedIn = [] {
        auto *auth = ServiceLocator::instance().tryFind<AuthController>();
        return auth && auth->isLoggedIn();
    };
    hooks.isVpnActive = [] {
        auto *vpn = ServiceLocator::instance().tryFind<VpnController>();
        const VpnStatus status = vpn ? vpn->status() : VpnStatus::Disconnected;
        // Establishing and connecting count as active, so taps are blocked during a connection
        // attempt as well as after it.
        return status == VpnStatus::Connected || status == VpnStatus::Connecting || status == VpnStatus::Establishing;
    };
    hooks.selectedServerId = []() -> std::optional<QString> {
        auto *servers = ServiceLocator::instance().tryFind<ServerController>();
        if (!servers || !servers->selectedServer())
            return std::nullopt;
        return servers->selectedServer()->id;
    };
    hooks.select = [](const QuickServer &server, std::optional<int> index) {
        if (auto *servers = ServiceLocator::instance().tryFind<ServerController>())
            servers->selectServerManually(server, index);
    };
    // Clears the selection in both places: the server controller's index and the VPN controller's
    // chosen server.
    hooks.deselect = [] {
        if (auto *servers = ServiceLocator::instance().tryFind<ServerController>())
            servers->setSelectedServerIndex(ServerController::kNoSelection);
        if (auto *vpn = ServiceLocator::instance().tryFind<VpnController>())
            vpn->setSelectedServer(std::nullopt);
    };
    hooks.displayName = [](const QuickServer &server) {
        auto *servers = ServiceLocator::instance().tryFind<ServerController>();
        // Falls back to the country, the same label the model uses when it has no display-name
        // function.
        return servers ? servers->getServerDisplayName(server) : server.country();
    };
    return hooks;
}

// The delegated constructor has already run refresh, so the first list reflects the controllers as
// they are now. The list-change connection is made only if a ServerController is registered at
// this moment.
ServerGrid::ServerGrid(QObject *parent) : ServerGrid(defaultHooks(), parent) {
    if (auto *servers = ServiceLocator::instance().tryFind<ServerController>()) {
        connect(servers, &ServerController::serverListsChanged, this, &ServerGrid::refresh);
    }
}

ServerGrid::ServerGrid(Hooks hooks, QObject *parent) : QObject(parent), _hooks(std::move(hooks)) {
    // Set before the first refresh so that every row's label goes through the hook from the start.
    _shown.setDisplayName(_hooks.displayName);
    refresh();
}

void ServerGrid::refresh() {
    // Recounted on every refresh because the "View All" decision compares the shown count against
    // it.
    _allServerCount = int(_hooks.allServers().size());
    // The expanded list stays as it was when the grid opened.
    update(_isExpanded ? _shown.servers() : firstOf(_hooks.quickServers(), kCollapsedListSize));
}

void ServerGrid::update(const QList<QuickServer> &list) {
    _shown.setServers(list);
    // Computed after setServers so the layout uses the count actually in the model, which can be
    // shorter than the list cap.
    _layout = layoutFor(_isExpanded, _shown.count(), _allServerCount);
    emit layoutChanged();
}

void ServerGrid::toggleExpansion() {
    _isExpanded = !_isExpanded;
    // Read before update so the new layout compares against the current total.
    _allServerCount = int(_hooks.allServers().size());
    if (_isExpanded) {
        // Expanding shows the first 12 of all servers; collapsing returns to the first 15 quick
        // servers.
        update(firstOf(_hooks.allServers(), kExpandedListSize));
        logLine(QStringLiteral("🔍 [UI] Server list expanded - showing %1 servers").arg(_shown.count()));
    } else {
        update(firstOf(_hooks.quickServers(), kCollapsedListSize));
        logLine(QStringLiteral("🔍 [UI] Server list collapsed - showing %1 servers").arg(_shown.count()));
    }
}

ServerGrid::Outcome ServerGrid::tapMore() {
    // Sign-in is checked before anything else; Login changes no state and leaves the next step to
    // the card.
    if (!_hooks.isSignedIn())
        return Outcome::Login;
    // While a VPN is active, the grid stays as it is and only the warning notice appears.
    if (_hooks.isVpnActive())
        showVpnConnectedNotice();
    else
        toggleExpansion();
    return Outcome::Done;
}

ServerGrid::Outcome ServerGrid::tapServer(int index) {
    if (!_hooks.isSignedIn())
        return Outcome::Login;
    if (_hooks.isVpnActive()) {
        showVpnConnectedNotice();
        return Outcome::Done;
    }
    const QList<QuickServer> &shown = _shown.servers();
    // The index comes from the view, so it is checked against the list currently in the model
    // before use.
    if (index < 0 || index >= shown.size()) {
        logLine(QStringLiteral("🚫 [ERROR] Server index out of bounds!"));
        Notice notice;
        notice.title = QStringLiteral("Selection Error");
        notice.text = QStringLiteral("Server selection failed. Please try again.");
        notice.background = NoticeColors::error;
        AppViews::current().showNotice(notice);
        return Outcome::Done;
    }
    const QuickServer server = shown[index];
    // A nullopt never equals an id, so with nothing selected the tap goes on to selection. Tapping
    // the tile that is already selected deselects it instead.
    if (_hooks.selectedServerId() == server.id()) {
        _hooks.deselect();
        logLine(QStringLiteral("🎯 [UI] Server deselected: ") + server.country());
        return Outcome::Done;
    }
    // The position is the first index in the quick list with the same id. A server taken from the
    // expanded all-servers list can be missing there, leaving nullopt.
    const QList<QuickServer> quick = _hooks.quickServers();
    std::optional<int> position;
    for (int i = 0; i < quick.size() && !position; ++i)
        if (quick[i].id() == server.id())
            position = i;
    if (!position) {
        logLine(QStringLiteral("🚫 [ERROR] Server not found in quickServers list!"));
        logLine(QStringLiteral("🚫 [ERROR] This might be an expanded server from allServers"));
    }
    // Selection still happens without a position; select receives nullopt in that case.
    _hooks.select(server, position);
    logLine(QStringLiteral("🎯 [UI] Server selected: ") + server.country());
    return Outcome::Done;
}

// A warning-coloured notice that stays for 5000 ms.
void ServerGrid::showVpnConnectedNotice() {
    Notice notice;
    notice.title = QStringLiteral("VPN Connected");
    notice.text = QStringLiteral("Please disconnect VPN first before selecting a different server");
    notice.background = NoticeColors::warning;
    notice.durationMs = 5000;
    notice.frame();
    notice.iconCodePoint = 61709; // information
    notice.iconSizeWp = 5;
    AppViews::current().showNotice(notice);
}
