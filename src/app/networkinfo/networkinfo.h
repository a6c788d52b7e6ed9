#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

// The machine's public network as the lookup last found it. Immutable once built.
class NetworkInfo {
    Q_GADGET
    Q_PROPERTY(QString ip READ ip CONSTANT)
    Q_PROPERTY(QString countryName READ countryName CONSTANT)
    Q_PROPERTY(QString countryCode READ countryCode CONSTANT)
    Q_PROPERTY(QString city READ city CONSTANT)
    Q_PROPERTY(QVariant latitude READ latitudeValue CONSTANT)
    Q_PROPERTY(QVariant longitude READ longitudeValue CONSTANT)

public:
    NetworkInfo() = default;
    NetworkInfo(QString ip, QString countryName, QString countryCode, QString city,
                std::optional<double> latitude = std::nullopt, std::optional<double> longitude = std::nullopt);

    // Builds a record from an address and a map of location keys ("country_name",
    // "country_code", "city" and the coordinate aliases). Raises AppError when one of the
    // three texts holds a value of another kind.
    static NetworkInfo fromJson(const QString &ip, const QJsonObject &map);

    // The placeholder maps: while the location is looked up, and when none was found.
    static QJsonObject loadingMap();
    static QJsonObject minimalMap();
    // The record used when even the address is unknown.
    static NetworkInfo fallback();

    static std::optional<double> extractLatitude(const QJsonObject &map);
    static std::optional<double> extractLongitude(const QJsonObject &map);

    const QString &ip() const { return _ip; }
    const QString &countryName() const { return _countryName; }
    const QString &countryCode() const { return _countryCode; }
    const QString &city() const { return _city; }
    std::optional<double> latitude() const { return _latitude; }
    std::optional<double> longitude() const { return _longitude; }

    bool operator==(const NetworkInfo &other) const = default;

private:
    QVariant latitudeValue() const { return _latitude ? QVariant(*_latitude) : QVariant(); }
    QVariant longitudeValue() const { return _longitude ? QVariant(*_longitude) : QVariant(); }

    QString _ip;
    QString _countryName;
    QString _countryCode;
    QString _city;
    std::optional<double> _latitude;
    std::optional<double> _longitude;
};

Q_DECLARE_METATYPE(NetworkInfo)
