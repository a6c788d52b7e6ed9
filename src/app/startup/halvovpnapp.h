#pragma once

#include <QCoro/QCoroTask>

// The root application's own operations (its view is qml/Main.qml).
class HalvoVPNApp {
public:
    HalvoVPNApp() = delete;

    // The error view's "Retry": drops every registration and registers the core services
    // anew, closing the dropped objects of those types first. Never raises.
    static QCoro::Task<> _restartAppServices();
};
