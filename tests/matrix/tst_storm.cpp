// A storm over the simulated machine: for each seed, a scenario of 5 to 20 things happening to
// the client (the user's steps, hard kills, sing-box dying, interfaces vanishing, the backend
// refusing) while the tools fail now and then in every way they can; then every fault stops,
// the user quits, starts the client once more and quits, and the machine must be as the user
// found it. Each seed runs in a child process of its own, so a crash is the seed's alone and
// the leaked objects of a client killed hard stay with it.
//
//   storm --first S --count N [--jobs J] [--shrink] [--known FILE]
//       runs seeds S..S+N-1, J at a time; prints each failing seed with its sentence (shrunk to
//       its shortest failing form with --shrink) and a line of counts; exits 1 when a seed
//       failed that FILE (one seed a line, # comments) does not name as known to fail.
//   storm --seeds A,B,... [--jobs J] [--shrink] [--known FILE]   the same for the seeds named.
//   storm --seed S        runs one seed here and prints what happened.
//   storm --scenario F    runs the scenario of file F here (as the shrinking prints them; the
//                         storm's findings in storm-found/ are such files, each a named test).
#include "stormrun.h"

#include "support/backendfixture.h"
#include "support/clientfolders.h"
#include "support/recordingviews.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <deque>
#include <map>

using namespace Storm;

namespace {

constexpr char kResultMark[] = "STORM-RESULT ";

// Runs one scenario in this process and prints its outcome as one marked line: exit code 1
// when it failed, unless it is known to fail.
int runHere(const Scenario &scenario, bool knownToFail = false) {
    // Every temporary folder of the run inside one, removed at the end by hand.
    const QTemporaryDir temporary;
    qputenv("TMPDIR", temporary.path().toLocal8Bit());
    auto world = std::make_unique<BackendFixture>();
    if (!world->backend.isRunning()) {
        std::fprintf(stderr, "the stand-in backend did not start\n");
        return 2;
    }
    world->signIn(QStringLiteral("member"));
    QDir().mkpath(Platform::folders().executableDir());
    QDir().mkpath(Platform::folders().documentsDir());
    ClientFolders::placeStandinComponents(Platform::folders());
    RecordingViews views;
    const Outcome outcome = run(*world, scenario);
    QJsonObject result = outcome.toJson();
    result.insert("events", int(scenario.steps.size()));
    std::printf("%s%s\n", kResultMark, QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    if (!outcome.problems.isEmpty())
        std::printf("FAILED%s: %s\n", knownToFail ? " (known)" : "", qPrintable(outcome.problems.join(QStringLiteral("; "))));
    else if (knownToFail)
        std::printf("passes now: mark it knownToFail false\n");
    std::fflush(stdout);
    // The leaked objects of the clients killed hard are never destroyed: their code would
    // run. The stand-ins end with this process.
    QDir(temporary.path()).removeRecursively();
    std::_Exit(outcome.problems.isEmpty() || knownToFail ? 0 : 1);
}

struct Result {
    bool crashed = false;
    QString crash; // how the child ended, when it did not print an outcome
    int events = 0;
    Outcome outcome;
    bool failed() const { return crashed || !outcome.problems.isEmpty(); }
    QString problems() const {
        return crashed ? crash : outcome.problems.join(QStringLiteral("; "));
    }
};

// Runs each scenario in a child process of this program, jobs at a time.
std::vector<Result> runAll(const std::vector<Scenario> &scenarios, int jobs) {
    std::vector<Result> results(scenarios.size());
    QTemporaryDir files;
    std::deque<size_t> waiting;
    for (size_t index = 0; index < scenarios.size(); ++index)
        waiting.push_back(index);
    int running = 0;
    QEventLoop loop;
    const auto next = [&](auto &self) -> void {
        while (running < jobs && !waiting.empty()) {
            const size_t index = waiting.front();
            waiting.pop_front();
            const QString file = files.filePath(QStringLiteral("scenario-%1.json").arg(index));
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(QJsonDocument(toJson(scenarios[index])).toJson(QJsonDocument::Compact));
            out.close();
            auto *child = new QProcess;
            // The child ends without tidying up (the leaked objects of a client killed hard
            // must not run): its temporary folders go with this one.
            const QString temp = files.filePath(QStringLiteral("temp-%1").arg(index));
            QDir().mkpath(temp);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TMPDIR"), temp);
            child->setProcessEnvironment(environment);
            child->setProcessChannelMode(QProcess::SeparateChannels);
            child->setStandardErrorFile(QProcess::nullDevice());
            ++running;
            QObject::connect(child, &QProcess::finished, [&, child, index, self](int code, QProcess::ExitStatus status) {
                Result &result = results[index];
                const QList<QByteArray> lines = child->readAllStandardOutput().split('\n');
                bool found = false;
                Outcome told;
                for (const QByteArray &line : lines)
                    if (line.startsWith(kStepMark))
                        told.sentence << QString::fromUtf8(line.mid(int(sizeof(kStepMark)) - 1));
                    else if (line.startsWith(kFaultMark)) {
                        const QJsonArray fault = QJsonDocument::fromJson(line.mid(int(sizeof(kFaultMark)) - 1)).array();
                        told.faults.push_back({{fault[0].toString(), fault[1].toInt()}, FaultyCommandRunner::Fault(fault[2].toInt())});
                    }
                    else if (line.startsWith(kResultMark)) {
                        const QJsonObject json = QJsonDocument::fromJson(line.mid(int(sizeof(kResultMark)) - 1)).object();
                        result.outcome = Outcome::fromJson(json);
                        result.events = json.value("events").toInt();
                        found = true;
                    }
                if (!found) {
                    result.crashed = true;
                    result.outcome = told;
                    result.crash = status == QProcess::CrashExit ? QStringLiteral("the client crashed (after the last event told)")
                                                                 : QStringLiteral("the run ended with exit code %1").arg(code);
                }
                child->deleteLater();
                QDir(files.filePath(QStringLiteral("temp-%1").arg(index))).removeRecursively();
                --running;
                if (waiting.empty() && running == 0)
                    loop.quit();
                else
                    self(self);
            });
            child->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--scenario"), file});
        }
    };
    next(next);
    if (running > 0)
        loop.exec();
    return results;
}

// The scenario's shortest failing form: events left out, then faults, while it still fails.
std::pair<Scenario, Result> shrink(Scenario scenario, Result result, int jobs) {
    // Runs the candidates and takes the first that still fails; false when none does.
    const auto takeFirstFailing = [&](const std::vector<Scenario> &candidates) {
        const std::vector<Result> tried = runAll(candidates, jobs);
        for (size_t index = 0; index < tried.size(); ++index)
            if (tried[index].failed()) {
                scenario = candidates[index];
                result = tried[index];
                return true;
            }
        return false;
    };
    for (bool smaller = true; smaller;) {
        std::vector<Scenario> candidates;
        for (size_t index = 0; index < scenario.steps.size(); ++index) {
            Scenario candidate = scenario;
            candidate.steps.erase(candidate.steps.begin() + qsizetype(index));
            candidates.push_back(candidate);
        }
        smaller = takeFirstFailing(candidates);
    }
    // The faults that came in the shortest sequence; then fewer of them.
    std::set<FaultCall> faults;
    for (const auto &[call, fault] : result.outcome.faults)
        faults.insert(call);
    scenario.allowedFaults = faults;
    for (bool smaller = !faults.empty(); smaller;) {
        std::vector<Scenario> candidates;
        for (const FaultCall &call : *scenario.allowedFaults) {
            Scenario candidate = scenario;
            candidate.allowedFaults->erase(call);
            candidates.push_back(candidate);
        }
        smaller = takeFirstFailing(candidates);
    }
    return {scenario, result};
}

QSet<quint32> knownSeeds(const QString &path) {
    QSet<quint32> seeds;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return seeds;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QByteArray seed = line.left(line.indexOf('#')).trimmed();
        if (!seed.isEmpty())
            seeds.insert(seed.toUInt());
    }
    return seeds;
}

QString sentenceOf(const Result &result) {
    return result.outcome.sentence.join(QStringLiteral("; "));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"first", "first seed", "S", "1"},
                       {"count", "how many seeds", "N", "10"},
                       {"jobs", "seeds run side by side", "J", "1"},
                       {"shrink", "shrink each failing seed"},
                       {"known", "seeds known to fail", "FILE"},
                       {"seeds", "these seeds (a comma-separated list) instead", "LIST"},
                       {"seed", "run one seed here", "S"},
                       {"scenario", "run the scenario of a file here", "F"}});
    parser.process(app);
    if (parser.isSet("scenario")) {
        QFile file(parser.value("scenario"));
        file.open(QIODevice::ReadOnly);
        const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        return runHere(fromJson(json), json.value("knownToFail").toBool());
    }
    if (parser.isSet("seed")) {
        const Scenario scenario = draw(parser.value("seed").toUInt());
        std::printf("seed %u: %s\n", scenario.seed, qPrintable(startText(scenario.start)));
        return runHere(scenario);
    }

    const quint32 first = parser.value("first").toUInt();
    const int count = parser.value("count").toInt();
    const int jobs = std::max(1, parser.value("jobs").toInt());
    const QSet<quint32> known = knownSeeds(parser.value("known"));
    std::vector<Scenario> scenarios;
    if (parser.isSet("seeds"))
        for (const QString &seed : parser.value("seeds").split(QLatin1Char(','), Qt::SkipEmptyParts))
            scenarios.push_back(draw(seed.toUInt()));
    else
        for (int index = 0; index < count; ++index)
            scenarios.push_back(draw(first + quint32(index)));
    QElapsedTimer took;
    took.start();
    const std::vector<Result> results = runAll(scenarios, jobs);

    int events = 0, faults = 0, failures = 0, unexpected = 0, knownPassing = 0;
    for (size_t index = 0; index < results.size(); ++index) {
        const Result &result = results[index];
        const quint32 seed = scenarios[index].seed;
        events += result.events;
        faults += int(result.outcome.faults.size());
        const bool isKnown = known.contains(seed);
        if (!result.failed()) {
            if (isKnown) {
                ++knownPassing;
                std::printf("seed %u passes now: take it off the known list\n", seed);
            }
            continue;
        }
        ++failures;
        unexpected += isKnown ? 0 : 1;
        Scenario shown = scenarios[index];
        Result shownResult = result;
        if (parser.isSet("shrink"))
            std::tie(shown, shownResult) = shrink(shown, result, jobs);
        std::printf("seed %u FAILED%s: %s\n    => %s\n", seed, isKnown ? " (known)" : "", qPrintable(sentenceOf(shownResult)),
                    qPrintable(shownResult.problems()));
        if (parser.isSet("shrink")) // to replay: save it to a file, run --scenario <file>
            std::printf("    scenario: %s\n", QJsonDocument(toJson(shown)).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    }
    // What the seeds covered: each kind of event and of fault, how often.
    std::map<QString, int> kinds;
    for (size_t index = 0; index < results.size(); ++index) {
        for (const Step &step : scenarios[index].steps)
            ++kinds[eventText(step.event)];
        for (const auto &[call, fault] : results[index].outcome.faults)
            ++kinds[QStringLiteral("a command ") + faultText(fault)];
    }
    QStringList covered;
    for (const auto &[kind, times] : kinds)
        covered << QStringLiteral("%1 x%2").arg(kind).arg(times);
    std::printf("covered: %s\n", qPrintable(covered.join(QStringLiteral(", "))));
    std::printf("storm: %d seeds, %d events, %d faults, %d failures (%d known to fail, %d of those now pass), %lld s\n",
                int(results.size()), events, faults, failures, failures - unexpected, knownPassing, took.elapsed() / 1000);
    return unexpected > 0 ? 1 : 0;
}
