#include "harness.h"

#include "app/core/servicelocator.h"
#include "app/views/views.h"

#include <QQmlEngine>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>
#include <QtTest>

Harness *Harness::instance() {
    static Harness *harness = new Harness;
    return harness;
}

void Harness::attach(QQmlEngine *engine) {
    Q_UNUSED(engine);
    Clock::setCurrent(&_clock);
    // The test window exists once the event loop runs; its test cases start after that.
    QTimer::singleShot(0, this, &Harness::armTestCases);
}

void Harness::armTestCases() {
    // Each TestCase reports through a result object whose function name and data tag change
    // as each test function (and each row of its data) starts; QtTest clears the patterns at
    // the end of each, so they are armed again every time.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quickWindow = qobject_cast<QQuickWindow *>(window);
        if (!quickWindow)
            continue;
        for (QQuickItem *item : quickWindow->contentItem()->childItems()) {
            for (QObject *object : item->findChildren<QObject *>()) {
                if (qstrcmp(object->metaObject()->className(), "QuickTestResult") != 0)
                    continue;
                connect(object, SIGNAL(functionNameChanged()), this, SLOT(failOnAnyWarning()));
                connect(object, SIGNAL(dataTagChanged()), this, SLOT(failOnAnyWarning()));
            }
        }
    }
}

void Harness::failOnAnyWarning() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".?"))); }

void Harness::advance(int ms) {
    _clock.advance(milliseconds(ms));
    emit clockMoved();
}

void Harness::reset() {
    Views::instance()->reset();
    ServiceLocator::instance().reset();
    _log.clear();
}
