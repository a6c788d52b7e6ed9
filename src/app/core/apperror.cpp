/*
 * Keeps each failure's message and builds the prefixed text once, so what() can hand it out as
 * UTF-8.
 */
#include "apperror.h"

AppError::AppError(QString message) : _message(std::move(message)), _what(text().toUtf8()) {}

HttpError::HttpError(int status, QByteArray body, QString message)
    : AppError(std::move(message)), _status(status), _body(std::move(body)) {}

// An AppError gives its own text directly; the what() of any other exception is read as UTF-8.
QString errorText(const std::exception &error) {
    if (auto *appError = dynamic_cast<const AppError *>(&error))
        return appError->text();
    return QString::fromUtf8(error.what());
}
