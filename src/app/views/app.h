#pragma once

#include "app/account/authcontroller.h"
#include "app/account/membershipcontroller.h"
#include "app/networkinfo/networkcontroller.h"
#include "app/account/passwordresetcontroller.h"
#include "app/servers/servercontroller.h"
#include "app/connection/slidercontroller.h"
#include "app/connection/vpncontroller.h"
#include "app/account/legalservice.h"
#include "app/core/servicelocator.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <functional>

template <class T> T *sharedInstance();
class QQmlEngine;
class QJSEngine;

// The registered controllers as QML sees them: each property reads the locator afresh
// (building a factory's object at its first look-up) and is none while nothing of its type
// is registered. servicesChanged follows every change of the locator, so a screen never
// holds a controller that was removed: bind to App.<controller>, never keep the pointer.
class App : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(AuthController *authController READ authController NOTIFY servicesChanged)
    Q_PROPERTY(VpnController *vpnController READ vpnController NOTIFY servicesChanged)
    Q_PROPERTY(ServerController *serverController READ serverController NOTIFY servicesChanged)
    Q_PROPERTY(NetworkController *networkController READ networkController NOTIFY servicesChanged)
    Q_PROPERTY(MembershipController *membershipController READ membershipController NOTIFY servicesChanged)
    Q_PROPERTY(LegalService *legalService READ legalService NOTIFY servicesChanged)
    Q_PROPERTY(PasswordResetController *passwordResetController READ passwordResetController NOTIFY servicesChanged)
    Q_PROPERTY(SliderController *sliderController READ sliderController NOTIFY servicesChanged)
    // More controllers join here, one property and one getter each.

public:
    static App *instance();
    static App *create(QQmlEngine *, QJSEngine *);

    AuthController *authController() { return registered<AuthController>(); }
    VpnController *vpnController() { return registered<VpnController>(); }
    ServerController *serverController() { return registered<ServerController>(); }
    NetworkController *networkController() { return registered<NetworkController>(); }
    MembershipController *membershipController() { return registered<MembershipController>(); }
    LegalService *legalService() { return registered<LegalService>(); }
    PasswordResetController *passwordResetController() { return registered<PasswordResetController>(); }
    SliderController *sliderController() { return registered<SliderController>(); }

    // What the error view's "Retry" runs, given by start-up: registers the core services
    // again and answers true when they all were.
    using Restart = std::function<QCoro::Task<bool>()>;
    static void setRestart(Restart restart);
    // The error view's "Retry": registers the core services again; once they are, the routes
    // on the stack are bound again and the page whose view failed is built anew.
    Q_INVOKABLE void restartAppServices();
    // A view that could not be built: logged under "[APP]".
    Q_INVOKABLE void reportViewError(const QString &error);
    // The failure of looking up the services route's screen reads ("" when all are there):
    // the view then fails into the error view instead of showing nothing.
    Q_INVOKABLE QString missingService(const QString &route);

signals:
    void servicesChanged();

private:
    friend App *sharedInstance<App>();
    App();
    void locatorChanged();
    QCoro::Task<> restartThenRebuild();
    template <class T> T *registered() {
        // A look-up may build an object; the locator's news of that is passed on later, as
        // the value being read is already the new one.
        _reading = true;
        T *object = nullptr;
        try {
            object = ServiceLocator::instance().tryFind<T>();
        } catch (const std::exception &error) {
            // A factory that cannot build (what it needs is not registered) reads as none:
            // no exception may reach the QML engine.
            reportLookupFailure(error);
        }
        _reading = false;
        keepFromQml(object);
        return object;
    }
    static void keepFromQml(QObject *object);
    static void reportLookupFailure(const std::exception &error);

    bool _reading = false;
    bool _announcePending = false;
    bool _viewFailed = false;
};
