#pragma once

#include "backendapi.h"
#include "lookupservices.h"

#include <QAbstractHttpServer>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <memory>
#include <optional>

// The stand-in's HTTP front: records every request, applies the switches set through
// /__control, and hands the rest to the backend and the lookup services.
//
// Control calls (tests only):
//   POST /__control {"path", "method"?, "status"?, "delayMs"?, "body"?, "times"?}
//        the next "times" requests for path (all of them when absent) wait delayMs, then
//        answer status with body (raw text sent as JSON, malformed if it is not JSON) or a
//        JSON failure; with neither status nor body they are handled normally after the wait
//   POST /__control/reset              clears switches and the request record
//   GET  /__control/requests           the record: method, path, query, headers, body
//   POST /__control/end-connections    {"username"} ends that account's connections
//   POST /__control/network            {"public_ip", "location"?} changes the public address
//   POST /__control/version            {"minimum_version_code"} builds below it must update
//   POST /__control/bad-answer         {"path", "shape", "count"?, "times"?} the next "times"
//        requests for path (all when absent) get the damaged or hostile answer of that shape
//        (see badanswers.h)
class BackendServer : public QAbstractHttpServer {
public:
    explicit BackendServer(const QJsonObject &fixtures);
    BackendApi &api() { return _api; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Switch {
        QString path;
        QByteArray method;
        std::optional<int> status;
        int delayMs = 0;
        bool hold = false; // the answer waits for a release of its path
        std::optional<QByteArray> body;
        QByteArray contentType = "application/json";
        int times = -1;
    };

    StandinReply control(const StandinRequest &request);
    StandinReply dispatch(const StandinRequest &request);
    std::optional<Switch> takeSwitch(const StandinRequest &request);

    BackendApi _api;
    LookupServices _lookups;
    std::vector<Switch> _switches;
    // Answers held back, with their path, until released.
    struct Held {
        QString path;
        std::shared_ptr<QHttpServerResponder> responder;
        StandinReply reply;
    };
    std::vector<Held> _held;
    QJsonArray _requests;
};
