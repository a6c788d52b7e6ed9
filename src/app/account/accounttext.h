#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The account screens' wording and layout rules, for QML: plan names, the home screen's plan
// badge, the expiry date, the device card's rows and rule, the plans grid's shape.
class AccountText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString plansPlanName(const QString &planId);
    // The plans screen's names of the canonical plans ("Weekly Premium" ... "Two Years
    // Premium"): the names a plan card is wide enough to show whole.
    Q_INVOKABLE static QStringList plansPlanNames();
    Q_INVOKABLE static QString profilePlanName(const QString &planId);
    // The badge's text and colour ({ text, color }); "F" draws none.
    Q_INVOKABLE static QVariantMap planBadge(const QString &planId);
    // One of the canonical plans, in any letter case.
    Q_INVOKABLE static bool isPremiumPlan(const QString &planId);
    Q_INVOKABLE static QString formatExpiryDate(const QString &text);
    // The account is a User (the AuthController's currentUser).
    Q_INVOKABLE static QString activePlanText(const QVariant &account);
    Q_INVOKABLE static bool showsDeviceCard(const QVariant &account);
    Q_INVOKABLE static QString daysRemainingText(int days);
    Q_INVOKABLE static bool coinSystemEnabled();
    Q_INVOKABLE static int gridColumns(double gridWidth);
};
