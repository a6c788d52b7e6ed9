/*
 * Registers a fresh MembershipController for as long as the plans screen lives, replacing any
 * registered one, and removes it on destruction.
 */
#include "membershipscope.h"

#include "membershipcontroller.h"
#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "app/core/servicelocator.h"

MembershipScope::MembershipScope(QObject *parent) : QObject(parent) {
    ServiceLocator &locator = ServiceLocator::instance();
    locator.remove<MembershipController>();
    try {
        _controller = locator.put<MembershipController>(new MembershipController);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ [MEMBERSHIP] Could not start the plans: %1").arg(errorText(error)));
    }
}

MembershipScope::~MembershipScope() {
    ServiceLocator &locator = ServiceLocator::instance();
    // A failed put leaves _controller null, and a controller registered later by another screen is
    // left in place.
    if (_controller && locator.tryFind<MembershipController>() == _controller)
        locator.remove<MembershipController>();
}
