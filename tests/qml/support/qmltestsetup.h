#pragma once

#include <functional>
#include <vector>

class QQmlEngine;

// Set-up steps the QML test runner takes for every engine, after the views are ready and the
// manual clock is installed: a support file registers its fakes for QML here.
//
//     HALVO_QML_TEST_SETUP(registerHomeWorld) {
//         qmlRegisterSingletonInstance("HalvoVPN.Testing", 1, 0, "HomeWorld", HomeWorld::instance());
//     }
using QmlTestSetup = std::function<void(QQmlEngine *engine)>;

std::vector<QmlTestSetup> &qmlTestSetups();

struct QmlTestSetupRegistration {
    explicit QmlTestSetupRegistration(QmlTestSetup setup) { qmlTestSetups().push_back(std::move(setup)); }
};

#define HALVO_QML_TEST_SETUP(name)                                                                                   \
    static void name(QQmlEngine *engine);                                                                              \
    static const QmlTestSetupRegistration name##Registration(name);                                                    \
    static void name([[maybe_unused]] QQmlEngine *engine)
