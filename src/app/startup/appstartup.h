#pragma once

#include "app/core/logger.h"
#include "app/core/servicelocator.h"

#include <QUrl>
#include <QCoro/QCoroTask>

// The client's start-up, in its fixed order, in one place: undo what an unclean end left,
// set up the window, extract the tunnel components, load ".env", register every service
// and controller inside one guard, and run the root view.
class AppStartup {
public:
    static inline const QUrl kRootView = QUrl(QStringLiteral("qrc:/HalvoVPN/qml/Main.qml"));

    explicit AppStartup(QUrl rootView = kRootView);
    virtual ~AppStartup() = default;

    // Starts run() without awaiting it (main calls this before the event loop).
    void start();
    // The whole sequence; true when the root view was run, false when start-up stopped
    // before it (no usable ".env").
    QCoro::Task<bool> run();

protected:
    // The registrations inside the guard, one line each, in their fixed order: each object
    // finds the ones registered before it when it is registered.
    virtual QCoro::Task<> registerServices();

    // Registers an object (running its onInit) unless its type is registered already, and
    // logs the given line.
    template <class T, class Make> static T *registerService(Make make, const QString &line) {
        T *object = ServiceLocator::instance().ensure<T>(make);
        logLine(line);
        return object;
    }

private:
    QCoro::Task<> runDetached();
    QCoro::Task<> registerStorage();
    void registerAdmin();
    QCoro::Task<> _initializeWindowsDesktop();
    QCoro::Task<> _extractWindowsAssets();
    bool _loadConfiguration();
    QCoro::Task<> _performFinalVerification();
    void _runRootView();

    QUrl _rootView;
};
