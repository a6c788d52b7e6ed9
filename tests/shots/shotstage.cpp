#include "shotstage.h"
#include "steppedanimationdriver.h"

#include "app/core/servicelocator.h"
#include "app/startup/appstartup.h"
#include "app/startup/viewwiring.h"
#include "app/views/responsivestate.h"
#include "app/views/viewsengine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QQmlError>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>

namespace {
// Installed before the first scene starts an animation, for the whole run.
SteppedAnimationDriver &animationTime() {
    static SteppedAnimationDriver *driver = [] {
        auto *made = new SteppedAnimationDriver;
        made->install();
        return made;
    }();
    return *driver;
}
} // namespace

std::vector<ShotScene> &shotScenes() {
    static std::vector<ShotScene> scenes;
    return scenes;
}

ShotStage::ShotStage(QSize size, ManualClock &clock) : _view(std::make_unique<QQuickView>()), _clock(clock) {
    animationTime();
    Views::instance()->reset();
    ServiceLocator::instance().reset();
    ViewWiring::connect();
    ViewsEngine::prepare(_view->engine());
    ResponsiveState::instance()->setWindowSize(size.width(), size.height());
    _view->setResizeMode(QQuickView::SizeRootObjectToView);
    _view->resize(size);
    _view->setColor(Qt::black);
    _view->show();
}

ShotStage::~ShotStage() {
    // The screens go while their controllers still exist: a screen that outlived them would
    // rebuild its parts on the emptied locator as the window closes.
    _view.reset();
    Views::instance()->reset();
    endServices();
    while (!_kept.empty())
        _kept.pop_back();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ShotStage::endServices() {
    ServiceLocator &locator = ServiceLocator::instance();
    std::vector<QPointer<Registrable>> left;
    for (Registrable *object : locator.objects())
        left.emplace_back(object);
    locator.reset();
    for (const QPointer<Registrable> &object : left)
        if (object) {
            object->onClose();
            delete object.data();
        }
}

void ShotStage::root(const QString &initialRoute) {
    _view->setInitialProperties({{QStringLiteral("initialRoute"), initialRoute}});
    _view->setSource(AppStartup::kRootView);
    for (const QQmlError &error : _view->errors())
        _loadErrors.append(error.toString());
}

void ShotStage::load(const QByteArray &qml) {
    QQmlComponent component(_view->engine());
    component.setData(qml, QUrl(QStringLiteral("qrc:/HalvoVPN/qml/Scene.qml")));
    auto *item = component.isReady() ? qobject_cast<QQuickItem *>(component.create()) : nullptr;
    if (!item) {
        _loadErrors.append(component.errorString().trimmed());
        return;
    }
    item->setParentItem(_view->contentItem());
    item->setSize(_view->size());
}

void ShotStage::settle(int ms) {
    // Real time for the scene's own work (a stand-in's answer), animations in steps with it.
    for (int done = 0; done < ms; done += kAnimationStep) {
        realTime(kAnimationStep);
        step();
    }
}

void ShotStage::wait(int ms) {
    for (int done = 0; done < ms; done += kAnimationStep) {
        realTime(kAnimationStep);
        frame();
    }
}

void ShotStage::realTime(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void ShotStage::finishAnimations(int ms) {
    for (int done = 0; done < ms; done += kAnimationStep) {
        QCoreApplication::processEvents();
        step();
    }
}

void ShotStage::step() {
    animationTime().step(kAnimationStep);
    frame();
}

void ShotStage::frame() {
    QCoreApplication::processEvents();
    // A frame: polishes the layouts and paints the canvases of this moment (and runs what
    // waits for a drawn frame).
    if (_view->isExposed())
        _view->grabWindow();
}
