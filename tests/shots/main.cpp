#include "app/core/logger.h"
#include "checkreport.h"
#include "layoutcheck.h"
#include "shotstage.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QQuickItem>

#include <cstdio>

// Renders every scene (or those whose "<feature>/<name>" contains one of the arguments) at
// the client's three reference sizes: build/shots/<feature>/<name>-<W>x<H>.png (at a system
// text scale given with --text-scale, <name>-<W>x<H>@<scale>.png). With
// --check it writes no pictures: it checks the layout of those scenes at those sizes and at
// the smallest window, at each of its text scales, prints each problem and fails when there
// is one not on its feature's list of known faults (tests/shots/knownfaults/), or when the
// check misses the fault of a scene broken on purpose; --write-known-faults writes the lists
// of the features checked from the faults found instead.
int main(int argc, char *argv[]) {
    // Animations follow the stage's animation time only on the GUI thread's render loop.
    qputenv("QSG_RENDER_LOOP", "basic");
    // Glyph caches are filled in hash order: a fixed seed draws text the same on every run.
    qputenv("QT_HASH_SEED", "0");
    // Distance-field glyphs are sampled from an atlas laid out in the order glyphs were first
    // drawn, which depends on the frames drawn before the picture: their edges then differ by a
    // level or two between runs. Rasterised glyphs land on whole pixels wherever they sit.
    qputenv("QML_DISABLE_DISTANCEFIELD", "1");
    // Each problem reaches the log whole, between the library's own warnings.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("out"), QStringLiteral("Output folder."), QStringLiteral("dir"),
                      QStringLiteral("shots")});
    parser.addOption({QStringLiteral("check"), QStringLiteral("Check the layout instead of writing pictures.")});
    parser.addOption({QStringLiteral("write-known-faults"),
                      QStringLiteral("With --check: list the faults found as the known faults of their features.")});
    parser.addOption({QStringLiteral("text-scale"),
                      QStringLiteral("Draw the pictures at this system text scale (<name>-<W>x<H>@<scale>.png)."),
                      QStringLiteral("scale"), QStringLiteral("1")});
    parser.addPositionalArgument(QStringLiteral("filter"), QStringLiteral("Scenes to render (default: all)."));
    parser.process(app);
    const QStringList filters = parser.positionalArguments();
    const QString out = parser.value(QStringLiteral("out"));
    const bool check = parser.isSet(QStringLiteral("check"));
    const double pictureScale = parser.value(QStringLiteral("text-scale")).toDouble();
    if (pictureScale <= 0) {
        qWarning("--text-scale takes a number above 0");
        return 1;
    }

    Logger::instance().setConsoleEnabled(false);
    ManualClock clock;
    Clock::setCurrent(&clock);
    QList<QSize> sizes = {QSize(450, 800), QSize(700, 900), QSize(1200, 1000)};
    if (check)
        sizes.prepend(QSize(400, 600));
    // The pictures are drawn at one system text scale; the check runs at each of its scales,
    // the first of them none, which the others' texts are compared with.
    const QList<double> textScales = check ? LayoutCheck::textScales() : QList<double>{pictureScale};
    QList<QPair<QSize, double>> cases;
    for (const QSize &size : sizes)
        for (const double textScale : textScales)
            cases.append({size, textScale});
    int written = 0;
    CheckReport report(QStringLiteral(HALVO_KNOWN_FAULTS_DIR));
    for (const ShotScene &scene : shotScenes()) {
        const QString id = scene.feature + QLatin1Char('/') + scene.name;
        if (!filters.isEmpty() &&
            std::none_of(filters.begin(), filters.end(), [&id](const QString &filter) { return id.contains(filter); }))
            continue;
        if (!check)
            QDir().mkpath(out + QLatin1Char('/') + scene.feature);
        LayoutCheck::TextSizes unscaled;
        for (const auto &[size, textScale] : cases) {
            // The window starts at its text scale, as the client does: a scale changed under a
            // shown window may settle its texts otherwise.
            LayoutCheck::useTextScale(textScale);
            ShotStage stage(size, clock);
            scene.setup(stage);
            // Answers of the stand-ins arrive; then every entry motion ends (the longest, the
            // home screen's network card, after 1.4 s).
            if (!stage.holdsMoment()) {
                stage.settle(300);
                stage.finishAnimations(2000);
            }
            if (check) {
                QQuickItem *root = stage.window().contentItem();
                const bool isUnscaled = textScale == textScales.first();
                if (isUnscaled)
                    unscaled = LayoutCheck::textSizes(root);
                QList<LayoutCheck::Problem> found;
                for (const QString &error : stage.loadErrors())
                    found.append({QStringLiteral("the scene"), QStringLiteral("its QML fails to load"), error});
                found << LayoutCheck::problems(root, textScale, isUnscaled ? LayoutCheck::TextSizes() : unscaled);
                report.add(scene, size, textScale, found);
                continue;
            }
            for (const QString &error : stage.loadErrors())
                qWarning("%s: %s", qPrintable(id), qPrintable(error));
            const QString scaleMark = textScale == 1.0 ? QString() : QStringLiteral("@%1").arg(textScale);
            const QString path =
                QStringLiteral("%1/%2-%3x%4%5.png").arg(out, id).arg(size.width()).arg(size.height()).arg(scaleMark);
            if (!stage.window().grabWindow().save(path)) {
                qWarning("could not write %s", qPrintable(path));
                return 1;
            }
            std::printf("%s\n", qPrintable(path));
            ++written;
        }
    }
    if (check)
        return report.finish(parser.isSet(QStringLiteral("write-known-faults")));
    std::printf("%d pictures\n", written);
    return 0;
}
