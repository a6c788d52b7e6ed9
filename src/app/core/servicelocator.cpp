#include "servicelocator.h"

#include <algorithm>

ServiceLocator &ServiceLocator::instance() {
    static ServiceLocator locator;
    return locator;
}

void ServiceLocator::initialize(std::type_index key, Entry &entry, Registrable *object) {
    entry.object = object;
    if (!_scopeStack.empty())
        _routeOwned[_scopeStack.back()].push_back(key);
    object->onInit();
}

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
    if (it != _entries.end() && (it->second.object || it->second.factory))
        return;
    Entry &entry = _entries[key];
    entry.factory = std::move(factory);
    entry.rebuildOnDemand = rebuildOnDemand;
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
    if (!entry.object && entry.factory) {
        Factory factory = entry.factory;
        if (!entry.rebuildOnDemand)
            entry.factory = nullptr;
        initialize(key, entry, factory());
    }
    return entry.object;
}

bool ServiceLocator::removeKey(std::type_index key) {
    auto it = _entries.find(key);
    if (it == _entries.end())
        return false;
    Registrable *object = it->second.object;
    if (it->second.rebuildOnDemand && it->second.factory)
        it->second.object = nullptr;
    else
        _entries.erase(it);
    for (auto &[route, keys] : _routeOwned)
        keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
    if (object) {
        object->onClose();
        object->deleteLater();
    }
    return object != nullptr;
}

void ServiceLocator::reset() {
    // The objects are deliberately neither closed nor deleted: work they started may still
    // be running and ends on its own.
    _entries.clear();
    _routeOwned.clear();
    _scopeStack.clear();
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
    const std::vector<std::type_index> keys = it->second;
    _routeOwned.erase(it);
    for (auto key : keys)
        removeKey(key);
}
