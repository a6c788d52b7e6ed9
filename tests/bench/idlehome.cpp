#include "app/core/clock.h"
#include "app/startup/appstartup.h"
#include "app/views/views.h"
#include "app/startup/viewwiring.h"
#include "app/views/viewsengine.h"
#include "benchmarks.h"
#include "support/homescene.h"

#include <QEventLoop>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <sys/resource.h>

namespace {
// CPU time so far: of the process (every thread: the UI, the render loop, the rasteriser),
// or of the calling (UI) thread alone.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// "<process> <UI thread>" CPU seconds per second of wall time while the event loop runs for ms.
QByteArray cpuPerSecond(int ms) {
    QElapsedTimer wall;
    const double process = cpuSeconds(RUSAGE_SELF);
    const double ui = cpuSeconds(RUSAGE_THREAD);
    wall.start();
    // An event loop of its own: QTest::qWait wakes every 10 ms, which would count itself.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    return QByteArray::number((cpuSeconds(RUSAGE_SELF) - process) / seconds, 'f', 4) + ' ' +
           QByteArray::number((cpuSeconds(RUSAGE_THREAD) - ui) / seconds, 'f', 4);
}

// The floor: a window of the same size whose one small item pulses without end, so the
// window is drawn again at every frame as it is under any perpetual animation. It animates
// only while shown, so the hidden row counts the home window alone.
const QByteArray kReference = "import QtQuick\n"
                              "Rectangle {\n"
                              "    property bool animating: false\n"
                              "    color: \"#0F172A\"\n"
                              "    Rectangle {\n"
                              "        anchors.centerIn: parent; width: 24; height: 24; radius: 12; color: \"#10B981\"\n"
                              "        SequentialAnimation on scale {\n"
                              "            running: animating\n"
                              "            loops: Animation.Infinite\n"
                              "            NumberAnimation { from: 0.8; to: 1.05; duration: 2000 }\n"
                              "            NumberAnimation { from: 1.05; to: 0.8; duration: 2000 }\n"
                              "        }\n"
                              "    }\n"
                              "}\n";
} // namespace

int idleHomeCpu(int rounds, int sampleMs) {
    ManualClock clock;
    Clock::setCurrent(&clock);
    QTemporaryDir dir;
    QFile reference(dir.filePath(QStringLiteral("Reference.qml")));
    if (!reference.open(QIODevice::WriteOnly))
        return 2;
    reference.write(kReference);
    reference.close();
    int result = 0;
    {
        QQuickView referenceView;
        referenceView.setResizeMode(QQuickView::SizeRootObjectToView);
        referenceView.resize(450, 800);
        referenceView.setSource(QUrl::fromLocalFile(reference.fileName()));

        QQuickView homeView;
        Views::instance()->reset();
        ViewWiring::connect();
        ViewsEngine::prepare(homeView.engine());
        homeView.setResizeMode(QQuickView::SizeRootObjectToView);
        homeView.resize(450, 800);
        HomeScene home(clock);
        home.signInAs(QStringLiteral("member"));
        home.setKillSwitch(true); // every perpetual animation of the screen runs
        home.loadNetworkAndServers();
        homeView.setInitialProperties({{QStringLiteral("initialRoute"), QStringLiteral("/home")}});
        homeView.setSource(AppStartup::kRootView);
        homeView.show();
        QTest::qWait(2000); // the entry animations
        if (!homeView.rootObject()) {
            std::fprintf(stderr, "idle: the home screen did not load\n");
            result = 1;
        }
        // Rounds of each state in turn, so a change of the machine's load falls on all three.
        for (int round = 0; round < rounds && result == 0; ++round) {
            homeView.show();
            QTest::qWait(300);
            std::printf("idle-home %s\n", cpuPerSecond(sampleMs).constData());
            homeView.hide();
            referenceView.show();
            referenceView.rootObject()->setProperty("animating", true);
            QTest::qWait(300);
            std::printf("idle-reference %s\n", cpuPerSecond(sampleMs).constData());
            referenceView.rootObject()->setProperty("animating", false);
            referenceView.hide();
            QTest::qWait(300);
            std::printf("idle-hidden %s\n", cpuPerSecond(sampleMs).constData());
            std::fflush(stdout);
        }
        homeView.setSource(QUrl()); // the screen goes before the controllers it reads
    }
    Views::instance()->reset();
    Clock::setCurrent(nullptr);
    return result;
}
