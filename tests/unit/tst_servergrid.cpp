/*
 * Tests ServerGrid's layout, expansion, taps and notices, and the row updates of ServerListModel.
 * Each grid is built with hooks that read and write this test's fields when they are called: the
 * quick list, the full list, the sign-in and VPN flags, and the selected server. A test therefore
 * sets those fields, builds a grid, and drives it with taps, toggles and refreshes. It then checks
 * what the hooks recorded, the captured log lines and the notices in RecordingViews. init clears
 * every field before each test function and data row, so no selection or notice carries over. The
 * layout arithmetic is checked on its own through the static layoutFor, with no grid.
 */
#include "app/servers/servergrid.h"
#include "app/core/logger.h"
#include "app/views/icons.h"
#include "support/recordingviews.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// The id is the decimal number and the country is "Country <id>". Because the displayName hook
// returns the country, server 2 is logged as "Country 2".
QuickServer server(int id) {
    QuickServer::Fields fields;
    fields.id = QString::number(id);
    fields.country = QStringLiteral("Country %1").arg(id);
    fields.countryCode = QStringLiteral("DE");
    return QuickServer(fields);
}

// Builds consecutive ids starting at firstId; for example, servers(3, 100) gives "100", "101" and
// "102". A count of 0 gives an empty list.
QList<QuickServer> servers(int count, int firstId = 1) {
    QList<QuickServer> list;
    for (int i = 0; i < count; ++i)
        list.append(server(firstId + i));
    return list;
}

// Lists are compared by id, so two lists built separately with the same ids compare equal.
QStringList ids(const QList<QuickServer> &list) {
    QStringList out;
    for (const QuickServer &s : list)
        out.append(s.id());
    return out;
}
} // namespace

class TestServerGrid : public QObject {
    Q_OBJECT

    RecordingViews _views;
    // The hooks read these lists at call time, so reassigning them after grid() changes what the
    // grid sees at its next hook call.
    QList<QuickServer> _quick;
    QList<QuickServer> _all;
    bool _signedIn = true;
    bool _vpnActive = false;
    // This is what selectedServerId reports. The select hook sets it and the deselect hook clears
    // it, so a second tap sees the effect of the first.
    std::optional<QuickServer> _selected;
    // Records every select call in order, with the index the grid passed. The index is nullopt
    // when the grid could not place the server.
    QList<std::pair<QString, std::optional<int>>> _selections;
    int _deselects = 0;

    // Every hook captures this and reads or writes the fields live, so the grid never holds its
    // own copy of the test's state.
    std::unique_ptr<ServerGrid> grid() {
        ServerGrid::Hooks hooks;
        hooks.quickServers = [this] { return _quick; };
        hooks.allServers = [this] { return _all; };
        hooks.isSignedIn = [this] { return _signedIn; };
        hooks.isVpnActive = [this] { return _vpnActive; };
        hooks.selectedServerId = [this] { return _selected ? std::optional<QString>(_selected->id()) : std::nullopt; };
        hooks.select = [this](const QuickServer &s, std::optional<int> index) {
            _selections.append({s.id(), index});
            _selected = s;
        };
        hooks.deselect = [this] {
            ++_deselects;
            _selected.reset();
        };
        hooks.displayName = [](const QuickServer &s) { return s.country(); };
        return std::make_unique<ServerGrid>(hooks);
    }

private slots:
    void init() {
        _views.notices.clear();
        _quick.clear();
        _all.clear();
        _signedIn = true;
        _vpnActive = false;
        _selected.reset();
        _selections.clear();
        _deselects = 0;
    }

    // Every collapsed row here has 3 columns and 1 row, and "More" appears from 4 servers on.
    // Expanded rows have 4 columns; for example, 9 servers take 3 rows. viewAll appears only when
    // the full list is longer than the shown one, as in 12 of 13.
    void rowsAndButtonsFollowTheShownList_data() {
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("all");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("more");
        QTest::addColumn<bool>("viewAll");
        QTest::addColumn<bool>("showLess");
        QTest::newRow("collapsed, 0") << false << 0 << 0 << 3 << 1 << false << false << false;
        QTest::newRow("collapsed, 3") << false << 3 << 3 << 3 << 1 << false << false << false;
        QTest::newRow("collapsed, 4") << false << 4 << 4 << 3 << 1 << true << false << false;
        QTest::newRow("collapsed, 13") << false << 13 << 13 << 3 << 1 << true << false << false;
        QTest::newRow("expanded, 3") << true << 3 << 3 << 4 << 1 << false << false << false;
        QTest::newRow("expanded, 4") << true << 4 << 4 << 4 << 2 << false << false << true;
        QTest::newRow("expanded, 8") << true << 8 << 8 << 4 << 2 << false << false << true;
        QTest::newRow("expanded, 9") << true << 9 << 9 << 4 << 3 << false << false << true;
        QTest::newRow("expanded, 12 of 12") << true << 12 << 12 << 4 << 3 << false << false << true;
        QTest::newRow("expanded, 12 of 13") << true << 12 << 13 << 4 << 3 << false << true << true;
    }

    void rowsAndButtonsFollowTheShownList() {
        QFETCH(bool, expanded);
        QFETCH(int, shown);
        QFETCH(int, all);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(bool, more);
        QFETCH(bool, viewAll);
        QFETCH(bool, showLess);
        // layoutFor is static and pure, so no hooks or fields are involved.
        const ServerGrid::Layout layout = ServerGrid::layoutFor(expanded, shown, all);
        QCOMPARE(layout.columns, columns);
        QCOMPARE(layout.rows, rows);
        QCOMPARE(layout.more, more);
        QCOMPARE(layout.viewAll, viewAll);
        QCOMPARE(layout.showLess, showLess);
    }

    void expandingShowsTheFirstTwelveOfAllAndCollapsingTheQuickList_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expandedShown");
        QTest::addColumn<bool>("viewAll");
        // For each count, the expanded grid shows min(count, 12), so 13 gives 12. viewAll is
        // expected only above 12.
        for (int count : {4, 8, 9, 12, 13})
            QTest::newRow(qPrintable(QString::number(count))) << count << qMin(count, 12) << (count > 12);
    }

    void expandingShowsTheFirstTwelveOfAllAndCollapsingTheQuickList() {
        QFETCH(int, count);
        QFETCH(int, expandedShown);
        QFETCH(bool, viewAll);
        // With every count here at or below 15, the quick list equals the full list. Collapsing is
        // then expected to show all of it again.
        _quick = servers(qMin(count, 15));
        _all = servers(count);
        auto g = grid();
        // Every count here is at least 4, so "More" must be offered before it is tapped.
        QVERIFY(g->showMore());
        // Lines logged from here on are captured, so both the expand message and the collapse
        // message can be checked.
        LogCapture log;
        // The user is signed in and the VPN is off, so the tap is not blocked and must expand the
        // grid.
        QCOMPARE(g->tapMore(), ServerGrid::Outcome::Done);
        QVERIFY(g->isExpanded());
        QCOMPARE(g->shown()->count(), expandedShown);
        QCOMPARE(g->showViewAll(), viewAll);
        QCOMPARE(g->allServerCount(), count);
        QVERIFY(log.contains(QStringLiteral("🔍 [UI] Server list expanded - showing %1 servers").arg(expandedShown)));
        // toggleExpansion collapses the grid without going through tapMore's checks.
        g->toggleExpansion();
        QVERIFY(!g->isExpanded());
        QCOMPARE(g->shown()->count(), qMin(count, 15));
        QVERIFY(log.contains(QStringLiteral("🔍 [UI] Server list collapsed - showing %1 servers").arg(qMin(count, 15))));
    }

    // The collapsed view shows at most 15 of the 20 quick servers and is rebuilt from the quick
    // list on refresh. The expanded view is a snapshot taken when the grid expands, and a later
    // refresh does not change it.
    void theCollapsedListFollowsTheQuickListButTheExpandedOneStays() {
        _quick = servers(20);
        _all = servers(20);
        auto g = grid();
        QCOMPARE(g->shown()->count(), 15);
        _quick = servers(5, 100);
        g->refresh();
        QCOMPARE(ids(g->shown()->servers()), ids(servers(5, 100)));
        g->toggleExpansion();
        // Keeps the expanded ids so they can be compared after the lists behind them have changed.
        const QStringList expanded = ids(g->shown()->servers());
        _quick = servers(2, 200);
        _all = servers(2, 200);
        g->refresh();
        QCOMPARE(ids(g->shown()->servers()), expanded);
    }

    // A tap on the tile whose id is the selected one calls deselect, not select. It logs the
    // display name.
    void aTapOnTheSelectedTileClearsIt() {
        _quick = servers(4);
        _all = _quick;
        _selected = _quick[1];
        auto g = grid();
        LogCapture log;
        g->tapServer(1);
        QCOMPARE(_deselects, 1);
        QVERIFY(_selections.isEmpty());
        QVERIFY(log.contains(QStringLiteral("🎯 [UI] Server deselected: Country 2")));
        // The deselect hook cleared _selected, so this tap selects server "2" and passes its
        // place, 1.
        g->tapServer(1); // not selected any more: chosen again, with its place
        QCOMPARE(_selections, (QList<std::pair<QString, std::optional<int>>>{{"2", 1}}));
    }

    // The expanded view comes from the full list as it was when toggleExpansion ran. Server "7",
    // at index 6, is then missing from the new quick list, so the grid selects it with no index
    // and logs two error lines.
    void anExpandedTileMissingFromTheQuickListIsSelectedWithNoIndex() {
        _quick = servers(4);
        _all = servers(12);
        auto g = grid();
        g->toggleExpansion();
        _quick = servers(4, 50); // the lists changed after expanding
        LogCapture log;
        g->tapServer(6);
        QCOMPARE(_selections, (QList<std::pair<QString, std::optional<int>>>{{"7", std::nullopt}}));
        QVERIFY(log.contains(QStringLiteral("🚫 [ERROR] Server not found in quickServers list!")));
        QVERIFY(log.contains(QStringLiteral("🚫 [ERROR] This might be an expanded server from allServers")));
    }

    // Signed out means Login and no notice, whether or not the VPN is on. A signed-in user with
    // the VPN on gets Done and a "VPN Connected" notice. Index 7 with 5 servers gets Done and a
    // "Selection Error" notice.
    void blockedTapsAskForASignInOrShowANotice_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("vpnActive");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("login");
        QTest::addColumn<QString>("notice");
        QTest::newRow("signed out") << false << false << 0 << true << QString();
        QTest::newRow("signed out, VPN active") << false << true << 0 << true << QString();
        QTest::newRow("VPN active") << true << true << 0 << false << QString("VPN Connected");
        QTest::newRow("out of bounds") << true << false << 7 << false << QString("Selection Error");
    }

    void blockedTapsAskForASignInOrShowANotice() {
        QFETCH(bool, signedIn);
        QFETCH(bool, vpnActive);
        QFETCH(int, index);
        QFETCH(bool, login);
        QFETCH(QString, notice);
        _quick = servers(5);
        _all = _quick;
        _signedIn = signedIn;
        _vpnActive = vpnActive;
        auto g = grid();
        // Every row expects the tap to be refused: Login when signed out, otherwise Done with
        // nothing selected.
        const auto expected = login ? ServerGrid::Outcome::Login : ServerGrid::Outcome::Done;
        QCOMPARE(g->tapServer(index), expected);
        // "More" has no index and so cannot be out of bounds. In the other rows it must be blocked
        // in the same way and leave the grid collapsed.
        if (notice != "Selection Error") {
            QCOMPARE(g->tapMore(), expected);
            QVERIFY(!g->isExpanded());
        }
        QVERIFY(_selections.isEmpty());
        if (notice.isEmpty()) {
            QVERIFY(_views.notices.isEmpty());
            return;
        }
        // Looks up the recorded notice by the name given in the row.
        const Notice *shown = _views.find(notice);
        QVERIFY(shown);
        if (notice == "VPN Connected") {
            QCOMPARE(shown->text, QStringLiteral("Please disconnect VPN first before selecting a different server"));
            QCOMPARE(shown->durationMs, 5000);
            QCOMPARE(shown->background, QColor::fromRgba(0xFFE48348));
            // Both the tile tap and the "More" tap showed the notice, so two are recorded.
            QCOMPARE(_views.notices.size(), 2); // the tile and "More"
            QCOMPARE(shown->iconCodePoint, 61709);
            // The code point must map to a non-empty glyph in Icons.
            QVERIFY(!Icons::glyph(shown->iconCodePoint).isEmpty());
            QCOMPARE(shown->iconColor, QColor(Qt::white));
            // value_or(0) turns a missing size into 0, so an unset value fails the comparison.
            QCOMPARE(shown->iconSizeWp.value_or(0), 5.0);
            QCOMPARE(shown->cornerRadiusWp.value_or(0), 3.0);
            QCOMPARE(shown->marginWp.value_or(0), 4.0);
        } else {
            QCOMPARE(shown->text, QStringLiteral("Server selection failed. Please try again."));
            QCOMPARE(shown->background, QColor::fromRgba(0xFFD00F0F));
        }
    }

    // "Show less" still collapses while the VPN is on, although tapMore is blocked in that state.
    void showLessCollapsesWhileTheVpnIsActive() {
        _quick = servers(6);
        _all = servers(6);
        auto g = grid();
        g->tapMore();
        _vpnActive = true;
        g->toggleExpansion();
        QVERIFY(!g->isExpanded());
    }

    // setServers updates rows in place rather than resetting the model. Dropping id 3 and
    // appending id 9 emits one rowsRemoved and one rowsInserted signal, and setting an identical
    // list emits neither.
    void anUpdateKeepsTheRowsThatStay() {
        ServerListModel model;
        model.setServers(servers(5));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QList<QuickServer> next = servers(5);
        next.removeAt(2);
        next.append(server(9));
        model.setServers(next);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(ids(model.servers()), ids(next));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 1);
        model.setServers(next); // the same list again changes nothing
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 1);
    }
};

// Runs the tests under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestServerGrid)
#include "tst_servergrid.moc"
