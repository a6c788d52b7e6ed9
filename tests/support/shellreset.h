#pragma once

#include "app/core/servicelocator.h"
#include "app/views/views.h"

#include <QCoreApplication>

// A fresh shell: no notices, dialogs or routes, and whatever a test left registered closed
// and deleted, as a restart of the services drops it.
inline void resetShell() {
    Views::instance()->reset();
    ServiceLocator &locator = ServiceLocator::instance();
    const std::vector<Registrable *> left = locator.objects();
    locator.reset();
    for (Registrable *object : left) {
        object->onClose();
        object->deleteLater();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
