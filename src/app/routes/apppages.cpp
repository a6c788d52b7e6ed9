/*
 * Holds the fixed route table and looks routes up by name. Each entry pairs a name with its
 * screen's resource URL and, for some, a binding's dependencies function. None of the entries set
 * lookUpServices, so it is empty for every route.
 */
#include "apppages.h"

#include "app/bindings/authbinding.h"
#include "app/bindings/homebinding.h"
#include "app/bindings/profilebinding.h"

namespace {
// Prefixes the screens folder of the resource tree, e.g. "home/HomeScreen.qml" gives
// qrc:/HalvoVPN/qml/screens/home/HomeScreen.qml.
QUrl screen(const char *path) { return QUrl(QStringLiteral("qrc:/HalvoVPN/qml/screens/") + QLatin1String(path)); }
} // namespace

const QList<AppPages::Route> &AppPages::routes() {
    // Built once, on the first call, and kept to program end, so the Route pointers that find
    // returns stay valid.
    static const QList<Route> table = {
        {kInitialRoute, screen("gate/DisclosureWrapper.qml"), {}},
        {QStringLiteral("/home"), screen("home/HomeScreen.qml"), &HomeBinding::dependencies},
        {QStringLiteral("/auth"), screen("auth/AuthScreen.qml"), &AuthBinding::dependencies},
        {QStringLiteral("/profile"), screen("profile/ProfileScreen.qml"), &ProfileBinding::dependencies},
        {QStringLiteral("/membership-plans"), screen("plans/MembershipPlansScreen.qml"), {}},
        {QStringLiteral("/dashboard"), screen("settings/DashboardScreen.qml"), &HomeBinding::dependencies},
        {QStringLiteral("/settings"), screen("settings/SettingsScreen.qml"), &HomeBinding::dependencies},
        {QStringLiteral("/supports"), screen("settings/SupportScreen.qml"), &HomeBinding::dependencies},
    };
    return table;
}

// Linear scan in table order; the first route whose name is exactly equal (case-sensitive) is
// returned.
const AppPages::Route *AppPages::find(const QString &name) {
    for (const Route &route : routes())
        if (route.name == name)
            return &route;
    return nullptr;
}
