#pragma once

#include "app/core/registrable.h"
#include "vpnstatus.h"
#include "slideraccess.h"

#include <QJsonObject>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class VpnController;

// State and gesture logic of the drag-to-connect knob: where the knob is while dragged,
// whether a released drag connects, disconnects or springs back, the hand-off to the access
// gate 150 ms after a completed drag, the knob's rest positions, and the account's device
// limit. Draws nothing; the slider view forwards its gestures here.
class SliderController : public Registrable {
    Q_OBJECT
    Q_PROPERTY(double dragPosition READ dragPosition NOTIFY dragPositionChanged)
    Q_PROPERTY(bool isDragging READ isDragging NOTIFY isDraggingChanged)
    Q_PROPERTY(double maxDragDistance READ maxDragDistance NOTIFY maxDragDistanceChanged)
    Q_PROPERTY(bool wasConnectedAtDragStart READ wasConnectedAtDragStart NOTIFY wasConnectedAtDragStartChanged)
    Q_PROPERTY(bool justCompletedDrag READ justCompletedDrag NOTIFY justCompletedDragChanged)
    Q_PROPERTY(bool wasEstablishing READ wasEstablishing NOTIFY wasEstablishingChanged)
    Q_PROPERTY(bool isDeviceLimitReached READ isDeviceLimitReached NOTIFY isDeviceLimitReachedChanged)
    Q_PROPERTY(int maxDevices READ maxDevices NOTIFY maxDevicesChanged)
    Q_PROPERTY(int activeDeviceCount READ activeDeviceCount NOTIFY activeDeviceCountChanged)

public:
    static constexpr int kHandOffDelayMs = 150;
    static constexpr int kResetDelayMs = 500;
    static constexpr double kDisconnectRatio = 0.2;
    static constexpr double kConnectRatio = 0.8;

    // What the controller needs of its surroundings; the defaults find the registered
    // objects and the app's window at each call. Tests give their own.
    struct Hooks {
        // The registered VpnController; throws the locator's error when there is none.
        std::function<VpnController *()> vpn;
        // Starts the access gate without waiting for it.
        std::function<void()> attemptConnection;
        // The "data" object of the backend's device-limit answer, or none.
        std::function<QCoro::Task<std::optional<QJsonObject>>()> deviceLimitInfo;
        // Runs the callback once after the next drawn frame.
        std::function<void(std::function<void()>)> afterNextFrame;
        // Width units of the current window.
        std::function<double(double)> wp;
        // The signed-in account; none while signed out.
        std::function<std::optional<SliderAccess::Account>()> account;
    };

    static Hooks defaultHooks();

    explicit SliderController(Hooks hooks = defaultHooks(), QObject *parent = nullptr);
    ~SliderController() override;

    void onInit() override;

    double dragPosition() const { return _dragPosition; }
    bool isDragging() const { return _isDragging; }
    double maxDragDistance() const { return _maxDragDistance; }
    bool wasConnectedAtDragStart() const { return _wasConnectedAtDragStart; }
    bool justCompletedDrag() const { return _justCompletedDrag; }
    bool wasEstablishing() const { return _wasEstablishing; }
    bool isDeviceLimitReached() const { return _isDeviceLimitReached; }
    int maxDevices() const { return _maxDevices; }
    int activeDeviceCount() const { return _activeDeviceCount; }
    bool isDeviceLimitReachedValue() const { return _isDeviceLimitReached; }
    Q_INVOKABLE int getMaxDevices() const { return _maxDevices; }
    Q_INVOKABLE int getActiveDeviceCount() const { return _activeDeviceCount; }

    // Gesture mechanics. The view calls them only for drags it allows.
    void onPanStart();
    void onPanUpdate(double deltaX);
    void onPanEnd();
    Q_INVOKABLE void snapToConnected();
    Q_INVOKABLE void snapToDisconnected();
    void completeConnection();
    void completeDisconnection();

    // The knob's left offset within the track. May clear justCompletedDrag when the dragged
    // place disagrees with the connection state.
    Q_INVOKABLE double getCurrentKnobPosition(bool isConnected, Vpn::VpnStatus status);

    // Never fails; the last check to finish wins.
    QCoro::Task<> checkDeviceLimit();

    // The view's gesture entry points: they apply the access rules and answer a blocked
    // gesture with the prompt to show (None when nothing is shown). A drag that loses its
    // permission before it ends springs back to the rest place of the current state.
    Q_INVOKABLE bool canInitiateDrag(Vpn::VpnStatus status) const;
    Q_INVOKABLE SliderAccess::Prompt handlePanStart(Vpn::VpnStatus status);
    Q_INVOKABLE void handlePanUpdate(double deltaX, Vpn::VpnStatus status);
    Q_INVOKABLE void handlePanEnd(Vpn::VpnStatus status);
    Q_INVOKABLE SliderAccess::Prompt handleSliderTap(Vpn::VpnStatus status) const;
    // The not-enough-coins prompt for the signed-in balance.
    Q_INVOKABLE void showCoinsModal() const;
    Q_INVOKABLE void refreshDeviceLimit();

signals:
    void dragPositionChanged();
    void isDraggingChanged();
    void maxDragDistanceChanged();
    void wasConnectedAtDragStartChanged();
    void justCompletedDragChanged();
    void wasEstablishingChanged();
    void isDeviceLimitReachedChanged();
    void maxDevicesChanged();
    void activeDeviceCountChanged();

private:
    void onStatusChanged(VpnStatus status);
    void complete(double position, const QString &resetLog);
    void snapBackTo(VpnStatus status);
    SliderAccess::Situation situation(VpnStatus status) const;
    double restOff() const;
    double restOn() const;

    void setDragPosition(double value);
    void setIsDragging(bool value);
    void setMaxDragDistance(double value);
    void setWasConnectedAtDragStart(bool value);
    void setJustCompletedDrag(bool value);
    void setWasEstablishing(bool value);
    void setIsDeviceLimitReached(bool value);
    void setMaxDevices(int value);
    void setActiveDeviceCount(int value);

    Hooks _hooks;
    double _dragPosition = 0.0;
    bool _isDragging = false;
    double _maxDragDistance = 0.0;
    bool _wasConnectedAtDragStart = false;
    bool _justCompletedDrag = false;
    bool _wasEstablishing = false;
    bool _isDeviceLimitReached = false;
    int _maxDevices = 1;
    int _activeDeviceCount = 0;
};
