#pragma once

#include "app/core/registrable.h"
#include "membershipplan.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariantList>

class AdminService;
class ApiService;
class AuthController;
class StorageService;

// The plans screen's source of purchasable plans and its upgrade: shows a cached list (younger
// than 24 h) at once, fetches the current one, falls back on the cache or the five built-in
// plans when the fetch fails, and buys on the website by opening the checkout address that the
// backend hands out with a bridge token (the user arrives signed in).
class MembershipController : public Registrable {
    Q_OBJECT
    Q_PROPERTY(bool isUpgrading READ isUpgrading NOTIFY isUpgradingChanged)
    Q_PROPERTY(bool isRedirecting READ isRedirecting NOTIFY isRedirectingChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY hasErrorChanged)
    Q_PROPERTY(QString upgradeStatus READ upgradeStatus NOTIFY upgradeStatusChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QVariantList plans READ plansValue NOTIFY plansChanged)

public:
    static constexpr int kCacheHours = 24;
    // The most plans an answer gives the screen (and the cache); the rest is dropped.
    static constexpr int kMaxPlans = 100;

    // Builds its own backend client; finds the registered AuthController and StorageService.
    explicit MembershipController(QObject *parent = nullptr);

    void onInit() override;

    bool isUpgrading() const { return _isUpgrading; }
    bool isRedirecting() const { return _isRedirecting; }
    bool isLoading() const { return _isLoading; }
    bool hasError() const { return _hasError; }
    const QString &upgradeStatus() const { return _upgradeStatus; }
    const QString &errorMessage() const { return _errorMessage; }
    const QList<MembershipPlan> &plans() const { return _plans; }
    const QList<MembershipPlan> &cachedPlans() const { return _cachedPlans; }
    QVariantList plansValue() const;

    // None of these raises.
    QCoro::Task<> fetchMembershipPlans();
    QCoro::Task<> refreshMembershipPlans();
    QCoro::Task<> upgradeToSpecificPlan(QString planId);
    QCoro::Task<> handleUpgradeToWebsite(QString planId);

    // Entry points for the views (started without waiting).
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void upgrade(const QString &planId);
    // The plans screen's refresh: says so, reloads the plans, then the signed-in account.
    QCoro::Task<> refreshFromScreen();
    Q_INVOKABLE void startScreenRefresh();
    // The plans screen's view of the list for the account as it is now: the plans it lists
    // (only higher tiers for an active member) and which card is the account's own plan.
    Q_INVOKABLE QVariantList plansToShow() const;
    Q_INVOKABLE bool isCurrentPlan(const QString &planId) const;

    AdminService *_adminService() const;
    static QList<MembershipPlan> fallbackPlans();
    // The checkout address for the log, its bridge token masked.
    static QString maskedAddress(const QString &address);

signals:
    void isUpgradingChanged();
    void isRedirectingChanged();
    void isLoadingChanged();
    void hasErrorChanged();
    void upgradeStatusChanged();
    void errorMessageChanged();
    void plansChanged();

private:
    QCoro::Task<> _initializeMembershipController();
    void _loadCachedPlans();
    void _processMembershipPlansResponse(const QJsonValue &body);
    std::optional<MembershipPlan> _parseSinglePlan(const QJsonValue &element);
    void _cachePlans(const QList<MembershipPlan> &plans);
    void _initializeFallbackPlans();
    void _launchWebsite(const QString &address);
    void _handleUpgradeError(const std::exception &error);

    void setPlans(QList<MembershipPlan> plans);
    void setCachedPlans(QList<MembershipPlan> plans);
    void setIsUpgrading(bool value);
    void setIsRedirecting(bool value);
    void setIsLoading(bool value);
    void setHasError(bool value);
    void setUpgradeStatus(const QString &value);
    void setErrorMessage(const QString &value);

    ApiService *_api;
    QPointer<AuthController> _auth;
    StorageService *_storage;
    bool _isUpgrading = false;
    bool _isRedirecting = false;
    bool _isLoading = false;
    bool _hasError = false;
    QString _upgradeStatus;
    QString _errorMessage;
    QList<MembershipPlan> _plans;
    QList<MembershipPlan> _cachedPlans;
};
