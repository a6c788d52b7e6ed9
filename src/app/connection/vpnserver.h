#pragma once

#include "app/connection/tunnel/vmesslink.h"

#include <QMetaType>
#include <QString>

// The selected server as the connection reads it: where it is, what it is called, and its
// share link, decoded once when the server was selected.
struct VpnServer {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString country MEMBER country)
    Q_PROPERTY(QString ip MEMBER ip)

public:
    QString id;
    QString name;
    QString country;
    QString ip;
    VmessLink::Link link;

    const QString &config() const { return link.text; }
    bool operator==(const VpnServer &other) const {
        return id == other.id && name == other.name && country == other.country && ip == other.ip &&
               link.text == other.link.text;
    }
};

Q_DECLARE_METATYPE(VpnServer)
