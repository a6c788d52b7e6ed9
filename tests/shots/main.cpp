#include "app/core/logger.h"
#include "shotstage.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

// Renders every scene (or those whose "<feature>/<name>" contains one of the arguments) at
// the client's three reference sizes: build/shots/<feature>/<name>-<W>x<H>.png.
int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("out"), QStringLiteral("Output folder."), QStringLiteral("dir"),
                      QStringLiteral("shots")});
    parser.addPositionalArgument(QStringLiteral("filter"), QStringLiteral("Scenes to render (default: all)."));
    parser.process(app);
    const QStringList filters = parser.positionalArguments();
    const QString out = parser.value(QStringLiteral("out"));

    Logger::instance().setConsoleEnabled(false);
    ManualClock clock;
    Clock::setCurrent(&clock);
    const QList<QSize> sizes = {QSize(450, 800), QSize(700, 900), QSize(1200, 1000)};
    int written = 0;
    for (const ShotScene &scene : shotScenes()) {
        const QString id = scene.feature + QLatin1Char('/') + scene.name;
        if (!filters.isEmpty() &&
            std::none_of(filters.begin(), filters.end(), [&id](const QString &filter) { return id.contains(filter); }))
            continue;
        QDir().mkpath(out + QLatin1Char('/') + scene.feature);
        for (const QSize &size : sizes) {
            ShotStage stage(size, clock);
            scene.setup(stage);
            stage.settle(900);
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
    std::printf("%d pictures\n", written);
    return 0;
}
