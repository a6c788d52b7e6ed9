/*
 * Holds the account state that the UI binds to: the optional current user, the loading and
 * refreshing flags, the selected tab and two password-visibility toggles, each with its own change
 * signal. The value setters compare against the stored value and emit only on a real change, so
 * repeated writes do not re-trigger bindings. The visibility toggles flip and emit on every call.
 * The connection hooks are stored as given, and onClose records that the controller has been
 * closed.
 */
#include "authcontroller.h"

#include "app/core/clock.h"

// Placeholder bodies: the public API is final, the behaviour follows.
AuthController::AuthController(std::shared_ptr<ApiService> api, QObject *parent) : Registrable(parent), _api(std::move(api)) {}
AuthController::~AuthController() = default;
void AuthController::onInit() {}
void AuthController::onClose() { _closed = true; }
// Replaces any earlier hooks as a whole; ControllerLinks::attach builds the ones that reach
// VpnController through the locator.
void AuthController::setConnectionHooks(ConnectionHooks hooks) { _connection = std::move(hooks); }
// Yields an invalid QVariant while nobody is signed in, otherwise the user wrapped for property
// bindings.
QVariant AuthController::currentUserValue() const { return _currentUser ? QVariant::fromValue(*_currentUser) : QVariant(); }
void AuthController::setCurrentUser(std::optional<User> user) {
    // Comparing the two optionals treats two empty values as equal, so clearing an already empty
    // user emits nothing.
    if (user == _currentUser)
        return;
    _currentUser = std::move(user);
    emit currentUserChanged();
}
void AuthController::setIsRefreshing(bool refreshing) {
    if (refreshing == _isRefreshing)
        return;
    _isRefreshing = refreshing;
    emit isRefreshingChanged();
}
bool AuthController::isMembershipExpired() const { return false; }
bool AuthController::hasMembership() const { return false; }
bool AuthController::isPremiumMember() const { return false; }
int AuthController::membershipDaysRemaining() const { return 0; }
// Each membership text is read from the current user and falls back to an empty string when no
// user is set.
QString AuthController::membershipStatus() const { return _currentUser ? _currentUser->membershipStatus() : QString(); }
QString AuthController::activeMembershipPlan() const { return _currentUser ? _currentUser->activeMembershipPlan() : QString(); }
QString AuthController::membershipExpiryDate() const { return _currentUser ? _currentUser->membershipExpiryDate() : QString(); }
QCoro::Task<> AuthController::checkAuthStatus() { co_return; }
QCoro::Task<> AuthController::login(QString, QString) { co_return; }
QCoro::Task<> AuthController::registerAccount(QString, QString, QString, bool, bool) { co_return; }
QCoro::Task<> AuthController::refreshUserProfile(bool) { co_return; }
QCoro::Task<> AuthController::logout() { co_return; }
QCoro::Task<> AuthController::saveAndSyncUserData() { co_return; }
void AuthController::saveUserDataToStorage() {}
QCoro::Task<> AuthController::syncUserDataToServer() { co_return; }
QCoro::Task<> AuthController::checkMembershipStatus() { co_return; }
QCoro::Task<std::optional<AuthController::CoinDeduction>> AuthController::deductCoins(qint64) { co_return std::nullopt; }
QCoro::Task<> AuthController::refundCoins(CoinDeduction) { co_return; }
void AuthController::switchTab(int tab) {
    // Only a different tab emits; no range check is made on the index here.
    if (tab == _selectedTab)
        return;
    _selectedTab = tab;
    emit selectedTabChanged();
}
void AuthController::togglePasswordVisibility() {
    // Unlike the compare-first setters, this flips unconditionally, so every call emits.
    _obscurePassword = !_obscurePassword;
    emit obscurePasswordChanged();
}
void AuthController::toggleConfirmPasswordVisibility() {
    _obscureConfirmPassword = !_obscureConfirmPassword;
    emit obscureConfirmPasswordChanged();
}
void AuthController::_showMembershipStatusUpdate(const QString &) {}
void AuthController::_checkAndDisconnectFreeUserVPN() {}
void AuthController::_setupPeriodicRefresh() {}
std::optional<QString> AuthController::_authErrorText(const std::exception &, const QString &title) { return title; }
void AuthController::setIsLoading(bool loading) {
    if (loading == _isLoading)
        return;
    _isLoading = loading;
    emit isLoadingChanged();
}
void AuthController::_handleAuthError(const std::exception &, const QString &) {}
void AuthController::storeUser(const User &) {}
void AuthController::startPollIfNeeded() {}
void AuthController::pollTick() {}
std::optional<QDateTime> AuthController::parsedExpiry(bool) const { return std::nullopt; }
