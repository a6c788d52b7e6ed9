#pragma once

#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "app/core/orderedjson.h"

// The signed-in account. Immutable: a change builds a new record (see the with... copies).
class User {
    Q_GADGET
    Q_PROPERTY(qint64 userId READ userId CONSTANT)
    Q_PROPERTY(QString userEmail READ userEmail CONSTANT)
    Q_PROPERTY(QString userName READ userName CONSTANT)
    Q_PROPERTY(QString userNicename READ userNicename CONSTANT)
    Q_PROPERTY(QString userDisplayName READ userDisplayName CONSTANT)
    Q_PROPERTY(QString firstName READ firstName CONSTANT)
    Q_PROPERTY(QString lastName READ lastName CONSTANT)
    Q_PROPERTY(QString fullName READ fullName CONSTANT)
    Q_PROPERTY(bool approvedStatus READ approvedStatus CONSTANT)
    Q_PROPERTY(QString membershipStatus READ membershipStatus CONSTANT)
    Q_PROPERTY(QString activeMembershipPlan READ activeMembershipPlan CONSTANT)
    Q_PROPERTY(QString membershipExpiryDate READ membershipExpiryDate CONSTANT)
    Q_PROPERTY(QString lastMembershipPlan READ lastMembershipPlan CONSTANT)
    Q_PROPERTY(QString lastMembershipExpiryDate READ lastMembershipExpiryDate CONSTANT)
    Q_PROPERTY(qint64 rewardedCoins READ rewardedCoins CONSTANT)
    Q_PROPERTY(bool isPremiumMember READ isPremiumMember CONSTANT)
    // Null when the backend sent none.
    Q_PROPERTY(QVariant newcomerBonusDays READ newcomerBonusDaysValue CONSTANT)

public:
    struct Fields {
        QString token;
        qint64 userId = 0;
        QString userEmail;
        QString userName;
        QString userNicename;
        QString userDisplayName;
        QString firstName;
        QString lastName;
        bool approvedStatus = false;
        QString membershipStatus = QStringLiteral("inactive");
        QString activeMembershipPlan;
        QString membershipExpiryDate;
        QString lastMembershipPlan;
        QString lastMembershipExpiryDate;
        qint64 rewardedCoins = 0;
        QMap<QString, QString> avatarUrls;
        std::optional<qint64> newcomerBonusDays = 0;
        std::optional<QString> newcomerBonusGrantDate = QString();
    };

    User() = default;
    explicit User(Fields fields) : _f(std::move(fields)) {}

    // Never fails: missing keys and unexpected types take the field's default.
    static User fromJson(const QJsonObject &json);

    // A profile answer as an update of this record, for fromJson: the answer's value of each
    // field it carries, except that a value of a type the field cannot hold (a list or an
    // object for a text, say) is replaced by this record's value, so the field keeps what it
    // had. Keys the record does not know are left out. Touches nothing else, so it may run
    // off the UI thread.
    struct Update {
        QJsonObject fields;
        QStringList kept; // the keys whose value was of the wrong type
    };
    Update updateFrom(const QJsonObject &answer) const;
    // The stored form: all 18 fields, snake_case keys, in field order.
    OrderedJson toJson() const;

    // The seven canonical plan ids, in order.
    static const QStringList &canonicalPlanIds();

    const QString &token() const { return _f.token; }
    qint64 userId() const { return _f.userId; }
    const QString &userEmail() const { return _f.userEmail; }
    const QString &userName() const { return _f.userName; }
    const QString &userNicename() const { return _f.userNicename; }
    const QString &userDisplayName() const { return _f.userDisplayName; }
    const QString &firstName() const { return _f.firstName; }
    const QString &lastName() const { return _f.lastName; }
    bool approvedStatus() const { return _f.approvedStatus; }
    const QString &membershipStatus() const { return _f.membershipStatus; }
    const QString &activeMembershipPlan() const { return _f.activeMembershipPlan; }
    const QString &membershipExpiryDate() const { return _f.membershipExpiryDate; }
    const QString &lastMembershipPlan() const { return _f.lastMembershipPlan; }
    const QString &lastMembershipExpiryDate() const { return _f.lastMembershipExpiryDate; }
    qint64 rewardedCoins() const { return _f.rewardedCoins; }
    const QMap<QString, QString> &avatarUrls() const { return _f.avatarUrls; }
    std::optional<qint64> newcomerBonusDays() const { return _f.newcomerBonusDays; }
    std::optional<QString> newcomerBonusGrantDate() const { return _f.newcomerBonusGrantDate; }
    QVariant newcomerBonusDaysValue() const {
        return _f.newcomerBonusDays ? QVariant(*_f.newcomerBonusDays) : QVariant();
    }
    const Fields &fields() const { return _f; }

    QString fullName() const;
    // A canonical plan and an "active" status; no expiry test (the controller's test is stricter).
    bool isPremiumMember() const;

    User withRewardedCoins(qint64 coins) const;
    User withToken(const QString &token) const;

    bool operator==(const User &other) const;
    bool operator!=(const User &other) const { return !(*this == other); }

    static QString _standardizePlanName(const QString &plan);
    static bool _isValidPlanName(const QString &plan);

private:
    Fields _f;
};

Q_DECLARE_METATYPE(User)
