/*
 * Holds the route table as a function-local static built on first use and searched linearly by
 * find. Each route gives a name, its screen's resource URL, an optional binding that registers
 * factories, and an optional look-up that forces the named controllers to be located. The
 * disclosure route has neither a binding nor a look-up.
 */
#include "apppages.h"

#include "app/startup/bindings/authbinding.h"
#include "app/startup/bindings/homebinding.h"
#include "app/startup/bindings/profilebinding.h"
#include "app/account/authcontroller.h"
#include "app/networkinfo/networkcontroller.h"
#include "app/servers/servercontroller.h"
#include "app/connection/slidercontroller.h"
#include "app/connection/vpncontroller.h"
#include "app/core/servicelocator.h"

namespace {
// For example, "home/HomeScreen.qml" becomes "qrc:/HalvoVPN/qml/screens/home/HomeScreen.qml".
QUrl screen(const char *path) { return QUrl(QStringLiteral("qrc:/HalvoVPN/qml/screens/") + QLatin1String(path)); }

// The comma fold calls locate for each type from left to right and discards the results.
// lookUp<AuthController> on "/auth" locates the controller whose factory AuthBinding put.
template <class... Services> void lookUp() { (locate<Services>(), ...); }
} // namespace

const QList<AppPages::Route> &AppPages::routes() {
    static const QList<Route> table = {
        {kInitialRoute, screen("gate/DisclosureWrapper.qml"), {}, {}},
        {QStringLiteral("/home"), screen("home/HomeScreen.qml"), &HomeBinding::dependencies,
         &lookUp<AuthController, VpnController, ServerController, NetworkController, SliderController>},
        {QStringLiteral("/auth"), screen("auth/AuthScreen.qml"), &AuthBinding::dependencies, &lookUp<AuthController>},
        {QStringLiteral("/profile"), screen("profile/ProfileScreen.qml"), &ProfileBinding::dependencies,
         &lookUp<AuthController>},
        {QStringLiteral("/membership-plans"), screen("plans/MembershipPlansScreen.qml"), {}, &lookUp<AuthController>},
        {QStringLiteral("/dashboard"), screen("settings/DashboardScreen.qml"), &HomeBinding::dependencies, {}},
        {QStringLiteral("/settings"), screen("settings/SettingsScreen.qml"), &HomeBinding::dependencies,
         &lookUp<VpnController>},
        {QStringLiteral("/supports"), screen("settings/SupportScreen.qml"), &HomeBinding::dependencies, {}},
    };
    return table;
}

// Matches the first route whose name equals the string exactly, so matching is case-sensitive. The
// returned pointer points into the static table and stays valid for the rest of the run.
const AppPages::Route *AppPages::find(const QString &name) {
    for (const Route &route : routes())
        if (route.name == name)
            return &route;
    return nullptr;
}
