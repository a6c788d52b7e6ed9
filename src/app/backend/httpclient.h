#pragma once

#include "httprequest.h"
#include "httprequesterror.h"
#include "httpresponse.h"

#include <QObject>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QNetworkAccessManager;

using std::chrono::milliseconds;

// JSON-over-HTTP client on QNetworkAccessManager. Every request passes the request steps in
// order (each may change the request, answer it itself, or throw), then goes out with its own
// connect, send and receive time-outs on the Clock; an answer outside 200..299 or a transport
// failure becomes an HttpRequestError and passes the error steps in order, each of which may
// resolve it with an answer (for example by sending a copy again) or pass it on. A step that
// sends a copy again is added as a resending step; the copy it sends skips the resending
// steps (a retry is never retried) but still passes the others, such as a log line.
//
// Steps are plain functions returning a task. A step that needs state should forward to a
// member coroutine ([this](HttpRequest &r) { return onRequest(r); }); a lambda that is itself
// a coroutine must not capture anything.
class HttpClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString baseUrl;
        milliseconds connectTimeout{8000};
        milliseconds sendTimeout{8000};
        milliseconds receiveTimeout{8000};
        int maxRedirects = 5;
    };

    using RequestStep = std::function<QCoro::Task<std::optional<HttpResponse>>(HttpRequest &request)>;
    using ErrorStep = std::function<QCoro::Task<std::optional<HttpResponse>>(const HttpRequestError &error)>;
    enum class ErrorStepKind { Plain, Resending };
    enum class ErrorSteps { Run, SkipResending };

    explicit HttpClient(Options options, QObject *parent = nullptr);
    ~HttpClient() override;

    void addRequestStep(RequestStep step) { _requestSteps.push_back(std::move(step)); }
    void addErrorStep(ErrorStep step, ErrorStepKind kind = ErrorStepKind::Plain) {
        _errorSteps.push_back({std::move(step), kind});
    }

    // Sends through the request steps and the error steps; a copy sent by a resending step
    // passes SkipResending.
    QCoro::Task<HttpResponse> send(HttpRequest request, ErrorSteps errorSteps = ErrorSteps::Run);
    QCoro::Task<HttpResponse> get(const QString &path, const QUrlQuery &query = {});
    QCoro::Task<HttpResponse> post(const QString &path, std::optional<OrderedJson> body = std::nullopt);

    const Options &options() const { return _options; }

    // Requests on the wire across all clients; tests let virtual time run only while it is 0.
    static int requestsInFlight();

private:
    QCoro::Task<HttpResponse> transfer(HttpRequest request);
    QUrl resolve(const HttpRequest &request) const;

    Options _options;
    QNetworkAccessManager *_network;
    std::vector<RequestStep> _requestSteps;
    struct ErrorStepEntry {
        ErrorStep step;
        ErrorStepKind kind;
    };
    std::vector<ErrorStepEntry> _errorSteps;
};
