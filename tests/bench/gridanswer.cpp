#include "app/servers/servercontroller.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/backend/apiservice.h"
#include "app/startup/appstartup.h"
#include "app/views/views.h"
#include "app/startup/viewwiring.h"
#include "app/views/viewsengine.h"
#include "benchmarks.h"
#include "samples.h"
#include "support/homescene.h"
#include "support/inflight.h"
#include "support/serverfixtures.h"
#include "support/standinbackend.h"
#include "support/visualtree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

namespace {
const QString kServersPath = QStringLiteral("/custom/v1/servers");
constexpr int kServerCount = 1000;

// The backend's answer: 1,000 servers. Each run's list is another (other ids, the countries
// turned by one), so the grid has something new to draw every time.
QByteArray serverList(int run) {
    static const QStringList countries{"Germany", "Netherlands", "Japan", "United States", "France", "Singapore", "Canada"};
    QJsonArray list;
    for (int i = 0; i < kServerCount; ++i) {
        const int id = run * kServerCount + i + 1;
        QJsonObject record = ServerFixtures::record(QString::number(id), countries.at((i + run) % countries.size()));
        record.insert("ID", id);
        list.append(record);
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

using SteadyClock = std::chrono::steady_clock;

// Times one answer in two parts: the UI thread's work from the server list's reply reaching
// the client to the last change it makes to what the grid reads (the controller done
// loading: the lists applied, the grid's model and its tiles updated), then the frame that
// shows it (polish, synchronisation, drawing and the swap). The render loop may draw on a
// thread of its own: the frame's side only touches atomics. Under
// valgrind --tool=callgrind --instr-atstart=no --separate-threads=yes only the answer's work is
// counted, the UI thread's in its own file: instructions, steady on a busy machine.
class AnswerToFrame {
public:
    AnswerToFrame(QQuickWindow &window, ServerController &servers, ApiService &api) {
        for (QNetworkAccessManager *network : api.findChildren<QNetworkAccessManager *>())
            QObject::connect(network, &QNetworkAccessManager::finished, &_context, [this](QNetworkReply *reply) {
                if (reply->url().path() == kServersPath) {
                    _answered = SteadyClock::now();
                    _answeredCpu = threadCpuMs();
                    CALLGRIND_START_INSTRUMENTATION;
                }
            });
        QObject::connect(&servers, &ServerController::isLoadingChanged, &_context, [this, &servers] {
            if (!servers.isLoading() && _answered) {
                CALLGRIND_STOP_INSTRUMENTATION;
                _appliedAt = SteadyClock::now();
                _appliedCpu = threadCpuMs();
                _applied = true;
            }
        });
        QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &_context, [this] {
            if (_applied)
                _synchronised = true;
        }, Qt::DirectConnection);
        // HALVO_BENCH_TRACE=1: the log lines on standard error, timed from the answer.
        if (qEnvironmentVariableIsSet("HALVO_BENCH_TRACE"))
            _trace = Logger::instance().addSink([this](const QString &line) {
                if (_answered)
                    std::fprintf(stderr, "%8.2f %s\n", sinceAnswer(SteadyClock::now()), qPrintable(line));
            });
        QObject::connect(&window, &QQuickWindow::frameSwapped, &_context, [this] {
            if (_synchronised && !_done) {
                _swapped = SteadyClock::now();
                _done = true;
            }
        }, Qt::DirectConnection);
    }

    ~AnswerToFrame() { Logger::instance().removeSink(_trace); }

    void arm() {
        _answered.reset();
        _applied = _synchronised = _done = false;
    }
    bool done() const { return _done; }
    // The UI thread's CPU time and the wall time from the answer to the grid's last change.
    double uiCpuMs() const { return _appliedCpu - _answeredCpu; }
    double uiMs() const { return sinceAnswer(_appliedAt); }
    double frameMs() const { return std::chrono::duration<double, std::milli>(_swapped - _appliedAt).count(); }

private:
    double sinceAnswer(SteadyClock::time_point moment) const {
        return std::chrono::duration<double, std::milli>(moment - *_answered).count();
    }

    QObject _context;
    int _trace = 0;
    std::optional<SteadyClock::time_point> _answered;
    std::atomic<bool> _applied = false;
    std::atomic<bool> _synchronised = false;
    std::atomic<bool> _done = false;
    SteadyClock::time_point _appliedAt;
    double _answeredCpu = 0;
    double _appliedCpu = 0;
    SteadyClock::time_point _swapped;
};
} // namespace

int serverAnswerToDrawnGrid(int runs) {
    ManualClock clock;
    Clock::setCurrent(&clock);
    QQuickView view;
    Views::instance()->reset();
    ViewWiring::connect();
    ViewsEngine::prepare(view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(450, 800);
    view.show();
    int result = 0;
    {
        HomeScene home(clock);
        home.signInAs(QStringLiteral("member"));
        home.loadNetworkAndServers();
        view.setInitialProperties({{QStringLiteral("initialRoute"), QStringLiteral("/home")}});
        view.setSource(AppStartup::kRootView);
        QTest::qWait(1500); // the entry animations
        auto *servers = ServiceLocator::instance().find<ServerController>();
        AnswerToFrame probe(view, *servers, *ServiceLocator::instance().find<ApiService>());
        // One unmeasured answer first: the first build of the grid's tiles.
        QString shown;
        for (int run = 0; run <= runs && result == 0; ++run) {
            home.backend().answerRaw(kServersPath, serverList(run));
            probe.arm();
            servers->startServerRefresh();
            if (!QTest::qWaitFor([&] { return probe.done(); }, 60000)) {
                std::fprintf(stderr, "grid: run %d drew no frame after the answer\n", run);
                result = 1;
            }
            QQuickItem *label = VisualTree::first(view.rootObject(), QStringLiteral("tileLabel"));
            const QString expected = servers->getServerDisplayName(servers->quickServers().value(0));
            if (result == 0 && (servers->allServers().size() != kServerCount || !label || expected == shown ||
                                label->property("text").toString() != expected)) {
                std::fprintf(stderr, "grid: run %d does not show the new list\n", run);
                result = 1;
            }
            shown = expected;
            if (result == 0 && run > 0)
                std::printf("grid %.2f %.2f %.2f\n", probe.uiCpuMs(), probe.uiMs(), probe.frameMs());
            std::fflush(stdout);
            (void)QTest::qWaitFor([] { return nothingInFlight(); }, 60000);
            QTest::qWait(50);
        }
        view.setSource(QUrl()); // the screen goes before the controllers it reads
    }
    Views::instance()->reset();
    Clock::setCurrent(nullptr);
    return result;
}
