#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "app/core/orderedjson.h"

// A purchasable membership plan. Two JSON forms: the backend's (fromApiResponse, which also
// tidies the price texts) and the local cache form (toJson / fromJson, lower camel case).
class MembershipPlan {
    Q_GADGET
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString duration READ duration CONSTANT)
    Q_PROPERTY(QString price READ price CONSTANT)
    Q_PROPERTY(QVariant originalPrice READ originalPriceValue CONSTANT)
    Q_PROPERTY(QStringList features READ features CONSTANT)
    Q_PROPERTY(bool isPopular READ isPopular CONSTANT)
    Q_PROPERTY(QString websiteUrl READ websiteUrl CONSTANT)
    Q_PROPERTY(int sortOrder READ sortOrder CONSTANT)

public:
    struct Fields {
        QString id;
        QString name;
        QString duration;
        QString price;
        std::optional<QString> originalPrice;
        QStringList features;
        bool isPopular = false;
        QString websiteUrl;
        int sortOrder = 0;
    };

    MembershipPlan() = default;
    explicit MembershipPlan(Fields fields) : _f(std::move(fields)) {}

    static MembershipPlan fromApiResponse(const QJsonObject &json);
    // The cache form; throws AppError when a value has the wrong JSON type.
    static MembershipPlan fromJson(const QJsonObject &json);
    OrderedJson toJson() const;

    const QString &id() const { return _f.id; }
    const QString &name() const { return _f.name; }
    const QString &duration() const { return _f.duration; }
    const QString &price() const { return _f.price; }
    const std::optional<QString> &originalPrice() const { return _f.originalPrice; }
    QVariant originalPriceValue() const { return _f.originalPrice ? QVariant(*_f.originalPrice) : QVariant(); }
    const QStringList &features() const { return _f.features; }
    bool isPopular() const { return _f.isPopular; }
    const QString &websiteUrl() const { return _f.websiteUrl; }
    int sortOrder() const { return _f.sortOrder; }

    bool isValid() const { return !_f.id.isEmpty() && !_f.name.isEmpty() && !_f.price.isEmpty(); }

    QString toString() const;

    // Identity is id, name and price; the other fields do not count.
    bool operator==(const MembershipPlan &other) const {
        return _f.id == other._f.id && _f.name == other._f.name && _f.price == other._f.price;
    }
    bool operator!=(const MembershipPlan &other) const { return !(*this == other); }

    static QString _formatPrice(const QString &price);
    static int _getSortOrderFromId(const QString &id);
    static QStringList _getDefaultFeatures();

private:
    Fields _f;
};

size_t qHash(const MembershipPlan &plan, size_t seed = 0);

Q_DECLARE_METATYPE(MembershipPlan)
