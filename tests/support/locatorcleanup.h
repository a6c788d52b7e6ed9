#pragma once

#include "app/core/servicelocator.h"

#include <QCoreApplication>

// Closes and deletes whatever a test left registered, as a restart of the services drops it.
inline void closeEverythingRegistered() {
    ServiceLocator &locator = ServiceLocator::instance();
    const std::vector<Registrable *> left = locator.objects();
    locator.reset();
    for (Registrable *object : left) {
        object->onClose();
        object->deleteLater();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
