/*
 * Drives the device card. load fetches the device limit and then the active connections from
 * ConnectionTrackingService, and publishes both together. disconnectDevice stores a pending
 * request and asks the view for confirmation. answerConfirmation consumes that request and spawns
 * disconnectConfirmed, which shows a blocking progress dialog, sends the request, shows a notice
 * and reloads. After every await, a QPointer check and the _closed flag end the coroutine before
 * it touches a deleted or closed card.
 */
#include "devicemanagement.h"

#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "app/core/quietlookup.h"
#include "app/core/tasks.h"
#include "app/core/jsonfields.h"
#include "app/backend/connectiontrackingservice.h"
#include "app/core/appviews.h"
#include "devicelist.h"

namespace {
void notify(const QString &title, const QString &text, const QColor &background, int durationMs) {
    AppViews::current().showNotice(Notice::make(title, text, background, durationMs));
}
} // namespace

DeviceManagement::DeviceManagement(ConnectionTrackingService *tracking, QObject *parent)
    : QObject(parent), _tracking(tracking ? tracking : quietLookup<ConnectionTrackingService>()) {}

QString DeviceManagement::limitLine() const { return DeviceList::limitLine(_maxDevices); }

bool DeviceManagement::isAtLimit() const { return DeviceList::isAtLimit(int(_devices.size()), _maxDevices); }

// The counter is stored even after close, but a reload starts only while the card is open.
void DeviceManagement::setRefreshCounter(int counter) {
    if (counter == _refreshCounter)
        return;
    _refreshCounter = counter;
    emit refreshCounterChanged();
    if (!_closed)
        load();
}

void DeviceManagement::load() { spawn(loadDeviceData(), QStringLiteral("[DEVICE_MGMT] Load")); }

void DeviceManagement::close() {
    _closed = true;
    _pending.reset();
}

QCoro::Task<> DeviceManagement::loadDeviceData() {
    if (_closed)
        co_return;
    QPointer self(this);
    setIsLoading(true);
    std::optional<QString> failure;
    try {
        if (!_tracking)
            throw AppError(QStringLiteral("Connection tracking not available"));
        const std::optional<QJsonObject> limit = co_await _tracking->getDeviceLimitInfo();
        // Checked before any member is touched, since the object may have been deleted during the
        // await.
        if (!self || _closed)
            co_return;
        if (!limit)
            throw AppError(QStringLiteral("Failed to load device limit info"));
        const QJsonValue maxValue = limit->value(QLatin1String("max_devices"));
        // An absent max_devices means 1, while a present value that exactInteger rejects fails the
        // load.
        const std::optional<qint64> max =
            JsonFields::isAbsent(maxValue) ? std::optional<qint64>(1) : JsonFields::exactInteger(maxValue);
        if (!max)
            throw AppError(QStringLiteral("max_devices is not an integer"));
        logLine(QStringLiteral("🔌 [DEVICE_MGMT] Max devices: %1").arg(*max));
        const QJsonArray entries = co_await _tracking->getActiveConnections();
        if (!self || _closed)
            co_return;
        QVariantList devices;
        // A non-object entry reads as an empty object, so every field takes its fallback.
        for (const QJsonValue &entry : entries)
            devices.append(DeviceList::read(entry.toObject()).toVariant());
        // The devices and the limit are replaced together, followed by a single devicesChanged.
        _devices = devices;
        _maxDevices = int(*max);
        emit devicesChanged();
        setIsLoading(false);
    } catch (const std::exception &error) {
        // The error is only recorded here; the self and closed check below decides whether a
        // notice may still be shown.
        failure = errorText(error);
    }
    // Nothing is shown after close or deletion, and nothing is shown on success.
    if (!self || _closed || !failure)
        co_return;
    logLine(QStringLiteral("❌ [DEVICE_MGMT] Error loading device data: %1").arg(*failure));
    setIsLoading(false);
    notify(QStringLiteral("Error"), QStringLiteral("Failed to load device data. Please try again."), NoticeColors::failure,
           3000);
}

void DeviceManagement::disconnectDevice(const QVariant &connectionId, const QString &deviceName) {
    // The rows carry the id as read from the entry: an integer, or nothing when it was none.
    bool isNumber = false;
    // A string id is refused even when it is numeric, and a fractional number fails the round trip
    // through qint64.
    const double number = connectionId.toDouble(&isNumber);
    const qint64 id = qint64(number);
    if (_closed || !isNumber || connectionId.typeId() == QMetaType::QString || double(id) != number)
        return;
    // A newer request replaces any confirmation still pending.
    _pending = Pending{id, deviceName};
    emit confirmationRequested(QStringLiteral("Disconnect Device?"),
                               QStringLiteral("Are you sure you want to disconnect \"%1\"?").arg(deviceName));
}

void DeviceManagement::answerConfirmation(bool disconnect) {
    // exchange clears the pending request, so only the first answer can act on it.
    const std::optional<Pending> pending = std::exchange(_pending, std::nullopt);
    if (!disconnect || !pending || _closed)
        return;
    spawn(disconnectConfirmed(pending->id, pending->name), QStringLiteral("[DEVICE_MGMT] Disconnect"));
}

QCoro::Task<> DeviceManagement::disconnectConfirmed(qint64 connectionId, QString deviceName) {
    QPointer self(this);
    setIsDisconnecting(true);
    // Nobody may dismiss it: the request's end closes it, whatever notice is on display.
    const int progress = AppViews::current().openDialog(
        QStringLiteral("ProgressDialog"), {{QStringLiteral("text"), QStringLiteral("Disconnecting device...")}},
        DialogOptions::blocking());
    std::optional<QString> failure;
    try {
        if (!_tracking)
            throw AppError(QStringLiteral("Connection tracking not available"));
        // A false reply is reported as a failure with its own text.
        const bool confirmed = co_await _tracking->disconnectOtherDevice(connectionId);
        if (!confirmed)
            failure = QStringLiteral("the server did not confirm the disconnect");
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    // The dialog belongs to the app views, so it closes even when this object is gone.
    AppViews::current().closeDialog(progress);
    if (!self)
        co_return;
    // The flag is reset even after close, so the property never stays set.
    setIsDisconnecting(false);
    if (_closed)
        co_return;
    if (failure) {
        notify(QStringLiteral("Disconnect Failed"), QStringLiteral("Failed to disconnect device: %1").arg(*failure),
               NoticeColors::failure, 4000);
        co_return;
    }
    notify(QStringLiteral("Device Disconnected"),
           QStringLiteral("\"%1\" has been disconnected successfully").arg(deviceName), NoticeColors::positive, 3000);
    // Reloads after a successful disconnect; loadDeviceData itself returns at once if the card has
    // closed.
    co_await loadDeviceData();
}

void DeviceManagement::setIsLoading(bool loading) {
    // Emits only on an actual change.
    if (_isLoading == loading)
        return;
    _isLoading = loading;
    emit isLoadingChanged();
}

void DeviceManagement::setIsDisconnecting(bool disconnecting) {
    // Emits only on an actual change.
    if (_isDisconnecting == disconnecting)
        return;
    _isDisconnecting = disconnecting;
    emit isDisconnectingChanged();
}
