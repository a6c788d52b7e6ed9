#include "app/startup/appstartup.h"
#include "app/core/appconstants.h"
#include "app/views/views.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[]) {
    // Binds the UI toolkit to the platform before any window, asset or preference is used.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("HalvoVPN"));
    QApplication::setWindowIcon(QIcon(AppConstants::kAppIcon));
    // What controllers show during start-up waits in the views until the root view runs.
    AppViews::setCurrent(Views::instance());
    AppStartup startup;
    startup.start();
    return app.exec();
}
