#include "app/startup/appstartup.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    // Binds the UI toolkit to the platform before any window, asset or preference is used.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("HalvoVPN"));
    AppStartup startup;
    startup.start();
    return app.exec();
}
