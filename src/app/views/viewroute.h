#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// One named route as the views use it: the screen that fills it and the binding that
// prepares its controllers before the screen is built. Start-up gives the views its table.
struct ViewRoute {
    QString name;
    QUrl screen;
    std::function<void()> binding; // empty: no binding
    // Looks up the services the screen reads (after the binding ran); raises the locator's
    // error for one that is missing. Empty: the screen reads none.
    std::function<void()> lookUpServices;
};

// The route of a name; nullptr for an unknown name.
using RouteLookup = std::function<const ViewRoute *(const QString &name)>;
