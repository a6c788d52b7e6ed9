#pragma once

#include "apperror.h"
#include "registrable.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

// Process-wide registry of long-lived services and controllers, keyed by type.
//
// put() registers an object and runs its onInit() at once. Registering a type that is
// already registered keeps the existing object and drops the new one, so callers that
// want to avoid constructing a duplicate use ensure(), which checks before building.
// Objects registered while a route scope is open belong to that route and are removed
// (onClose() run) when the route closes; so do objects built later by a factory that was
// registered while the scope was open. An onInit() that throws leaves the type as it was
// before (unregistered, or its factory kept) and the failure reaches the caller.
class ServiceLocator {
public:
    using Factory = std::function<Registrable *()>;

    static ServiceLocator &instance();

    template <class T> T *put(T *object) { return static_cast<T *>(putObject(key<T>(), object)); }

    template <class T, class Make> T *ensure(Make make) {
        if (T *existing = tryFind<T>())
            return existing;
        return put<T>(make());
    }

    // The factory runs at the first look-up. With rebuildOnDemand the factory stays after
    // remove() and builds a fresh object at the next look-up.
    template <class T> void lazyPut(std::function<T *()> factory, bool rebuildOnDemand = false) {
        lazyPutFactory(key<T>(), [factory] { return static_cast<Registrable *>(factory()); },
                       rebuildOnDemand);
    }

    template <class T> bool isRegistered() const { return isRegisteredKey(key<T>()); }

    // Builds a lazily registered object if needed; nullptr when the type is unknown.
    template <class T> T *tryFind() { return static_cast<T *>(findKey(key<T>())); }

    template <class T> T *find() {
        if (T *object = tryFind<T>())
            return object;
        throw AppError(QStringLiteral("%1 not found. You need to register it first.").arg(typeName<T>()));
    }

    template <class T> bool remove() { return removeKey(key<T>()); }
    // Ends the registration as remove() does (onClose() runs) but hands the object to the
    // caller instead of deleting it; nullptr when nothing of the type is registered.
    template <class T> T *take() { return static_cast<T *>(takeKey(key<T>())); }

    // Drops every registration and route record without closing the objects: their
    // timers and background work go on until they end by themselves.
    void reset();
    // As reset(), but the registrations of the objects keep accepts stay as they are (their
    // onInit() does not run again). Gives the objects whose registration was dropped.
    std::vector<Registrable *> resetKeeping(const std::function<bool(const Registrable *)> &keep);
    // The objects registered now (factories not yet built have none).
    std::vector<Registrable *> objects() const;

    // Route scopes: registrations made between openRoute(name) and the matching
    // closeScope() belong to that route; closeRoute(name) removes them.
    void openRouteScope(const QString &route);
    void closeRouteScope();
    void closeRoute(const QString &route);

    // Told after every change of what the locator holds (a registration, a removal, a route
    // close, a reset), so views re-read what they show. One listener; nullptr removes it.
    void setChangeListener(std::function<void()> listener) { _changed = std::move(listener); }

private:
    struct Entry {
        Registrable *object = nullptr;
        Factory factory;
        bool rebuildOnDemand = false;
    };

    template <class T> static std::type_index key() { return std::type_index(typeid(T)); }
    template <class T> static QString typeName() { return QString::fromLatin1(T::staticMetaObject.className()); }

    Registrable *putObject(std::type_index key, Registrable *object);
    void lazyPutFactory(std::type_index key, Factory factory, bool rebuildOnDemand);
    bool isRegisteredKey(std::type_index key) const;
    Registrable *findKey(std::type_index key);
    bool removeKey(std::type_index key);
    Registrable *takeKey(std::type_index key);
    void initialize(std::type_index key, Entry &entry, Registrable *object);
    void ownByOpenRoute(std::type_index key);

    std::map<std::type_index, Entry> _entries;
    std::map<QString, std::vector<std::type_index>> _routeOwned;
    std::vector<QString> _scopeStack;
    std::function<void()> _changed;

    void announceChange() const {
        if (_changed)
            _changed();
    }
};

// Shorthand used throughout the client.
template <class T> T *locate() { return ServiceLocator::instance().find<T>(); }
