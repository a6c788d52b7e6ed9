/*
 * Tests the process-wide ServiceLocator: put, lazyPut, ensure, locate, tryFind, remove, reset and
 * route scopes. The two Registrable types record their onInit and onClose calls in a shared Hooks
 * log, so each test can check which hooks ran and in what order. Api looks up Storage inside its
 * own onInit, which makes the order of registration matter and observable. init rebinds g_hooks to
 * this test's log and resets the locator before each test, because the locator is a singleton and
 * would otherwise keep the previous test's registrations.
 */
#include "app/core/servicelocator.h"
#include "support/testing.h"

#include <QPointer>

namespace {
// Counts hook calls across the objects of a test.
struct Hooks {
    QStringList calls;
};
// Set by init to the current test's Hooks. The Registrable objects have no link to the test, so
// they record through this pointer.
Hooks *g_hooks = nullptr;

class Storage : public Registrable {
    Q_OBJECT
public:
    // The tag prefixes every recorded call, which tells instances apart, for example "first:init"
    // against "s2:init".
    explicit Storage(QString tag = QStringLiteral("storage")) : tag(std::move(tag)) {}
    void onInit() override { g_hooks->calls << tag + QStringLiteral(":init"); }
    void onClose() override { g_hooks->calls << tag + QStringLiteral(":close"); }
    QString tag;
};

// Looks up its dependency while it is registered, as the client's services do.
class Api : public Registrable {
    Q_OBJECT
public:
    // locate throws AppError when Storage is not registered, so an Api registered before Storage
    // fails inside its own onInit.
    void onInit() override { storage = locate<Storage>(); }
    Storage *storage = nullptr;
};
} // namespace

class ServiceLocatorTest : public QObject {
    Q_OBJECT
    Hooks hooks;
    // A reference to the singleton, shared by every test in the process, which is why init resets
    // it.
    ServiceLocator &locator = ServiceLocator::instance();

private slots:
    void init() {
        hooks = {};
        g_hooks = &hooks;
        locator.reset();
    }

    // put runs onInit before it returns and then hands back the same pointer. isRegistered and
    // tryFind report an unregistered type as false and nullptr without throwing.
    void putRunsInitAtOnceAndFindsByType() {
        auto *storage = locator.put(new Storage);
        QCOMPARE(hooks.calls, QStringList{"storage:init"});
        QCOMPARE(locate<Storage>(), storage);
        QVERIFY(locator.isRegistered<Storage>());
        QVERIFY(!locator.isRegistered<Api>());
        QCOMPARE(locator.tryFind<Api>(), nullptr);
    }

    void findingAnUnregisteredTypeRaisesANamedError() {
        try {
            locate<Api>();
            QFAIL("no error");
        } catch (const AppError &error) {
            // The message names the missing type.
            QCOMPARE(error.text(), QStringLiteral("Exception: Api not found. You need to register it first."));
        }
    }

    void dependencyOrderMatters() {
        // Api's onInit throws because Storage is absent, and the exception propagates out of put.
        QVERIFY_THROWS_EXCEPTION(AppError, locator.put(new Api));
        QVERIFY(!locator.isRegistered<Api>()); // nothing half-initialised stays behind
        // A lazy factory is not run at registration. Its failure shows only at the first lookup,
        // and the failed build does not remove the registration.
        locator.lazyPut<Api>([] { return new Api; });
        QVERIFY_THROWS_EXCEPTION(AppError, locate<Api>());
        QVERIFY(locator.isRegistered<Api>()); // the factory may be tried again
        auto *storage = locator.put(new Storage);
        // Once Storage exists, the retried factory builds an Api whose onInit finds that Storage.
        QCOMPARE(locate<Api>()->storage, storage);
    }

    void aSecondRegistrationKeepsTheFirstAndDropsTheNewOne() {
        auto *first = locator.put(new Storage("first"));
        QPointer<Storage> second = new Storage("second");
        // The existing object is returned. The new one is deleted at once, since the QPointer is
        // already null without processing events, and its onInit never runs.
        QCOMPARE(locator.put(second.data()), first);
        QVERIFY(second.isNull());
        QCOMPARE(hooks.calls, QStringList{"first:init"});
    }

    void ensureDoesNotConstructWhenRegistered() {
        int built = 0;
        auto make = [&] {
            ++built;
            return new Storage;
        };
        // ensure builds only when the type is not registered, so the second call returns the first
        // object and leaves the counter at 1.
        auto *first = locator.ensure<Storage>(make);
        QCOMPARE(locator.ensure<Storage>(make), first);
        QCOMPARE(built, 1);
        QCOMPARE(hooks.calls, QStringList{"storage:init"});
    }

    void lazyFactoryBuildsAtFirstLookUpOnly() {
        int built = 0;
        locator.lazyPut<Storage>([&] {
            ++built;
            return new Storage;
        });
        // The type counts as registered before anything is built.
        QVERIFY(locator.isRegistered<Storage>());
        QCOMPARE(built, 0);
        auto *storage = locate<Storage>();
        QCOMPARE(locate<Storage>(), storage);
        QCOMPARE(built, 1);
        QCOMPARE(hooks.calls, QStringList{"storage:init"});
        // A plain factory is gone with its object.
        QVERIFY(locator.remove<Storage>());
        QVERIFY(!locator.isRegistered<Storage>());
        QCOMPARE(locator.tryFind<Storage>(), nullptr);
        QCOMPARE(built, 1);
    }

    // The true flag keeps the factory after removal. The next lookup builds a fresh object, so the
    // calls run s1:init, s1:close, then s2:init.
    void rebuildOnDemandFactoryBuildsAFreshObjectAfterRemoval() {
        int built = 0;
        locator.lazyPut<Storage>([&] { return new Storage(QStringLiteral("s%1").arg(++built)); }, true);
        QPointer<Storage> first = locate<Storage>();
        QVERIFY(locator.remove<Storage>());
        QVERIFY(locator.isRegistered<Storage>());
        // Delivers the DeferredDelete events that deleteLater posted, which actually deletes the
        // removed object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        auto *second = locate<Storage>();
        QCOMPARE(second->tag, QStringLiteral("s2"));
        QCOMPARE(hooks.calls, (QStringList{"s1:init", "s1:close", "s2:init"}));
    }

    // lazyPut onto an existing registration is ignored: the direct object stays and the factory
    // never runs.
    void lazyPutDoesNotReplaceARegistration() {
        auto *storage = locator.put(new Storage("direct"));
        bool built = false;
        locator.lazyPut<Storage>([&] {
            built = true;
            return new Storage("lazy");
        });
        QCOMPARE(locate<Storage>(), storage);
        QVERIFY(!built);
    }

    // remove runs onClose at once but defers deletion to the event loop. A second remove finds
    // nothing and returns false.
    void removeRunsCloseAndDeletesLater() {
        QPointer<Storage> storage = locator.put(new Storage);
        QVERIFY(locator.remove<Storage>());
        QCOMPARE(hooks.calls, (QStringList{"storage:init", "storage:close"}));
        QVERIFY(!storage.isNull()); // still usable by code running in this turn
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(storage.isNull());
        QVERIFY(!locator.remove<Storage>());
    }

    // reset forgets registrations without calling onClose and without deleting anything, so the
    // test deletes the object itself.
    void resetDropsRegistrationsWithoutClosingThem() {
        QPointer<Storage> storage = locator.put(new Storage);
        locator.reset();
        QVERIFY(!locator.isRegistered<Storage>());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!storage.isNull());
        QCOMPARE(hooks.calls, QStringList{"storage:init"});
        delete storage.data();
    }

    // Only objects put between openRouteScope and closeRouteScope belong to the route. Closing an
    // unrelated route leaves them alone, and Storage, put before the scope, survives closing
    // "/home".
    void routeOwnedObjectsCloseWithTheirRoute() {
        locator.put(new Storage("startup"));
        locator.openRouteScope("/home");
        locator.put(new Api);
        locator.closeRouteScope();
        locator.closeRoute("/settings");
        QVERIFY(locator.isRegistered<Api>());
        locator.closeRoute("/home");
        QVERIFY(!locator.isRegistered<Api>());
        QVERIFY(locator.isRegistered<Storage>());
        // Api's close hook records nothing and Storage is never closed, so only the first init is
        // logged.
        QCOMPARE(hooks.calls, QStringList{"startup:init"});
    }

    // A binding registers factories; the object is built later, when the screen looks it
    // up, and still belongs to the route that registered the factory.
    void factoriesRegisteredByABindingBelongToItsRoute() {
        // The factory, not the later lookup, decides the route, so closing "/home" closes and
        // unregisters the plain Storage.
        locator.openRouteScope("/home");
        locator.lazyPut<Storage>([] { return new Storage("plain"); });
        locator.closeRouteScope();
        locate<Storage>();
        locator.closeRoute("/home");
        QVERIFY(!locator.isRegistered<Storage>());
        QCOMPARE(hooks.calls, (QStringList{"plain:init", "plain:close"}));

        hooks.calls.clear();
        locator.openRouteScope("/home");
        locator.lazyPut<Storage>([] { return new Storage("fenix"); }, true);
        locator.closeRouteScope();
        locate<Storage>();
        locator.closeRoute("/home");
        QCOMPARE(hooks.calls, (QStringList{"fenix:init", "fenix:close"}));
        // With rebuild on demand, closing the route closes the object but keeps the factory. The
        // next lookup builds a third logged init.
        QVERIFY(locator.isRegistered<Storage>()); // the factory stays
        locate<Storage>();
        QCOMPARE(hooks.calls.size(), 3);
    }
};

QTEST_GUILESS_MAIN(ServiceLocatorTest)
#include "tst_servicelocator.moc"
