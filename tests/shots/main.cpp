#include "app/core/logger.h"
#include "layoutcheck.h"
#include "shotstage.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

// Renders every scene (or those whose "<feature>/<name>" contains one of the arguments) at
// the client's three reference sizes: build/shots/<feature>/<name>-<W>x<H>.png. With
// --check it writes no pictures: it checks the layout of every scene at those sizes and at
// the smallest window, at each of its text scales, prints each problem and fails when there
// is one.
int main(int argc, char *argv[]) {
    // Animations follow the stage's animation time only on the GUI thread's render loop.
    qputenv("QSG_RENDER_LOOP", "basic");
    // Glyph caches are filled in hash order: a fixed seed draws text the same on every run.
    qputenv("QT_HASH_SEED", "0");
    // Distance-field glyphs are sampled from an atlas laid out in the order glyphs were first
    // drawn, which depends on the frames drawn before the picture: their edges then differ by a
    // level or two between runs. Rasterised glyphs land on whole pixels wherever they sit.
    qputenv("QML_DISABLE_DISTANCEFIELD", "1");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("out"), QStringLiteral("Output folder."), QStringLiteral("dir"),
                      QStringLiteral("shots")});
    parser.addOption({QStringLiteral("check"), QStringLiteral("Check the layout instead of writing pictures.")});
    parser.addPositionalArgument(QStringLiteral("filter"), QStringLiteral("Scenes to render (default: all)."));
    parser.process(app);
    const QStringList filters = parser.positionalArguments();
    const QString out = parser.value(QStringLiteral("out"));
    const bool check = parser.isSet(QStringLiteral("check"));

    Logger::instance().setConsoleEnabled(false);
    ManualClock clock;
    Clock::setCurrent(&clock);
    QList<QSize> sizes = {QSize(450, 800), QSize(700, 900), QSize(1200, 1000)};
    if (check)
        sizes.prepend(QSize(400, 600));
    // The pictures are drawn at no system text scale; the check runs at each of its scales.
    QList<QPair<QSize, double>> cases;
    for (const double textScale : check ? LayoutCheck::textScales() : QList<double>{1.0})
        for (const QSize &size : sizes)
            cases.append({size, textScale});
    int written = 0;
    int problems = 0;
    for (const ShotScene &scene : shotScenes()) {
        const QString id = scene.feature + QLatin1Char('/') + scene.name;
        if (!filters.isEmpty() &&
            std::none_of(filters.begin(), filters.end(), [&id](const QString &filter) { return id.contains(filter); }))
            continue;
        if (!check)
            QDir().mkpath(out + QLatin1Char('/') + scene.feature);
        for (const auto &[size, textScale] : cases) {
            ShotStage stage(size, clock);
            LayoutCheck::useTextScale(textScale);
            scene.setup(stage);
            // Answers of the stand-ins arrive; then every entry motion ends (the longest, the
            // home screen's network card, after 1.4 s).
            if (!stage.holdsMoment()) {
                stage.settle(300);
                stage.finishAnimations(2000);
            }
            if (check) {
                for (const QString &problem : LayoutCheck::problems(stage.window().contentItem())) {
                    std::printf("%s %dx%d text scale %.2f: %s\n", qPrintable(id), size.width(), size.height(),
                                textScale, qPrintable(problem));
                    ++problems;
                }
                continue;
            }
            const QString path =
                QStringLiteral("%1/%2-%3x%4.png").arg(out, id).arg(size.width()).arg(size.height());
            if (!stage.window().grabWindow().save(path)) {
                qWarning("could not write %s", qPrintable(path));
                return 1;
            }
            std::printf("%s\n", qPrintable(path));
            ++written;
        }
    }
    if (check) {
        std::printf("%d layout problems\n", problems);
        return problems == 0 ? 0 : 1;
    }
    std::printf("%d pictures\n", written);
    return 0;
}
