/*
 * Keeps the quick and full server lists and the selected index for the UI, converting the lists to
 * QVariantList for property bindings. It holds the API and storage services as plain pointers,
 * shares the country geocoder, and receives selection and location hooks from outside.
 */
#include "servercontroller.h"

#include "app/core/clock.h"

// Placeholder bodies: the public API is final, the behaviour follows.
ServerController::ServerController(ApiService *api, StorageService *storage, std::shared_ptr<CountryGeocoder> geocoder,
                                   QObject *parent)
    : Registrable(parent), _api(api), _storage(storage), _geocoder(std::move(geocoder)) {}
ServerController::~ServerController() = default;
void ServerController::onInit() {}
void ServerController::onClose() { _closed = true; }
// Replaces any earlier hooks; ControllerLinks::attach builds them on top of VpnController and
// NetworkController.
void ServerController::setHooks(Hooks hooks) { _hooks = std::move(hooks); }
QVariantList ServerController::quickServersValue() const {
    // Each read builds a fresh list and copies every server into a QVariant, so the cost grows
    // with the list on every property access.
    QVariantList list;
    for (const QuickServer &server : _quickServers)
        list.append(QVariant::fromValue(server));
    return list;
}
QVariantList ServerController::allServersValue() const {
    QVariantList list;
    for (const QuickServer &server : _allServers)
        list.append(QVariant::fromValue(server));
    return list;
}
void ServerController::setSelectedServerIndex(int index) {
    // The index is not checked against either list; only a changed value emits.
    if (index == _selectedServerIndex)
        return;
    _selectedServerIndex = index;
    emit selectedServerIndexChanged();
}
QCoro::Task<> ServerController::fetchServers() { co_return; }
QCoro::Task<> ServerController::refreshServers() { co_return; }
void ServerController::selectServerManually(const QuickServer &, std::optional<int>) {}
void ServerController::selectServerManually(const QVariant &, const QVariant &) {}
QList<QuickServer> ServerController::getServersByCountry(const QString &) const { return {}; }
QString ServerController::getServerDisplayName(const QuickServer &server) const { return server.smartDisplayName(); }
// This overload serves QML callers. value<QuickServer>() gives a default-constructed server when
// the variant holds something else, and that server's display name is then returned.
QString ServerController::getServerDisplayName(const QVariant &server) const {
    return getServerDisplayName(server.value<QuickServer>());
}
QString ServerController::debugServerList() const { return {}; }
bool ServerController::isValidServer(const QuickServer &) { return false; }
QCoro::Task<> ServerController::autoSelectDefaultServer() { co_return; }
QCoro::Task<std::optional<ServerController::RankedServer>> ServerController::_findNearestServerByDistance(double, double) {
    co_return std::nullopt;
}
QCoro::Task<std::optional<GeoPoint>> ServerController::_getCountryCoordinatesDynamic(const QString &) { co_return std::nullopt; }
double ServerController::_calculateDistance(double, double, double, double) { return 0; }
