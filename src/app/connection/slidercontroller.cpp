/*
 * Drives the connection slider knob: the view's pan and tap gestures arrive through the handle
 * methods, which ask SliderAccess whether the gesture is allowed and then either move the knob or
 * return the prompt to show. The drag state is kept here and published through setters that emit
 * on change, and getCurrentKnobPosition turns it and the VPN status into a pixel offset. A
 * completed drag schedules the connection attempt and a later reset of its hold flag. VPN status
 * changes and a device-limit check fed by the tracking service correct the knob and the limit
 * flag. Every outside service is reached through Hooks, which defaultHooks wires to the real ones.
 */
#include "slidercontroller.h"

#include "app/core/apperror.h"
#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"
#include "app/core/tasks.h"
#include "app/backend/connectiontrackingservice.h"
#include "app/core/featureflags.h"
#include "app/core/appviews.h"
#include "app/utils/responsiveutils.h"
#include "app/account/authcontroller.h"
#include "connectionaccess.h"
#include "devicelimit.h"
#include "vpncontroller.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <algorithm>

namespace {
// Sizes in design units, converted by the wp hook; the drag travel is the track minus the knob
// minus both insets.
constexpr double kTrackWidth = 70;
constexpr double kKnobWidth = 25;
constexpr double kInset = 2;

// The states between the two rest positions, where the knob is drawn mid-track.
bool isTransitional(VpnStatus status) {
    return status == VpnStatus::Connecting || status == VpnStatus::Establishing || status == VpnStatus::Disconnecting;
}

// The first Qt Quick top-level window, or null when there is none.
QQuickWindow *appWindow() {
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (auto *quick = qobject_cast<QQuickWindow *>(window))
            return quick;
    return nullptr;
}

} // namespace

SliderController::Hooks SliderController::defaultHooks() {
    Hooks hooks;
    // Each hook looks its service up when it is called, not when the hooks are built.
    hooks.vpn = [] { return locate<VpnController>(); };
    hooks.attemptConnection = [] {
        spawn(locate<VpnController>()->attemptConnection(), QStringLiteral("[SLIDER] connection attempt"));
    };
    hooks.deviceLimitInfo = []() -> QCoro::Task<std::optional<QJsonObject>> {
        QPointer tracking = locate<ConnectionTrackingService>();
        std::optional<QJsonObject> info = co_await tracking->getDeviceLimitInfo();
        co_return info;
    };
    hooks.afterNextFrame = [](std::function<void()> callback) {
        QQuickWindow *window = appWindow();
        // Without a window the callback still runs, scheduled on the clock with a zero delay.
        if (!window) {
            Clock::current().schedule(milliseconds(0), nullptr, std::move(callback));
            return;
        }
        // The connection handle is shared with the lambda so that it can disconnect itself on the
        // first swapped frame, which makes the callback run once.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [connection, callback] {
            QObject::disconnect(*connection);
            callback();
        });
        // Requests a frame so that frameSwapped fires even when nothing else repaints.
        window->update();
    };
    hooks.wp = [](double x) { return ResponsiveUtils::wp(x); };
    hooks.account = [] { return ConnectionAccess::account(ServiceLocator::instance().tryFind<AuthController>()); };
    return hooks;
}

SliderController::SliderController(Hooks hooks, QObject *parent) : Registrable(parent), _hooks(std::move(hooks)) {}

SliderController::~SliderController() = default;

void SliderController::onInit() {
    Registrable::onInit();
    QPointer self(this);
    // The travel is set only after the next frame; with wp as identity it is 70 - 25 - 4 = 41.
    _hooks.afterNextFrame([self] {
        if (self)
            self->setMaxDragDistance(self->_hooks.wp(kTrackWidth) - self->_hooks.wp(kKnobWidth) - self->_hooks.wp(2 * kInset));
    });
    // A missing VPN controller is logged instead of raised; the slider then gets no status updates
    // but still starts its device-limit check.
    try {
        VpnController *vpn = _hooks.vpn();
        connect(vpn, &VpnController::statusChanged, this, &SliderController::onStatusChanged);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [SLIDER] VPN controller not found during init: ") + errorText(error));
    }
    refreshDeviceLimit();
}

void SliderController::onStatusChanged(VpnStatus status) {
    const QString name = Vpn::statusText(status);
    // Any status change ends the hold of a completed drag, so the knob follows the status again.
    if (_justCompletedDrag) {
        logLine(QStringLiteral("🔄 [SLIDER] VPN status changed to %1, resetting justCompletedDrag").arg(name));
        setJustCompletedDrag(false);
    }
    // Establishing followed directly by Disconnected is treated as a failed connection, and the
    // knob goes back to the off end.
    if (_wasEstablishing && status == VpnStatus::Disconnected) {
        logLine(QStringLiteral("🔄 [SLIDER] Connection failed, returning knob to OFF position"));
        setDragPosition(0);
        setJustCompletedDrag(false);
    }
    // A knob held while the state leaves its rest loses its drag handlers: it springs back.
    if (_isDragging && isTransitional(status))
        snapBackTo(status);
    // Remembers whether this status was Establishing, for the next call's failed-connection check.
    setWasEstablishing(status == VpnStatus::Establishing);
    // Each disconnection reads the device limit again, since that flag decides whether the next
    // drag from off may start.
    if (status == VpnStatus::Disconnected) {
        logLine(QStringLiteral("🔄 [SLIDER] VPN disconnected - refreshing device limit"));
        refreshDeviceLimit();
    }
    logLine(QStringLiteral("🔄 [SLIDER] Status: %1, wasEstablishing: %2")
                .arg(name, _wasEstablishing ? QStringLiteral("true") : QStringLiteral("false")));
}

void SliderController::onPanStart() {
    // The views call in here: a connection controller that is missing (the services being
    // rebuilt) must not raise into them. No drag begins then.
    VpnController *vpn = nullptr;
    try {
        vpn = _hooks.vpn();
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [SLIDER] VPN controller not found: ") + errorText(error));
        return;
    }
    // The drag begins at the end matching the current status: full travel when connected, 0
    // otherwise.
    setWasConnectedAtDragStart(vpn->status() == VpnStatus::Connected);
    setIsDragging(true);
    setJustCompletedDrag(false);
    setDragPosition(_wasConnectedAtDragStart ? _maxDragDistance : 0.0);
}

void SliderController::onPanUpdate(double deltaX) {
    // Clamping keeps the position between 0 and the travel, whatever deltas arrive.
    setDragPosition(std::clamp(_dragPosition + deltaX, 0.0, _maxDragDistance));
}

void SliderController::onPanEnd() {
    // Before the travel is known the ratio is not a number, and every comparison fails.
    const double ratio = _dragPosition / _maxDragDistance;
    // From connected, a release at or below kDisconnectRatio disconnects; from disconnected, one
    // at or above kConnectRatio connects; any other release snaps back to the start end.
    if (_wasConnectedAtDragStart) {
        if (ratio <= kDisconnectRatio)
            completeDisconnection();
        else
            snapToConnected();
    } else if (ratio >= kConnectRatio) {
        completeConnection();
    } else {
        snapToDisconnected();
    }
}

void SliderController::snapToConnected() {
    setDragPosition(_maxDragDistance);
    setIsDragging(false);
    setJustCompletedDrag(false);
}

void SliderController::snapToDisconnected() {
    setDragPosition(0);
    setIsDragging(false);
    setJustCompletedDrag(false);
}

void SliderController::completeConnection() {
    complete(_maxDragDistance, QStringLiteral("🔄 [SLIDER] Auto-resetting justCompletedDrag after connection attempt"));
}

void SliderController::completeDisconnection() {
    complete(0, QStringLiteral("🔄 [SLIDER] Auto-resetting justCompletedDrag after disconnection attempt"));
}

// Leaves the knob at the chosen end and holds it there through justCompletedDrag until the status
// changes or the reset delay passes.
void SliderController::complete(double position, const QString &resetLog) {
    setDragPosition(position);
    setIsDragging(false);
    setJustCompletedDrag(true);
    // Neither delay is cancelled by a later drag.
    Clock::current().schedule(milliseconds(kHandOffDelayMs), this, [this] {
        try {
            _hooks.attemptConnection();
        } catch (const std::exception &error) {
            logLine(QStringLiteral("❌ [SLIDER] Connection attempt failed: ") + errorText(error));
        }
    });
    Clock::current().schedule(milliseconds(kResetDelayMs), this, [this, resetLog] {
        // Clears the hold only if nothing has cleared it in the meantime, so the reset log appears
        // at most once per hold.
        if (_justCompletedDrag) {
            logLine(resetLog);
            setJustCompletedDrag(false);
        }
    });
}

double SliderController::restOff() const { return _hooks.wp(kInset); }

// With wp as identity restOff is 2 and restOn is 70 - 25 - 2 = 43, which equals restOff plus the
// full travel of 41.
double SliderController::restOn() const { return _hooks.wp(kTrackWidth) - _hooks.wp(kKnobWidth) - _hooks.wp(kInset); }

// In order: the dragged spot while dragging, mid-track in a transitional state, the status's rest
// end, or, while a completed drag is held, the dragged spot when it lies on the side that matches
// isConnected. It can change state, so it is not const.
double SliderController::getCurrentKnobPosition(bool isConnected, Vpn::VpnStatus status) {
    const double dragged = restOff() + _dragPosition;
    if (_isDragging)
        return dragged;
    if (isTransitional(status))
        return (restOff() + restOn()) / 2;
    const double rest = isConnected ? restOn() : restOff();
    if (!_justCompletedDrag)
        return rest;
    // The track midpoint decides the side: with wp as identity, a dragged spot of 43 is past 35
    // and counts as on; a held knob on the wrong side drops the hold and jumps to the rest end.
    const bool onSide = dragged > _hooks.wp(kTrackWidth / 2);
    if (onSide == isConnected)
        return dragged;
    logLine(QStringLiteral("🔄 [SLIDER] Position-status mismatch detected, syncing to actual VPN status"));
    setJustCompletedDrag(false);
    return rest;
}

QCoro::Task<> SliderController::checkDeviceLimit() {
    QPointer self(this);
    logLine(QStringLiteral("🔍 [SLIDER_CONTROLLER: checkDeviceLimit] Checking device limit before connection..."));
    try {
        // After the await the controller may be gone, so both the result path and the error path
        // return at once when self is null.
        std::optional<QJsonObject> info = co_await _hooks.deviceLimitInfo();
        if (!self)
            co_return;
        // Missing info counts as not reached, and the device counts keep their previous values.
        if (!info) {
            logLine(QStringLiteral("⚠️ [SLIDER_CONTROLLER: checkDeviceLimit] No limit info returned"));
            setIsDeviceLimitReached(false);
            co_return;
        }
        const DeviceLimit limit = DeviceLimit::fromInfo(info);
        const int maxDevices = limit.maxDevices;
        const int active = limit.activeDevices;
        setIsDeviceLimitReached(limit.reached);
        setMaxDevices(maxDevices);
        setActiveDeviceCount(active);
        logLine(QStringLiteral("✅ [SLIDER_CONTROLLER: checkDeviceLimit] Device limit check completed"));
        logLine(QStringLiteral("📊 [SLIDER_CONTROLLER: checkDeviceLimit] Device limit reached: ") +
                (_isDeviceLimitReached ? QStringLiteral("true") : QStringLiteral("false")));
        logLine(QStringLiteral("📊 [SLIDER_CONTROLLER: checkDeviceLimit] Active: %1 / %2").arg(active).arg(maxDevices));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        logLine(QStringLiteral("❌ [SLIDER_CONTROLLER: checkDeviceLimit] Error: ") + errorText(error));
        // An error also leaves the limit not reached, so a failed lookup never blocks a drag.
        setIsDeviceLimitReached(false);
    }
}

// The check runs on its own; callers do not wait, so the flag changes later.
void SliderController::refreshDeviceLimit() { spawn(checkDeviceLimit(), QStringLiteral("[SLIDER] device limit check")); }

// ---- the view's gestures ----

SliderAccess::Situation SliderController::situation(VpnStatus status) const {
    return SliderAccess::situationNow(status, _hooks.account(), _isDeviceLimitReached);
}

bool SliderController::canInitiateDrag(Vpn::VpnStatus status) const {
    return SliderAccess::canInitiateDrag(situation(status));
}

SliderAccess::Prompt SliderController::handlePanStart(Vpn::VpnStatus status) {
    // The permission below reads the flag the previous check left.
    refreshDeviceLimit();
    const SliderAccess::Situation s = situation(status);
    // An allowed drag starts at once and returns None; a blocked one leaves the knob alone and
    // returns the prompt for it.
    if (SliderAccess::canInitiateDrag(s)) {
        onPanStart();
        return SliderAccess::Prompt::None;
    }
    return SliderAccess::restrictedUserPrompt(s);
}

void SliderController::handlePanUpdate(double deltaX, Vpn::VpnStatus status) {
    if (!_isDragging)
        return; // the drag never began
    // Permission is checked again on every move, so a drag snaps back as soon as the situation
    // stops allowing it, for example when the status leaves its rest.
    if (canInitiateDrag(status))
        onPanUpdate(deltaX);
    else
        snapBackTo(status);
}

void SliderController::handlePanEnd(Vpn::VpnStatus status) {
    if (!_isDragging)
        return;
    if (canInitiateDrag(status))
        onPanEnd();
    else
        snapBackTo(status);
}

// Every status other than Connected, transitional ones included, snaps to the off end.
void SliderController::snapBackTo(VpnStatus status) {
    if (status == VpnStatus::Connected)
        snapToConnected();
    else
        snapToDisconnected();
}

SliderAccess::Prompt SliderController::handleSliderTap(Vpn::VpnStatus status) const {
    return SliderAccess::tapPrompt(situation(status));
}

void SliderController::showCoinsModal() const {
    const std::optional<SliderAccess::Account> account = _hooks.account();
    // No modal opens while the coin system is off or nobody is signed in; the cost shown comes
    // from VpnController::kSessionCoins.
    if (!FeatureFlags::coinSystemOn() || !account)
        return;
    AppViews::current().showCoinsModal(CoinsPrompt::forFreeSession(account->rewardedCoins, VpnController::kSessionCoins));
}

// ---- observable values ----

void SliderController::setDragPosition(double value) {
    // Every setter emits its signal only when the value really changes, so bindings see no
    // repeated notifications.
    if (_dragPosition == value)
        return;
    _dragPosition = value;
    emit dragPositionChanged();
}

void SliderController::setIsDragging(bool value) {
    if (_isDragging == value)
        return;
    _isDragging = value;
    emit isDraggingChanged();
}

void SliderController::setMaxDragDistance(double value) {
    if (_maxDragDistance == value)
        return;
    _maxDragDistance = value;
    emit maxDragDistanceChanged();
}

void SliderController::setWasConnectedAtDragStart(bool value) {
    if (_wasConnectedAtDragStart == value)
        return;
    _wasConnectedAtDragStart = value;
    emit wasConnectedAtDragStartChanged();
}

void SliderController::setJustCompletedDrag(bool value) {
    if (_justCompletedDrag == value)
        return;
    _justCompletedDrag = value;
    emit justCompletedDragChanged();
}

void SliderController::setWasEstablishing(bool value) {
    if (_wasEstablishing == value)
        return;
    _wasEstablishing = value;
    emit wasEstablishingChanged();
}

void SliderController::setIsDeviceLimitReached(bool value) {
    if (_isDeviceLimitReached == value)
        return;
    _isDeviceLimitReached = value;
    emit isDeviceLimitReachedChanged();
}

void SliderController::setMaxDevices(int value) {
    if (_maxDevices == value)
        return;
    _maxDevices = value;
    emit maxDevicesChanged();
}

void SliderController::setActiveDeviceCount(int value) {
    if (_activeDeviceCount == value)
        return;
    _activeDeviceCount = value;
    emit activeDeviceCountChanged();
}
