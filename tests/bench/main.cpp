#include "app/core/logger.h"
#include "benchmarks.h"

#include <QApplication>

// The measurements of scripts/bench, one a start:
//   halvo_bench root|bare LAUNCH_NS   start to the first frame
//   halvo_bench connect RUNS          slider release to Connected
//   halvo_bench grid RUNS             a 1,000-server answer to the drawn grid
//   halvo_bench idle ROUNDS           the idle home screen's CPU against a reference window
//   halvo_bench legal ROUNDS          the hostile legal documents laid out, the scripts' own cost, the sanitiser's growth,
//                                     the service road
//   halvo_bench lists ROUNDS          50,000 devices and 50,000 plans to their bounded lists
//   halvo_bench dropped ROUNDS        a dropped command's end
int main(int argc, char *argv[]) {
    if (argc < 3)
        return 2;
    const QByteArray mode = argv[1];
    const QByteArray value = argv[2];
    QApplication app(argc, argv);
    Logger::instance().setConsoleEnabled(false);
    if (mode == "root" || mode == "bare")
        return startToFirstFrame(app, mode == "root", value.toLongLong());
    if (mode == "connect")
        return sliderReleaseToConnected(value.toInt());
    if (mode == "grid")
        return serverAnswerToDrawnGrid(value.toInt());
    if (mode == "idle")
        return idleHomeCpu(value.toInt(), 2000);
    if (mode == "legal")
        return hostileLegalLayout(value.toInt()) || scriptsOwnCost(value.toInt()) || sanitiserGrowth(value.toInt()) || legalServiceRoad(value.toInt());
    if (mode == "lists")
        return hugeListsAnswered(value.toInt());
    if (mode == "dropped")
        return droppedCommandEnds(value.toInt());
    return 2;
}
