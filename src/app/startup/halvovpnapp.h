#pragma once

#include <QCoro/QCoroTask>

// The root application's own operations (its view is qml/Main.qml).
class HalvoVPNApp {
public:
    HalvoVPNApp() = delete;

    // The error view's "Retry": takes a connection that is up down, drops every registration
    // but those of the objects that belong to the whole run, closes what it dropped and
    // registers the core services anew. True when they were all registered; never raises.
    static QCoro::Task<bool> _restartAppServices();
};
