#pragma once

#include "app/core/registrable.h"
#include "user.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <optional>

class ApiService;
class StorageService;
class Timer;

// Holds the signed-in account for the whole client: restores the session at start, signs
// users in, up and out, refreshes the profile, writes the account back after a coin
// deduction, follows the membership (tests, 300 s poll, leftover-connection check) and keeps
// the small view state of the authentication screen.
class AuthController : public Registrable {
    Q_OBJECT
    Q_PROPERTY(QVariant currentUser READ currentUserValue NOTIFY currentUserChanged)
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY currentUserChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing WRITE setIsRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(bool obscurePassword READ obscurePassword NOTIFY obscurePasswordChanged)
    Q_PROPERTY(bool obscureConfirmPassword READ obscureConfirmPassword NOTIFY obscureConfirmPasswordChanged)
    // The membership tests are computed afresh at every read (they also depend on the clock).
    Q_PROPERTY(bool isMembershipExpired READ isMembershipExpired NOTIFY currentUserChanged)
    Q_PROPERTY(bool hasMembership READ hasMembership NOTIFY currentUserChanged)
    Q_PROPERTY(bool isPremiumMember READ isPremiumMember NOTIFY currentUserChanged)
    Q_PROPERTY(int membershipDaysRemaining READ membershipDaysRemaining NOTIFY currentUserChanged)
    Q_PROPERTY(QString membershipStatus READ membershipStatus NOTIFY currentUserChanged)
    Q_PROPERTY(QString activeMembershipPlan READ activeMembershipPlan NOTIFY currentUserChanged)
    Q_PROPERTY(QString membershipExpiryDate READ membershipExpiryDate NOTIFY currentUserChanged)

public:
    // What this controller needs of the connection, given by whoever registers it (start-up
    // passes VpnController's, found in the locator at each call); without them every call
    // fails as for a missing VpnController.
    struct ConnectionHooks {
        std::function<bool()> isActive;            // connecting, establishing or connected
        std::function<bool()> isUp;                // establishing or connected
        std::function<QCoro::Task<>()> disconnect; // the full disconnect road
    };

    // What this controller asks of the server list, which follows the account: a refresh
    // after a sign-in, a session restore and a sign-out. Given by whoever registers it
    // (start-up passes the registered ServerController's, found in the locator at each call).
    struct ServerListHooks {
        std::function<bool()> isAvailable;       // a server list is registered
        std::function<QCoro::Task<>()> refresh;  // raises the locator's error when none is
    };

    // A coin deduction that may be put back (see refundCoins).
    struct CoinDeduction {
        qint64 amount = 0;
        quint64 generation = 0;
    };

    static constexpr int kMembershipPollSeconds = 300;
    static constexpr int kLeftoverCheckDelayMs = 3000;

    // Builds the controller's own backend client and finds the registered StorageService.
    explicit AuthController(QObject *parent = nullptr);
    ~AuthController() override;

    void onInit() override;
    void onClose() override;

    void setConnectionHooks(ConnectionHooks hooks);
    void setServerListHooks(ServerListHooks hooks);

    // Account state.
    const std::optional<User> &currentUser() const { return _currentUser; }
    QVariant currentUserValue() const;
    // Replaces the account (a coin copy, a refresh). Emits currentUserChanged on a change.
    void setCurrentUser(std::optional<User> user);
    bool isLoggedIn() const { return _currentUser.has_value(); }
    bool isLoading() const { return _isLoading; }
    bool isRefreshing() const { return _isRefreshing; }
    void setIsRefreshing(bool refreshing);
    int selectedTab() const { return _selectedTab; }
    bool obscurePassword() const { return _obscurePassword; }
    bool obscureConfirmPassword() const { return _obscureConfirmPassword; }

    // Membership tests.
    bool isMembershipExpired() const;
    bool hasMembership() const;
    bool isPremiumMember() const;
    int membershipDaysRemaining() const;
    QString membershipStatus() const;
    QString activeMembershipPlan() const;
    QString membershipExpiryDate() const;

    // Operations. None of them raises.
    QCoro::Task<> checkAuthStatus();
    QCoro::Task<> login(QString username, QString password);
    // "register" is a C++ keyword.
    QCoro::Task<> registerAccount(QString username, QString email, QString password, bool termsAccepted,
                                  bool privacyAccepted);
    // True when the backend's account was applied; false when nobody is signed in, the
    // request failed (handled here: logged, and an expired session signs out) or the answer
    // belongs to an ended session.
    QCoro::Task<bool> refreshUserProfile(bool showLoading = true);
    QCoro::Task<> logout();
    QCoro::Task<> saveAndSyncUserData();
    void saveUserDataToStorage();
    QCoro::Task<> syncUserDataToServer();
    QCoro::Task<> checkMembershipStatus();

    // Coins for a paid session: deducts amount from the signed-in account and saves and
    // synchronises it. None when nobody is signed in, the balance is short, or another
    // deduction is still being saved (so two quick attempts never spend twice).
    QCoro::Task<std::optional<CoinDeduction>> deductCoins(qint64 amount);
    // Puts a deduction back when the account that paid is still signed in.
    QCoro::Task<> refundCoins(CoinDeduction deduction);
    bool isCoinDeductionPending() const { return _coinDeductionPending; }

    // Entry points for the views: each starts its operation and returns at once (failures are
    // logged); where a screen waits for the end, a ...Finished signal follows.
    Q_INVOKABLE void startLogin(const QString &username, const QString &password);
    Q_INVOKABLE void startRegistration(const QString &username, const QString &email, const QString &password,
                                       bool termsAccepted, bool privacyAccepted);
    Q_INVOKABLE void startLogout();
    Q_INVOKABLE void startProfileRefresh(bool showLoading = true);

    Q_INVOKABLE void switchTab(int tab);
    Q_INVOKABLE void togglePasswordVisibility();
    Q_INVOKABLE void toggleConfirmPasswordVisibility();

    // Membership notices and follow-ups.
    void _showMembershipStatusUpdate(const QString &newStatus);
    void _checkAndDisconnectFreeUserVPN();
    void _setupPeriodicRefresh();
    // The notice text for a failed sign-in or registration request; none when the error
    // body holds a message that is not text (no notice is then shown).
    static std::optional<QString> _authErrorText(const std::exception &error, const QString &title);

signals:
    void currentUserChanged();
    void isLoadingChanged();
    void isRefreshingChanged();
    void selectedTabChanged();
    void obscurePasswordChanged();
    void obscureConfirmPasswordChanged();
    void loginFinished();
    void registrationFinished();
    void logoutFinished();
    void profileRefreshFinished();

private:
    void setIsLoading(bool loading);
    void _handleAuthError(const std::exception &error, const QString &title);
    void storeUser(const User &user);
    // The checked fields of a profile answer become the account (the token stays the account's).
    void applyProfileUpdate(const User::Update &update);
    void startPollIfNeeded();
    void pollTick();
    void endLeftoverConnection();
    void showNotice(const QString &title, const QString &text, const QColor &background, int durationMs,
                    bool top = false, bool sized = true);
    QCoro::Task<> refreshServerList();

    ApiService *_api = nullptr;
    StorageService *_storage = nullptr;
    ConnectionHooks _connection;
    ServerListHooks _serverList;
    std::optional<User> _currentUser;
    bool _isLoading = false;
    bool _isRefreshing = false;
    int _selectedTab = 0;
    bool _obscurePassword = true;
    bool _obscureConfirmPassword = true;
    bool _coinDeductionPending = false;
    // Bumped at every sign-in, restore and sign-out: an answer that arrives for an earlier
    // generation is dropped, so a late refresh never brings a signed-out account back.
    quint64 _generation = 0;
    Timer *_pollTimer = nullptr;
    bool _closed = false;
};
