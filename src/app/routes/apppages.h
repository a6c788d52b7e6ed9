#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

// The client's named routes, in their fixed order: the screen that fills each one and the
// binding that prepares its controllers before the screen is built (none for some).
class AppPages {
public:
    AppPages() = delete;

    struct Route {
        QString name;
        QUrl screen;
        std::function<void()> binding; // empty: no binding
        // Looks up the services the screen reads (after the binding ran); raises the
        // locator's error for one that is missing. Empty: the screen reads none.
        std::function<void()> lookUpServices;
    };

    static inline const QString kInitialRoute = QStringLiteral("/disclosure");

    static const QList<Route> &routes();
    // nullptr for an unknown name.
    static const Route *find(const QString &name);
};
