/*
 * Drives a QuickMainWindow through its view with real events. A close event sent to the view is
 * accepted or refused according to setPreventClose. State changes set on the view come back as
 * signals on events(), and hide and show toggle isVisible.
 */
#include "platform/mainwindow.h"
#include "support/testing.h"

#include <QCloseEvent>
#include <QQuickView>

// The real window holds back its close on request and reports minimise and restore.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void theCloseIsHeldBackOnlyWhileAsked_data() {
        QTest::addColumn<bool>("prevent");
        QTest::newRow("held back") << true;
        QTest::newRow("normal close") << false;
    }
    void theCloseIsHeldBackOnlyWhileAsked() {
        QFETCH(bool, prevent);
        QuickMainWindow window;
        window.show();
        window.setPreventClose(prevent);
        // A refused close is reported once through closeRequested; an accepted one emits nothing.
        QSignalSpy requests(&window.events(), &MainWindowEvents::closeRequested);
        QCloseEvent close;
        QCoreApplication::sendEvent(window.view(), &close);
        QCOMPARE(close.isAccepted(), !prevent);
        QCOMPARE(requests.size(), prevent ? 1 : 0);
    }

    void minimiseAndRestoreAreReported() {
        QuickMainWindow window;
        window.show();
        QSignalSpy minimized(&window.events(), &MainWindowEvents::minimized);
        QSignalSpy restored(&window.events(), &MainWindowEvents::restored);
        window.view()->setWindowStates(Qt::WindowMinimized);
        // State changes arrive asynchronously from the window system, so the test waits up to the
        // shared hang limit. The other counter must stay unchanged, so each state change is
        // reported exactly once.
        QTRY_COMPARE_WITH_TIMEOUT(minimized.size(), 1, kHangLimitMs);
        QCOMPARE(restored.size(), 0);
        window.view()->setWindowStates(Qt::WindowNoState);
        QTRY_COMPARE_WITH_TIMEOUT(restored.size(), 1, kHangLimitMs);
        QCOMPARE(minimized.size(), 1);
    }

    void hideAndShow() {
        QuickMainWindow window;
        window.show();
        QVERIFY(window.isVisible());
        window.hide();
        QVERIFY(!window.isVisible());
        window.show();
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
