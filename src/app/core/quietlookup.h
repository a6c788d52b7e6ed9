#pragma once

#include "apperror.h"
#include "logger.h"
#include "servicelocator.h"

// The registered object of type T, or none; a factory that fails to build it is logged and
// gives none. For the views, where no exception may reach the QML engine.
template <class T> T *quietLookup() noexcept {
    try {
        return ServiceLocator::instance().tryFind<T>();
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ [APP] A service could not be built: %1").arg(errorText(error)));
        return nullptr;
    }
}
