/*
 * Implements the registry. Entries map a type to an object, a factory, or both; _routeOwned
 * records the types each route must remove; _scopeStack holds open route scopes, innermost last.
 * Every registration passes through initialize, which records route ownership and runs onInit,
 * undoing the entry if onInit throws. takeKey is the one path that ends a registration, and
 * removeKey and closeRoute go through it. Listeners are told after registrations, after removals
 * that had an object, and after resets.
 */
#include "servicelocator.h"

#include <algorithm>

ServiceLocator &ServiceLocator::instance() {
    static ServiceLocator locator;
    return locator;
}

// Only the innermost open scope takes ownership, and with no scope open the key belongs to no
// route. A key already listed is not added twice, e.g. when a rebuildable factory builds again.
void ServiceLocator::ownByOpenRoute(std::type_index key) {
    if (_scopeStack.empty())
        return;
    auto &keys = _routeOwned[_scopeStack.back()];
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(key);
}

void ServiceLocator::initialize(std::type_index key, Entry &entry, Registrable *object) {
    entry.object = object;
    ownByOpenRoute(key);
    try {
        object->onInit();
    } catch (...) {
        // A failed initialisation leaves nothing registered that could be found later.
        auto it = _entries.find(key);
        if (it != _entries.end() && it->second.object == object) {
            if (it->second.factory)
                it->second.object = nullptr;
            else
                _entries.erase(it);
        }
        object->deleteLater();
        throw;
    }
    announceChange();
}

// If the type already holds an object, the new one is deleted without onInit and the existing one
// is returned; passing that same pointer again returns it untouched. An entry with only a factory
// takes the object and keeps its factory.
Registrable *ServiceLocator::putObject(std::type_index key, Registrable *object) {
    auto it = _entries.find(key);
    if (it != _entries.end() && it->second.object) {
        if (object != it->second.object)
            delete object;
        return it->second.object;
    }
    Entry &entry = _entries[key];
    initialize(key, entry, object);
    return object;
}

void ServiceLocator::lazyPutFactory(std::type_index key, Factory factory, bool rebuildOnDemand) {
    auto it = _entries.find(key);
    // The first registration wins: a factory for a type that already has an object or factory is
    // dropped.
    if (it != _entries.end() && (it->second.object || it->second.factory))
        return;
    Entry &entry = _entries[key];
    entry.factory = std::move(factory);
    entry.rebuildOnDemand = rebuildOnDemand;
    // A factory registered by a route's binding belongs to that route, whenever it builds.
    ownByOpenRoute(key);
    announceChange();
}

bool ServiceLocator::isRegisteredKey(std::type_index key) const {
    auto it = _entries.find(key);
    return it != _entries.end() && (it->second.object || it->second.factory);
}

Registrable *ServiceLocator::findKey(std::type_index key) {
    auto it = _entries.find(key);
    if (it == _entries.end())
        return nullptr;
    Entry &entry = it->second;
    // Example: after lazyPut<T>(f), the first tryFind calls f, runs onInit and clears the factory.
    // With rebuildOnDemand the factory stays, so after remove() the next tryFind builds a new
    // object.
    if (!entry.object && entry.factory) {
        // A copy: a failing initialisation may drop the entry. The factory of a plain lazy
        // registration is dropped only once its object is built.
        Factory factory = entry.factory;
        Registrable *object = factory();
        initialize(key, entry, object);
        // Looked up again because onInit may have removed the entry; if onInit throws, control
        // never gets here.
        auto built = _entries.find(key);
        if (built != _entries.end() && !built->second.rebuildOnDemand)
            built->second.factory = nullptr;
        return object;
    }
    return entry.object;
}

bool ServiceLocator::removeKey(std::type_index key) {
    Registrable *object = takeKey(key);
    if (object)
        object->deleteLater();
    return object != nullptr;
}

// A rebuildable factory entry loses only its object; any other entry is erased, even a factory
// that has not built yet. The key leaves every route's list before onClose runs. An unknown key or
// an unbuilt factory gives nullptr and announces nothing.
Registrable *ServiceLocator::takeKey(std::type_index key) {
    auto it = _entries.find(key);
    if (it == _entries.end())
        return nullptr;
    Registrable *object = it->second.object;
    if (it->second.rebuildOnDemand && it->second.factory)
        it->second.object = nullptr;
    else
        _entries.erase(it);
    for (auto &[route, keys] : _routeOwned)
        keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
    if (object) {
        object->onClose();
        announceChange();
    }
    return object;
}

void ServiceLocator::reset() {
    // The objects are deliberately neither closed nor deleted: work they started may still
    // be running and ends on its own.
    _entries.clear();
    _routeOwned.clear();
    _scopeStack.clear();
    announceChange();
}

// Kept entries are rebuilt without a factory and with rebuildOnDemand off, so a kept type is not
// rebuilt after a later removal. Factory-only entries are dropped but not returned, having no
// object.
std::vector<Registrable *> ServiceLocator::resetKeeping(const std::function<bool(const Registrable *)> &keep) {
    std::map<std::type_index, Entry> kept;
    std::vector<Registrable *> dropped;
    for (auto &[key, entry] : _entries) {
        if (entry.object && keep(entry.object))
            kept.emplace(key, Entry{entry.object, {}, false});
        else if (entry.object)
            dropped.push_back(entry.object);
    }
    _entries = std::move(kept);
    _routeOwned.clear();
    _scopeStack.clear();
    announceChange();
    return dropped;
}

std::vector<Registrable *> ServiceLocator::objects() const {
    std::vector<Registrable *> list;
    for (const auto &[key, entry] : _entries)
        if (entry.object)
            list.push_back(entry.object);
    return list;
}

void ServiceLocator::openRouteScope(const QString &route) { _scopeStack.push_back(route); }

void ServiceLocator::closeRouteScope() {
    if (!_scopeStack.empty())
        _scopeStack.pop_back();
}

void ServiceLocator::closeRoute(const QString &route) {
    auto it = _routeOwned.find(route);
    if (it == _routeOwned.end())
        return;
    // The key list is copied and the route's record erased first, because each takeKey edits
    // _routeOwned while the loop runs.
    const std::vector<std::type_index> keys = it->second;
    _routeOwned.erase(it);
    for (auto key : keys)
        removeKey(key);
}
