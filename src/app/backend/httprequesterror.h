#pragma once

#include "app/core/apperror.h"
#include "httprequest.h"
#include "httpresponse.h"

#include <optional>

// A failed request: its kind, the request as it was sent and, when the server answered,
// the answer. Its message names the kind, the status and the request's method and path,
// never headers or bodies.
class HttpRequestError : public HttpError {
public:
    enum class Kind {
        ConnectionTimeout,
        SendTimeout,
        ReceiveTimeout,
        BadAnswer,
        BadCertificate,
        Cancelled,
        ConnectionFailure,
        Other,
    };

    HttpRequestError(Kind kind, HttpRequest request, std::optional<HttpResponse> answer, const QString &detail = {});

    Kind kind() const { return _kind; }
    const HttpRequest &request() const { return _request; }
    const std::optional<HttpResponse> &answer() const { return _answer; }
    bool hasStatus(int status) const { return _answer && _answer->status == status; }

    static QString kindName(Kind kind);

private:
    Kind _kind;
    HttpRequest _request;
    std::optional<HttpResponse> _answer;
};
