#pragma once

#include "app/core/clock.h"
#include "app/views/views.h"

#include <QByteArray>
#include <QQuickView>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// One scene being set up in a real window of the size being shot. Virtual time stands still
// (notices stay); animations run on the stage's animation time, which only settle() moves. Everything
// the scene set up ends with the stage: the window first, then the services still
// registered (closed and deleted), then what the scene kept, newest first.
class ShotStage {
public:
    ShotStage(QSize size, ManualClock &clock);
    ~ShotStage();

    // The root view; an empty route leaves the route stack to the scene.
    void root(const QString &initialRoute = QString());
    // Any QML (it may import HalvoVPN) as the window's content.
    void load(const QByteArray &qml);
    // Lets ms of real time pass for the scene's own work, the animations moving with it.
    void settle(int ms);
    // Moves the animations on by ms at once, drawing a frame every step (a canvas paints in
    // a frame), so that the picture shows the same moment on every run.
    void finishAnimations(int ms);
    // Lets ms of real time pass for the scene's own work, drawing frames, while the
    // animations stand still.
    void wait(int ms);
    // The picture shows the animations' present moment: no more time passes before it is
    // taken (an entry under way).
    void holdMoment() { _held = true; }
    bool holdsMoment() const { return _held; }

    // Keeps what the scene needs until its picture is taken (a stand-in backend, fixed
    // folders, fake tools).
    template <class T, class... Args> T &keep(Args &&...args) {
        auto part = std::make_shared<T>(std::forward<Args>(args)...);
        _kept.push_back(part);
        return *part;
    }

    // Why the scene's QML could not be shown (none when it was).
    const QStringList &loadErrors() const { return _loadErrors; }

    Views &views() { return *Views::instance(); }
    ManualClock &clock() { return _clock; }
    QQuickView &window() { return *_view; }

private:
    static constexpr int kAnimationStep = 100;
    void endServices();
    void step();
    void frame();
    static void realTime(int ms);

    std::vector<std::shared_ptr<void>> _kept;
    std::unique_ptr<QQuickView> _view;
    ManualClock &_clock;
    QStringList _loadErrors;
    bool _held = false;
};

using ShotSetup = std::function<void(ShotStage &stage)>;

struct ShotScene {
    QString feature;
    QString name;
    ShotSetup setup;
    // A scene broken on purpose: what the layout check must report of it (at every size, at
    // the largest text scale); none for a screen of the client.
    QString fault;
};

std::vector<ShotScene> &shotScenes();

struct ShotRegistration {
    ShotRegistration(const char *feature, const char *name, const char *fault, ShotSetup setup) {
        shotScenes().push_back(
            {QString::fromUtf8(feature), QString::fromUtf8(name), std::move(setup), QString::fromUtf8(fault)});
    }
};

#define HALVO_SHOT_JOIN2(a, b) a##b
#define HALVO_SHOT_JOIN(a, b) HALVO_SHOT_JOIN2(a, b)
#define HALVO_SHOT_SCENE(feature, name, fault)                                                                       \
    static void HALVO_SHOT_JOIN(halvoShot, __LINE__)(ShotStage & stage);                                              \
    static const ShotRegistration HALVO_SHOT_JOIN(halvoShotRegistration, __LINE__)(                                   \
        feature, name, fault, HALVO_SHOT_JOIN(halvoShot, __LINE__));                                                   \
    static void HALVO_SHOT_JOIN(halvoShot, __LINE__)(ShotStage & stage)
// A scene: feature and name give build/shots/<feature>/<name>-<W>x<H>.png; the body sets the
// scene up on `stage`.
#define HALVO_SHOT(feature, name) HALVO_SHOT_SCENE(feature, name, "")
// A scene of the feature "faults", broken on purpose: the layout check must report fault.
#define HALVO_FAULT(name, fault) HALVO_SHOT_SCENE("faults", name, fault)
