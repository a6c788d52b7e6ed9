/*
 * Times one start to its first frame: a 450×800 view shows the client's root view, or a bare
 * one-colour file written to a temporary directory, and on the first swapped frame it prints the
 * milliseconds since LAUNCH_NS and the peak resident memory, then ends the event loop with 0.
 */
#include "app/startup/appstartup.h"
#include "app/startup/viewwiring.h"
#include "app/views/viewsengine.h"
#include "benchmarks.h"

#include <QApplication>
#include <QFile>
#include <QQuickView>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

namespace {
// VmHWM is the peak resident set, so a line "VmHWM:   5120 kB" gives 5120; -1 when the file or the
// line is missing.
long peakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The wall clock, not a steady one, so it is on the same scale as LAUNCH_NS, which is taken
// outside this process.
long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
} // namespace

int startToFirstFrame(QApplication &app, bool root, long long launchNs) {
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(450, 800);
    ViewWiring::connect();
    ViewsEngine::prepare(view.engine());
    QTemporaryDir dir;
    QUrl source = AppStartup::kRootView;
    if (!root) {
        QFile bare(dir.filePath(QStringLiteral("Bare.qml")));
        if (!bare.open(QIODevice::WriteOnly))
            return 2;
        bare.write("import QtQuick\nRectangle { color: \"#1E3A8A\" }\n");
        bare.close();
        source = QUrl::fromLocalFile(bare.fileName());
    }
    // Connected before the source is set and the view shown, so the first frame cannot pass
    // unseen; single-shot, so only that frame prints.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &app, [&] {
        std::printf("%.1f %ld\n", double(nowNs() - launchNs) / 1e6, peakRssKb());
        std::fflush(stdout);
        app.exit(0);
    }, Qt::SingleShotConnection);
    view.setSource(source);
    view.show();
    return app.exec();
}
