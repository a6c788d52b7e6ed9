#pragma once

#include <QByteArray>
#include <QJsonValue>

// An answer: its status and its body, decoded from JSON when the answer declares a JSON
// content type and handed on as text (a string value) otherwise.
struct HttpResponse {
    int status = 0;
    QJsonValue body;
    bool jsonBody = false;
    QByteArray rawBody;

    bool isSuccess() const { return status >= 200 && status <= 299; }
};
