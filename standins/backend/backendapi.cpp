#include "backendapi.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrl>
#include <QRegularExpression>
#include <QUuid>
#include <cstdio>

namespace {
// Makes an unguessable token: 24 system-random bytes, filled as six 32-bit words, then hex-encoded
// after the prefix. For example, "ut_" gives "ut_" followed by 48 hex digits.
QByteArray newToken(const char *prefix) {
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QByteArray(prefix) + bytes.toHex();
}

// The one 401 reply given whenever a bearer token maps to no account or service login.
StandinReply unauthorized() {
    return StandinReply::failure(401, QStringLiteral("jwt_auth_invalid_token"), QStringLiteral("Expired or invalid token"));
}

// Turns a camelCase key into snake_case by putting an underscore before each upper-case letter and
// lowering it. For example, "firstName" becomes "first_name", and "Name" becomes "_name".
QString snakeCase(const QString &key) {
    QString out;
    for (const QChar c : key) {
        if (c.isUpper()) {
            out += QLatin1Char('_');
            out += c.toLower();
        } else {
            out += c;
        }
    }
    return out;
}

// A vmess share link: "vmess://" + Base64 of the link's JSON.
QString vmessLink(const QJsonObject &server) {
    // The transport defaults to "ws" and the port to 443 when the fixture leaves them out. The
    // grpc transport gets a service name as its path, and every other transport gets "/ray".
    const QString host = server.value("host").toString();
    const QString net = server.value("net").toString(QStringLiteral("ws"));
    // A name-based (version 5) UUID under a fixed namespace, so a server of a given name always
    // gets the same id across runs.
    const QUuid id = QUuid::createUuidV5(QUuid(QStringLiteral("{6ba7b811-9dad-11d1-80b4-00c04fd430c8}")),
                                         server.value("name").toString());
    QJsonObject link{
        {"v", "2"},
        {"ps", server.value("name").toString()},
        {"add", server.value("ip").toString()},
        {"port", QString::number(server.value("port").toInt(443))},
        {"id", id.toString(QUuid::WithoutBraces)},
        {"aid", "0"},
        {"net", net},
        {"type", "none"},
        {"host", host},
        {"path", net == QLatin1String("grpc") ? QStringLiteral("halvo") : QStringLiteral("/ray")},
        {"tls", server.value("tls").toString()},
    };
    return QStringLiteral("vmess://") + QString::fromLatin1(QJsonDocument(link).toJson(QJsonDocument::Compact).toBase64());
}
} // namespace

// Each fixture user becomes an Account. The password, the reset code and the device limit are
// taken out of the record, so they never appear in the profile or login replies built from it.
// max_devices defaults to 1. A fixture reset code marks the account as keeping that code for every
// reset. Avatar and newcomer-bonus fields are added so fixture records match the shape of
// registered ones.
BackendApi::BackendApi(const QJsonObject &fixtures) : _fixtures(fixtures) {
    for (const QJsonValue &value : fixtures.value("users").toArray()) {
        QJsonObject record = value.toObject();
        Account account;
        account.password = record.take("password").toString();
        account.resetCode = record.take("reset_code").toString();
        account.fixedResetCode = !account.resetCode.isEmpty();
        account.maxDevices = record.take("max_devices").toInt(1);
        record.insert("avatar_urls", QJsonObject{{"24", "https://www.halvovpn.example/avatar/24.png"},
                                                 {"96", "https://www.halvovpn.example/avatar/96.png"}});
        record.insert("newcomer_bonus_days", 0);
        record.insert("newcomer_bonus_grant_date", QJsonValue::Null);
        account.record = record;
        _accounts.push_back(account);
    }
}

// Checks run in order and the first match wins. Login, registration, the reset steps, heartbeat
// and the plain disconnect need no bearer token. Plans, legal documents, social links and the
// version check answer any method. Any path it does not recognise returns std::nullopt, with no
// reply.
std::optional<StandinReply> BackendApi::handle(const StandinRequest &request) {
    const QString &path = request.path;
    const bool post = request.method == "POST";
    if (post && path == QLatin1String("/custom/v1/login"))
        return login(request);
    if (post && path == QLatin1String("/custom/v1/register"))
        return registerAccount(request);
    if (path == QLatin1String("/custom/v1/membership-plans"))
        return plans();
    if (path == QLatin1String("/custom/v1/legal/documents"))
        return legal();
    if (path == QLatin1String("/custom/v1/client/social-links"))
        return socialLinks();
    if (post && path == QLatin1String("/password-reset/v1/initiate"))
        return resetInitiate(request);
    if (post && path == QLatin1String("/password-reset/v1/verify"))
        return resetVerify(request);
    if (post && path == QLatin1String("/password-reset/v1/set-password"))
        return resetSetPassword(request);
    if (path == QLatin1String("/halvovpn/v1/app/version-check"))
        return versionCheck(request);
    if (post && path == QLatin1String("/custom/v1/connection/heartbeat"))
        return heartbeat(request);
    if (post && path == QLatin1String("/custom/v1/connection/disconnect"))
        return disconnect(request);
    // The server list accepts a service token or a user token. The service token is tested first
    // because it is never entered in the user-token map.
    if (path == QLatin1String("/custom/v1/servers")) {
        if (isServiceToken(request))
            return servers(true);
        if (accountFor(request))
            return servers(false);
        return unauthorized();
    }

    // Only these paths, plus POST to "/custom/v1/connection/disconnect/<id>", need a user account.
    // The exact disconnect path without an id was already handled above by its session token.
    static const QStringList userPaths = {"/custom/v1/user/profile", "/custom/v1/update-user",
                                          "/custom/v1/user/membership/status", "/custom/v1/connection/register",
                                          "/custom/v1/connection/active", "/custom/v1/connection/check-limit",
                                          "/custom/v1/generate-bridge-token"};
    const bool otherDevice = post && path.startsWith(QLatin1String("/custom/v1/connection/disconnect/"));
    if (!userPaths.contains(path) && !otherDevice)
        return std::nullopt;
    Account *account = accountFor(request);
    if (!account)
        return unauthorized();
    if (path == QLatin1String("/custom/v1/user/profile"))
        return profile(*account);
    if (post && path == QLatin1String("/custom/v1/update-user"))
        return updateUser(*account, request);
    if (path == QLatin1String("/custom/v1/user/membership/status"))
        return membershipStatus(*account);
    if (post && path == QLatin1String("/custom/v1/connection/register"))
        return registerConnection(*account, request);
    if (path == QLatin1String("/custom/v1/connection/active"))
        return activeConnections(*account);
    if (path == QLatin1String("/custom/v1/connection/check-limit"))
        return checkLimit(*account);
    if (post && path == QLatin1String("/custom/v1/generate-bridge-token"))
        return bridgeToken(request);
    if (otherDevice)
        return disconnectOther(*account, path.section(QLatin1Char('/'), -1));
    // Reached when a user path arrives with the wrong method, for example a GET to
    // "/custom/v1/update-user".
    return StandinReply::failure(405, QStringLiteral("method_not_allowed"), QStringLiteral("Method not allowed"));
}

// The user name must match exactly, while the e-mail matches ignoring case. Because either field
// matches, a user name may also be given where an e-mail is expected. The first account that
// matches wins.
BackendApi::Account *BackendApi::accountByName(const QString &nameOrEmail) {
    for (Account &account : _accounts) {
        if (account.record.value("user_name").toString() == nameOrEmail ||
            account.record.value("user_email").toString().compare(nameOrEmail, Qt::CaseInsensitive) == 0)
            return &account;
    }
    return nullptr;
}

// An unknown or absent token maps to an empty name and so to no account. The map stores user names
// rather than pointers, and each lookup searches the accounts again. No expiry is checked here.
BackendApi::Account *BackendApi::accountFor(const StandinRequest &request) {
    const QString name = _userTokens.value(request.bearerToken());
    return name.isEmpty() ? nullptr : accountByName(name);
}

bool BackendApi::isServiceToken(const StandinRequest &request) const {
    // The empty check keeps a request with no bearer token from matching.
    const QByteArray token = request.bearerToken();
    return !token.isEmpty() && _serviceTokens.contains(token);
}

StandinReply BackendApi::login(const StandinRequest &request) {
    const QJsonObject body = request.json();
    const QString username = body.value("username").toString();
    const QString password = body.value("password").toString();
    if (username.isEmpty() || password.isEmpty())
        return StandinReply::failure(400, QStringLiteral("missing_credentials"), QStringLiteral("Username and password are required."));

    // The service account is tried before the fixture users. Its token goes only into the
    // service-token list, so it reaches the server list but not the per-user paths.
    const QJsonObject service = _fixtures.value("service_account").toObject();
    if (username == service.value("username").toString() && password == service.value("password").toString()) {
        const QByteArray token = newToken("svc_");
        _serviceTokens.append(token);
        return StandinReply::json(200, QJsonObject{{"token", QString::fromLatin1(token)},
                                                   {"user_email", "service@halvovpn.test"},
                                                   {"user_nicename", username},
                                                   {"user_display_name", "HalvoVPN Service"}});
    }
    Account *account = accountByName(username);
    // An unknown user and a wrong password give the same 403 body.
    if (!account || account->password != password) {
        QJsonObject failure{{"success", false},
                            {"code", "[jwt_auth] incorrect_password"},
                            {"error", "invalid_credentials"},
                            {"error_description", "The username or password you entered is incorrect."},
                            {"message", "Incorrect username or password."}};
        return StandinReply::json(403, failure);
    }
    // Each login issues a new token, and earlier tokens stay valid. The reply is the account
    // record plus the token, with no password in it, since the record never holds one.
    const QByteArray token = newToken("ut_");
    _userTokens.insert(token, account->record.value("user_name").toString());
    QJsonObject record = account->record;
    record.insert("token", QString::fromLatin1(token));
    return StandinReply::json(200, record);
}

StandinReply BackendApi::registerAccount(const StandinRequest &request) {
    const QJsonObject body = request.json();
    const QString username = body.value("username").toString();
    const QString email = body.value("email").toString();
    const QString password = body.value("password").toString();
    if (username.isEmpty() || email.isEmpty() || password.isEmpty())
        return StandinReply::json(400, QJsonObject{{"code", "missing_fields"}, {"error", "missing_fields"},
                                                   {"message", "Username, e-mail and password are required."}});
    // Both flags must be the JSON value true. A string "true" or the number 1 is refused.
    if (body.value("accepted_terms") != QJsonValue(true) || body.value("accepted_privacy") != QJsonValue(true))
        return StandinReply::json(400, QJsonObject{{"code", "terms_not_accepted"}, {"error", "terms_not_accepted"},
                                                   {"message", "Please accept the terms and the privacy policy."}});
    // Each lookup matches names and e-mails alike. So the new user name may not equal any existing
    // e-mail, and the new e-mail may not equal any existing user name.
    if (accountByName(username) || accountByName(email))
        return StandinReply::json(400, QJsonObject{{"code", "existing_user"}, {"error", "existing_user"},
                                                   {"message", "An account with this username or e-mail already exists."}});
    Account account;
    account.password = password;
    // New accounts start inactive, with no plan and empty avatars. Ids come from a counter, so
    // each registration gets the next one.
    account.record = QJsonObject{{"user_id", _nextUserId++}, {"user_name", username}, {"user_email", email},
                                 {"user_nicename", username}, {"user_display_name", username}, {"first_name", ""},
                                 {"last_name", ""}, {"approved_status", false}, {"membership_status", "inactive"},
                                 {"active_membership_plan", ""}, {"membership_expiry_date", ""},
                                 {"last_membership_plan", ""}, {"last_membership_expiry_date", ""},
                                 {"rewarded_coins", 0}, {"avatar_urls", QJsonObject{}},
                                 {"newcomer_bonus_days", 0}, {"newcomer_bonus_grant_date", QJsonValue::Null}};
    _accounts.push_back(account);
    return StandinReply::json(200, QJsonObject{{"code", 200}, {"success", true},
                                               {"message", "Registration successful. Please check your e-mail to verify your account."}});
}

StandinReply BackendApi::profile(Account &account) { return StandinReply::json(200, account.record); }

StandinReply BackendApi::updateUser(Account &account, const StandinRequest &request) {
    const QJsonObject body = request.json();
    // Each body key is used as given if the record already has it, and otherwise is converted to
    // snake_case. For example, "firstName" updates "first_name". Keys the record lacks are
    // dropped, and user_id can never be changed.
    for (auto it = body.begin(); it != body.end(); ++it) {
        const QString key = account.record.contains(it.key()) ? it.key() : snakeCase(it.key());
        if (account.record.contains(key) && key != QLatin1String("user_id"))
            account.record.insert(key, it.value());
    }
    return StandinReply::json(200, QJsonObject{{"success", true}, {"message", "Profile updated"}});
}

StandinReply BackendApi::membershipStatus(const Account &account) {
    const QString status = account.record.value("membership_status").toString();
    // Only the first ten characters are parsed as an ISO date, so a time after the date is
    // ignored.
    const QDate expiry = QDate::fromString(account.record.value("membership_expiry_date").toString().left(10), Qt::ISODate);
    // An expiry of tomorrow gives 1 day, and yesterday gives -1. An unparsable date gives 0 with
    // both is_valid and is_expired false. days_remaining never goes below 0.
    const qint64 days = expiry.isValid() ? QDate::currentDate().daysTo(expiry) : 0;
    const bool valid = status == QLatin1String("active") && days >= 0 && expiry.isValid();
    return StandinReply::json(200, QJsonObject{{"success", true}, {"membership_status", status}, {"is_valid", valid},
                                               {"is_expired", expiry.isValid() && days < 0},
                                               {"days_remaining", int(std::max<qint64>(days, 0))}});
}

QJsonObject BackendApi::serverRecord(const QJsonObject &fixture) const {
    QJsonObject record;
    // Only these keys are copied. A key the fixture lacks reads as undefined, which
    // QJsonObject::insert leaves out of the record.
    for (const char *key : {"ID", "name", "country", "city", "ip", "protocol", "quality", "is_private", "priority"})
        record.insert(QLatin1String(key), fixture.value(QLatin1String(key)));
    // OpenVPN servers get a minimal client config in Base64, naming the fixture IP on port 1194.
    // Every other protocol gets a vmess share link.
    if (fixture.value("protocol").toString() == QLatin1String("OpenVPN"))
        record.insert("config", QString::fromLatin1(
                                    QByteArray("client\ndev tun\nremote " + fixture.value("ip").toString().toLatin1() + " 1194\n").toBase64()));
    else
        record.insert("config", vmessLink(fixture));
    return record;
}

StandinReply BackendApi::servers(bool service) {
    QJsonArray list;
    for (const QJsonValue &value : _fixtures.value("servers").toArray())
        list.append(serverRecord(value.toObject()));
    // The two shapes the client accepts: a bare list for users, {"data": [...]} for the service account.
    if (service)
        return StandinReply::json(200, QJsonObject{{"success", true}, {"count", list.size()}, {"data", list}});
    return StandinReply::json(200, list);
}

// Counts the connections open for a user, that is, the devices currently counted against the
// limit.
int BackendApi::activeDevices(const QString &username) const {
    return int(std::count_if(_connections.begin(), _connections.end(),
                             [&](const Connection &c) { return c.username == username; }));
}

StandinReply BackendApi::registerConnection(Account &account, const StandinRequest &request) {
    const QJsonObject body = request.json();
    const QString username = account.record.value("user_name").toString();
    const QString deviceId = body.value("device_id").toString();
    // server_id must be a JSON number. A numeric string such as "3" is refused.
    if (deviceId.isEmpty() || !body.value("server_id").isDouble())
        return StandinReply::failure(400, QStringLiteral("invalid_request"), QStringLiteral("device_id and server_id are required"));

    auto same = std::find_if(_connections.begin(), _connections.end(),
                             [&](const Connection &c) { return c.username == username && c.deviceId == deviceId; });
    const bool reconnected = same != _connections.end();
    // A device already connected under this user reconnects whatever the limit. A new device is
    // refused once the active count reaches maxDevices. For example, with a limit of 1 and one
    // other device active, the reply is 403.
    if (!reconnected && activeDevices(username) >= account.maxDevices) {
        QJsonObject failure{{"success", false},
                            {"error_code", "device_limit_reached"},
                            {"message", "Device limit reached. Disconnect another device first."},
                            {"data", QJsonObject{{"active_devices", activeDevices(username)},
                                                 {"max_devices", account.maxDevices}}}};
        return StandinReply::json(403, failure);
    }
    // A new connection keeps its start time. A reconnect keeps the original id and start time, so
    // the reported durations run from the first registration.
    if (!reconnected) {
        Connection connection;
        connection.id = _nextConnectionId++;
        connection.username = username;
        connection.deviceId = deviceId;
        connection.started = QDateTime::currentDateTimeUtc();
        _connections.push_back(connection);
        // The iterator is taken again after push_back, because the insertion may have moved the
        // elements.
        same = std::prev(_connections.end());
    }
    same->deviceName = body.value("device_name").toString();
    same->platform = body.value("platform").toString();
    same->serverId = body.value("server_id").toInt();
    same->serverName = body.value("server_name").toString();
    // Every registration, including a reconnect, issues a fresh session token, and the device's
    // previous token no longer matches any heartbeat or disconnect.
    same->sessionToken = newToken("sess_");
    same->lastHeartbeat = QDateTime::currentDateTimeUtc();
    return StandinReply::json(201, QJsonObject{{"success", true},
                                               {"message", reconnected ? "Connection restored" : "Connection registered"},
                                               {"data", QJsonObject{{"session_token", QString::fromLatin1(same->sessionToken)},
                                                                    {"connection_id", same->id},
                                                                    {"reconnected", reconnected}}}});
}

StandinReply BackendApi::heartbeat(const StandinRequest &request) {
    // The connection is found only by the session token in the body. No bearer token is checked,
    // and an empty or missing token matches nothing.
    const QByteArray token = request.json().value("session_token").toString().toLatin1();
    for (Connection &connection : _connections) {
        if (!token.isEmpty() && connection.sessionToken == token) {
            connection.lastHeartbeat = QDateTime::currentDateTimeUtc();
            return StandinReply::json(200, QJsonObject{{"success", true},
                                                       {"data", QJsonObject{{"duration_seconds", int(connection.started.secsTo(connection.lastHeartbeat))},
                                                                            {"last_heartbeat", connection.lastHeartbeat.toString(Qt::ISODate)}}}});
        }
    }
    return StandinReply::failure(404, QStringLiteral("connection_not_found"), QStringLiteral("Connection not found"));
}

StandinReply BackendApi::disconnect(const StandinRequest &request) {
    const QByteArray token = request.json().value("session_token").toString().toLatin1();
    auto it = std::find_if(_connections.begin(), _connections.end(),
                           [&](const Connection &c) { return !token.isEmpty() && c.sessionToken == token; });
    if (it == _connections.end())
        return StandinReply::failure(404, QStringLiteral("connection_not_found"), QStringLiteral("Connection not found"));
    // The duration is computed before erase, because the iterator is invalid afterwards.
    const int duration = int(it->started.secsTo(QDateTime::currentDateTimeUtc()));
    _connections.erase(it);
    return StandinReply::json(200, QJsonObject{{"success", true}, {"message", "Disconnected"},
                                               {"data", QJsonObject{{"duration_seconds", duration}}}});
}

StandinReply BackendApi::disconnectOther(Account &account, const QString &idText) {
    bool ok = false;
    // An id that does not parse leaves ok false, so nothing matches and the reply is 404. A user
    // can disconnect only connections under their own name.
    const qint64 id = idText.toLongLong(&ok);
    const QString username = account.record.value("user_name").toString();
    auto it = std::find_if(_connections.begin(), _connections.end(),
                           [&](const Connection &c) { return ok && c.id == id && c.username == username; });
    if (it == _connections.end())
        return StandinReply::failure(404, QStringLiteral("connection_not_found"), QStringLiteral("Connection not found"));
    _connections.erase(it);
    return StandinReply::json(200, QJsonObject{{"success", true}, {"message", "Device disconnected"}});
}

// Adds the fixture's demo connections, with start times moved back by connected_seconds so they
// report that duration at once. Their user names are not checked against the accounts.
void BackendApi::addDemoConnections() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QJsonValue &value : _fixtures.value("demo_connections").toArray()) {
        const QJsonObject demo = value.toObject();
        Connection connection;
        connection.id = _nextConnectionId++;
        connection.username = demo.value("username").toString();
        connection.deviceId = demo.value("device_id").toString();
        connection.deviceName = demo.value("device_name").toString();
        connection.platform = demo.value("platform").toString();
        connection.serverId = demo.value("server_id").toInt();
        connection.serverName = demo.value("server_name").toString();
        connection.sessionToken = newToken("sess_");
        connection.started = now.addSecs(-demo.value("connected_seconds").toInt());
        connection.lastHeartbeat = now;
        _connections.push_back(connection);
    }
}

// Removes every connection of the user and returns how many there were, 0 if none.
int BackendApi::endConnections(const QString &username) {
    const auto before = _connections.size();
    std::erase_if(_connections, [&](const Connection &c) { return c.username == username; });
    return int(before - _connections.size());
}

StandinReply BackendApi::activeConnections(const Account &account) {
    const QString username = account.record.value("user_name").toString();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray list;
    for (const Connection &c : _connections) {
        if (c.username != username)
            continue;
        list.append(QJsonObject{{"id", c.id}, {"device_id", c.deviceId}, {"device_name", c.deviceName},
                                {"platform", c.platform}, {"server_id", c.serverId}, {"server_name", c.serverName},
                                {"duration_seconds", int(c.started.secsTo(now))},
                                {"connected_at", c.started.toString(Qt::ISODate)}});
    }
    // A user with no connections gets an empty "connections" list, not an error.
    return StandinReply::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"connections", list}}}});
}

// can_connect counts only open connections. Unlike registerConnection, it does not allow for a
// reconnect of a device already counted.
StandinReply BackendApi::checkLimit(const Account &account) {
    const int active = activeDevices(account.record.value("user_name").toString());
    return StandinReply::json(200, QJsonObject{{"success", true},
                                               {"data", QJsonObject{{"can_connect", active < account.maxDevices},
                                                                    {"max_devices", account.maxDevices},
                                                                    {"active_devices", active}}}});
}

// The fixture plans are passed through unchanged. A missing key gives an empty list with count 0.
StandinReply BackendApi::plans() {
    const QJsonArray list = _fixtures.value("plans").toArray();
    return StandinReply::json(200, QJsonObject{{"success", true}, {"count", list.size()}, {"data", list}});
}

StandinReply BackendApi::bridgeToken(const StandinRequest &request) {
    const QString plan = request.json().value("selected_plan").toString();
    const QByteArray token = newToken("brt_");
    // The selected plan is percent-encoded before it is appended, so characters such as '&' or
    // spaces cannot split the query. The token is not stored anywhere.
    QString redirect = QStringLiteral("https://www.halvovpn.example/bridge-login?bridge_token=") + QString::fromLatin1(token);
    if (!plan.isEmpty())
        redirect += QStringLiteral("&plan=") + QString::fromLatin1(QUrl::toPercentEncoding(plan));
    return StandinReply::json(200, QJsonObject{{"success", true}, {"bridge_token", QString::fromLatin1(token)},
                                               {"redirect_url", redirect}, {"message", "Bridge token generated"}});
}

// Legal documents and social links come straight from the fixtures. A missing key gives an empty
// object.
StandinReply BackendApi::legal() {
    return StandinReply::json(200, QJsonObject{{"success", true}, {"documents", _fixtures.value("legal").toObject()}});
}

StandinReply BackendApi::socialLinks() {
    return StandinReply::json(200, QJsonObject{{"success", true}, {"data", _fixtures.value("social_links").toObject()},
                                               {"message", "Social links fetched"}});
}

StandinReply BackendApi::resetInitiate(const StandinRequest &request) {
    const QString email = request.json().value("email").toString();
    if (email.isEmpty())
        return StandinReply::json(400, QJsonObject{{"success", false}, {"message", "Please provide an e-mail address."}});
    // The lookup also matches user names, so a user name given as the e-mail finds its account.
    Account *account = accountByName(email);
    if (!account)
        return StandinReply::json(404, QJsonObject{{"success", false}, {"message", "No account is registered with this e-mail address."}});
    // Demo accounts keep the code of the fixtures; new accounts get a fresh one each time.
    if (!account->fixedResetCode)
        account->resetCode = QString::number(QRandomGenerator::global()->bounded(10000, 100000));
    // A new request cancels any earlier verification, so the new code has to be verified before a
    // password can be set.
    account->resetVerified = false;
    // The stand-in's "mail": the code goes to its log, for demos and tests.
    std::fprintf(stderr, "📧 [MAIL] Password reset code for %s: %s\n", qPrintable(account->record.value("user_email").toString()),
                 qPrintable(account->resetCode));
    std::fflush(stderr);
    return StandinReply::json(200, QJsonObject{{"success", true}, {"message", "A verification code has been sent to your e-mail."}});
}

StandinReply BackendApi::resetVerify(const StandinRequest &request) {
    const QJsonObject body = request.json();
    Account *account = accountByName(body.value("email").toString());
    // An account that never started a reset has an empty code and is refused, even when the
    // submitted code is empty too. The code is not cleared on success, so it can be verified
    // again.
    if (!account || account->resetCode.isEmpty() || body.value("verification_code").toString() != account->resetCode)
        return StandinReply::json(400, QJsonObject{{"success", false}, {"message", "Invalid or expired verification code."}});
    account->resetVerified = true;
    return StandinReply::json(200, QJsonObject{{"success", true}, {"message", "Code verified."}});
}

StandinReply BackendApi::resetSetPassword(const StandinRequest &request) {
    const QJsonObject body = request.json();
    Account *account = accountByName(body.value("email").toString());
    // The order of calls is initiate, verify, then set-password. Without a successful verify since
    // the last initiate, the reply is 403.
    if (!account || !account->resetVerified)
        return StandinReply::json(403, QJsonObject{{"success", false}, {"message", "Please verify your code first."}});
    const QString password = body.value("new_password").toString();
    // size() counts UTF-16 code units, so a character outside the basic plane counts as two.
    if (password.size() < 8)
        return StandinReply::json(400, QJsonObject{{"success", false}, {"message", "The password must have at least 8 characters."}});
    account->password = password;
    // Clearing the flag means each new password needs another verify. Login tokens already issued
    // stay valid.
    account->resetVerified = false;
    return StandinReply::json(200, QJsonObject{{"success", true}, {"message", "Your password has been changed."}});
}

void BackendApi::setMinimumVersionCode(int code) {
    // toObject() returns a copy, so the changed object has to be written back into the fixtures.
    QJsonObject version = _fixtures.value("version").toObject();
    version.insert("minimum_version_code", code);
    _fixtures.insert("version", version);
}

StandinReply BackendApi::versionCheck(const StandinRequest &request) {
    const QJsonObject version = _fixtures.value("version").toObject();
    // A missing or non-numeric version_code reads as 0, and so does a missing minimum. With no
    // minimum in the fixtures, every client gets "ok".
    const int code = request.query.queryItemValue(QStringLiteral("version_code")).toInt();
    if (code >= version.value("minimum_version_code").toInt())
        return StandinReply::json(200, QJsonObject{{"status", "ok"}});
    // An outdated client gets every field of the version fixture, with status set to
    // "update_required".
    QJsonObject answer = version;
    answer.insert("status", "update_required");
    return StandinReply::json(200, answer);
}
