#pragma once

#include <QQmlEngine>

// The one instance of a views singleton, kept by C++ for the whole run: every engine that
// asks for it gets the same object and none deletes it. The class befriends this function.
template <class T> T *sharedInstance() {
    static T *instance = [] {
        auto *created = new T;
        QQmlEngine::setObjectOwnership(created, QQmlEngine::CppOwnership);
        return created;
    }();
    return instance;
}
