#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

#include "app/connection/vpnserver.h"
#include "app/core/orderedjson.h"

// A server's grade. Its text form is "ConnectionQuality." + name; the cache keeps the name.
enum class ConnectionQuality { Good, Medium, Poor };

QString connectionQualityName(ConnectionQuality quality);      // "good", "medium", "poor"
QString connectionQualityText(ConnectionQuality quality);      // "ConnectionQuality.good"

// One VPN server as the client knows it. Immutable once built.
class QuickServer {
    Q_GADGET
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString countryCode READ countryCode CONSTANT)
    Q_PROPERTY(QString country READ country CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString city READ city CONSTANT)
    Q_PROPERTY(QString ip READ ip CONSTANT)
    Q_PROPERTY(QString protocol READ protocol CONSTANT)
    Q_PROPERTY(QString quality READ qualityName CONSTANT)
    Q_PROPERTY(bool isActive READ isActive CONSTANT)
    Q_PROPERTY(bool isPrivate READ isPrivate CONSTANT)
    Q_PROPERTY(QVariant priority READ priorityValue CONSTANT)
    Q_PROPERTY(QString smartDisplayName READ smartDisplayName CONSTANT)

public:
    struct Fields {
        QString id;
        QString countryCode = QStringLiteral("XX");
        QString country = QStringLiteral("Unknown");
        QString name = QStringLiteral("Unknown Server");
        QString city = QStringLiteral("Unknown");
        QString ip;
        QString protocol = QStringLiteral("V2Ray");
        ConnectionQuality quality = ConnectionQuality::Good;
        QString config;
        bool isActive = true;
        bool isPrivate = false;
        std::optional<qint64> priority;
    };

    QuickServer() = default;
    // Decodes the share link, once for the record's life.
    explicit QuickServer(Fields fields);

    // A backend server record. Throws AppError when a field holds a value of the wrong type.
    static QuickServer fromJson(const QJsonObject &json);
    // A record of the local cache (the form toJson writes). Throws AppError like fromJson.
    static QuickServer fromCachedJson(const QJsonObject &json);
    // The cache form, keys in their fixed order.
    OrderedJson toJson() const;

    const QString &id() const { return _f.id; }
    const QString &countryCode() const { return _f.countryCode; }
    const QString &country() const { return _f.country; }
    const QString &name() const { return _f.name; }
    const QString &city() const { return _f.city; }
    const QString &ip() const { return _f.ip; }
    const QString &protocol() const { return _f.protocol; }
    ConnectionQuality quality() const { return _f.quality; }
    QString qualityName() const { return connectionQualityName(_f.quality); }
    const QString &config() const { return _f.config; }
    bool isActive() const { return _f.isActive; }
    bool isPrivate() const { return _f.isPrivate; }
    std::optional<qint64> priority() const { return _f.priority; }
    QVariant priorityValue() const { return _f.priority ? QVariant(*_f.priority) : QVariant(); }

    bool hasValidProtocolConfig() const;
    QString decodedConfig() const;
    static bool isCompatibleWithPlatform(const QString &protocol, const QString &platform);
    bool isCompatibleWithCurrentPlatform() const;

    // The server as the connection reads it once selected, with the link as decoded here.
    VpnServer forConnection() const;

    QString smartDisplayName() const;
    // The smart display name, numbered when others in the list share it.
    QString getDisplayNameForUI(const QList<QuickServer> &servers) const;
    // The same, counting only the servers of the list in this one's country.
    QString getDisplayNameInCountry(const QList<QuickServer> &servers) const;

    QString toString() const;

    bool operator==(const QuickServer &other) const;
    bool operator!=(const QuickServer &other) const { return !(*this == other); }

    // Backend-side readers, public for their tables of cases.
    static bool _parseBooleanField(const QJsonValue &value);
    static ConnectionQuality _parseQuality(const QJsonValue &value);
    static ConnectionQuality _parseQualityString(const QJsonValue &value);
    static QString _getCountryCode(const QString &country);

private:
    template <class Counted> QString numberedAmong(const QList<QuickServer> &servers, Counted counted) const;
    bool passesV2RayTest() const;
    bool passesOpenVpnTest() const;

    Fields _f;
    VmessLink::Link _link;
};

size_t qHash(const QuickServer &server, size_t seed = 0);

Q_DECLARE_METATYPE(QuickServer)
