/*
 * Hands the views two static functions, the route lookup and the restart, so no object lifetime is
 * involved.
 */
#include "viewwiring.h"

#include "app/startup/routes/apppages.h"
#include "app/views/app.h"
#include "app/views/views.h"
#include "halvovpnapp.h"

namespace ViewWiring {

void connect() {
    Views::setRouteLookup(&AppPages::find);
    App::setRestart(&HalvoVPNApp::_restartAppServices);
}

} // namespace ViewWiring
