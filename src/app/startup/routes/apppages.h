#pragma once

#include "app/views/viewroute.h"

#include <QList>
#include <QString>

// The client's named routes, in their fixed order: the screen that fills each one and the
// binding that prepares its controllers before the screen is built (none for some).
class AppPages {
public:
    AppPages() = delete;

    using Route = ViewRoute;

    static inline const QString kInitialRoute = QStringLiteral("/disclosure");

    static const QList<Route> &routes();
    // nullptr for an unknown name.
    static const Route *find(const QString &name);
};
