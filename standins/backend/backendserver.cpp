#include "backendserver.h"

#include "badanswers.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace {
StandinRequest convert(const QHttpServerRequest &request) {
    StandinRequest converted;
    const auto methods = QMetaEnum::fromType<QHttpServerRequest::Method>();
    converted.method = QByteArray(methods.valueToKey(int(request.method()))).toUpper();
    converted.path = request.url().path();
    converted.query = request.query();
    for (const auto &[name, value] : request.headers())
        converted.headers.insert(name.toLower(), value);
    converted.body = request.body();
    return converted;
}

// The status integer is cast as it is, so any code a switch carries is sent unchanged.
void respond(QHttpServerResponder &responder, const StandinReply &reply) {
    responder.write(reply.body, {{"Content-Type", reply.contentType}},
                    static_cast<QHttpServerResponder::StatusCode>(reply.status));
}
} // namespace

BackendServer::BackendServer(const QJsonObject &fixtures)
    : _api(fixtures), _lookups(fixtures.value("network").toObject()) {}

void BackendServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    respond(responder, StandinReply::failure(404, QStringLiteral("rest_no_route"), QStringLiteral("No route was found")));
}

bool BackendServer::handleRequest(const QHttpServerRequest &httpRequest, QTcpSocket *socket) {
    const StandinRequest request = convert(httpRequest);
    // Control calls are answered at once and are never recorded or switched, so a test can always
    // reach them.
    if (request.path.startsWith(QLatin1String("/__control"))) {
        QHttpServerResponder responder = makeResponder(httpRequest, socket);
        respond(responder, control(request));
        return true;
    }

    QJsonObject headers;
    for (auto it = request.headers.begin(); it != request.headers.end(); ++it)
        headers.insert(QString::fromLatin1(it.key()), QString::fromLatin1(it.value()));
    // Recording happens before any switch acts, so delayed, held and failed requests show up too;
    // the query is stored fully decoded.
    _requests.append(QJsonObject{{"method", QString::fromLatin1(request.method)},
                                 {"path", request.path},
                                 {"query", request.query.toString(QUrl::FullyDecoded)},
                                 {"headers", headers},
                                 {"body", QString::fromUtf8(request.body)}});

    // A switch with a body wins, with its status or 200. One with only a status yields a
    // simulated_failure JSON. With neither, dispatch builds the reply right away and only the
    // sending waits.
    const std::optional<Switch> active = takeSwitch(request);
    StandinReply reply;
    if (active && active->body)
        reply = StandinReply{active->status.value_or(200), *active->body, active->contentType};
    else if (active && active->status)
        reply = StandinReply::failure(*active->status, QStringLiteral("simulated_failure"),
                                      QStringLiteral("Simulated failure %1").arg(*active->status));
    else
        reply = dispatch(request);

    if (!active || (active->delayMs <= 0 && !active->hold)) {
        QHttpServerResponder responder = makeResponder(httpRequest, socket);
        respond(responder, reply);
        return true;
    }
    // The responder is shared so that a held entry or the timer's lambda can still write after
    // this call returns.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(httpRequest, socket));
    // Hold takes precedence over delayMs: a held answer waits only for a release of its path.
    if (active->hold) {
        _held.push_back(Held{request.path, responder, reply});
        return true;
    }
    // The socket is the timer's context, so if the socket is destroyed first the lambda never
    // runs.
    QTimer::singleShot(active->delayMs, socket, [responder, reply] { respond(*responder, reply); });
    return true;
}

// The backend API is asked first, so the lookup services only see paths it declines.
StandinReply BackendServer::dispatch(const StandinRequest &request) {
    if (auto reply = _api.handle(request))
        return *reply;
    if (auto reply = _lookups.handle(request))
        return *reply;
    return StandinReply::failure(404, QStringLiteral("rest_no_route"), QStringLiteral("No route was found"));
}

// Takes the first switch whose path matches exactly and whose method is empty or equal. Only a
// positive times counts down: with times 2 the switch serves two requests and is erased on the
// second. Zero or negative, the default -1, stays until reset.
std::optional<BackendServer::Switch> BackendServer::takeSwitch(const StandinRequest &request) {
    for (auto it = _switches.begin(); it != _switches.end(); ++it) {
        if (it->path != request.path || (!it->method.isEmpty() && it->method != request.method))
            continue;
        Switch found = *it;
        if (it->times > 0 && --it->times == 0)
            _switches.erase(it);
        return found;
    }
    return std::nullopt;
}

// Routes by exact path; only the bare /__control checks the method.
StandinReply BackendServer::control(const StandinRequest &request) {
    const QJsonObject body = request.json();
    if (request.path == QLatin1String("/__control/requests"))
        return StandinReply::json(200, _requests);
    if (request.path == QLatin1String("/__control/reset")) {
        // Held answers are not cleared here and still wait for a release.
        _switches.clear();
        _requests = QJsonArray();
        return StandinReply::json(200, QJsonObject{{"ok", true}});
    }
    if (request.path == QLatin1String("/__control/release")) {
        const QString path = body.value("path").toString();
        int released = 0;
        // Every held answer for the path is sent in the order it was held; a path with none
        // releases 0.
        for (auto it = _held.begin(); it != _held.end();) {
            if (it->path != path) {
                ++it;
                continue;
            }
            respond(*it->responder, it->reply);
            it = _held.erase(it);
            ++released;
        }
        return StandinReply::json(200, QJsonObject{{"ok", true}, {"released", released}});
    }
    if (request.path == QLatin1String("/__control/end-connections")) {
        const int ended = _api.endConnections(body.value("username").toString());
        return StandinReply::json(200, QJsonObject{{"ok", true}, {"ended", ended}});
    }
    if (request.path == QLatin1String("/__control/network")) {
        _lookups.setPublicAddress(body.value("public_ip").toString(), body.value("location").toObject());
        return StandinReply::json(200, QJsonObject{{"ok", true}});
    }
    if (request.path == QLatin1String("/__control/version")) {
        _api.setMinimumVersionCode(body.value("minimum_version_code").toInt());
        return StandinReply::json(200, QJsonObject{{"ok", true}});
    }
    if (request.path == QLatin1String("/__control/bad-answer")) {
        // An unknown shape or an empty path is refused with 400. The switch gets no method, so it
        // matches every method on that path.
        const std::optional<StandinReply> answer = BadAnswers::make(body.value("shape").toString(), body.value("count").toInt());
        if (!answer || body.value("path").toString().isEmpty())
            return StandinReply::failure(400, QStringLiteral("unknown_shape"), QStringLiteral("A bad answer needs a path and a known shape"));
        Switch added;
        added.path = body.value("path").toString();
        added.status = answer->status;
        added.body = answer->body;
        added.contentType = answer->contentType;
        added.times = body.value("times").toInt(-1);
        _switches.push_back(added);
        return StandinReply::json(200, QJsonObject{{"ok", true}});
    }
    if (request.path == QLatin1String("/__control") && request.method == "POST") {
        Switch added;
        added.path = body.value("path").toString();
        added.method = body.value("method").toString().toUpper().toLatin1();
        if (body.contains("status"))
            added.status = body.value("status").toInt();
        added.delayMs = body.value("delayMs").toInt();
        added.hold = body.value("hold").toBool();
        // A string body is sent as raw UTF-8 even when it is not JSON; any other value is
        // serialised compactly.
        if (body.contains("body"))
            added.body = body.value("body").isString() ? body.value("body").toString().toUtf8()
                                                       : QJsonDocument::fromVariant(body.value("body").toVariant()).toJson(QJsonDocument::Compact);
        added.times = body.value("times").toInt(-1);
        if (added.path.isEmpty())
            return StandinReply::failure(400, QStringLiteral("missing_path"), QStringLiteral("A switch needs a path"));
        _switches.push_back(added);
        return StandinReply::json(200, QJsonObject{{"ok", true}});
    }
    return StandinReply::failure(404, QStringLiteral("unknown_control"), QStringLiteral("Unknown control call"));
}
