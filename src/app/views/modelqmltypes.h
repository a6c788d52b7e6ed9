#pragma once

#include "app/account/membershipplan.h"
#include "app/networkinfo/networkinfo.h"
#include "app/servers/quickserver.h"
#include "app/account/user.h"
#include "app/connection/vpnstatus.h"

#include <QtQml/qqml.h>

// The records and the connection states as the views see them, joined to the QML module
// here so the models stay free of it: the records as read-only value types, the states as
// Vpn.Disconnected, Vpn.Connecting, ...
struct UserQmlType {
    Q_GADGET
    QML_FOREIGN(User)
    QML_VALUE_TYPE(user)
};

struct QuickServerQmlType {
    Q_GADGET
    QML_FOREIGN(QuickServer)
    QML_VALUE_TYPE(quickServer)
};

struct NetworkInfoQmlType {
    Q_GADGET
    QML_FOREIGN(NetworkInfo)
    QML_VALUE_TYPE(networkInfo)
};

struct MembershipPlanQmlType {
    Q_GADGET
    QML_FOREIGN(MembershipPlan)
    QML_VALUE_TYPE(membershipPlan)
};

namespace VpnQmlType {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(Vpn)
QML_NAMED_ELEMENT(Vpn)
} // namespace VpnQmlType
