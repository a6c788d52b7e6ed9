#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

// A failure that carries a message for logs and notices. Its text is "Exception: " followed
// by the message; wrapping one failure in another therefore repeats the prefix.
class AppError : public std::exception {
public:
    explicit AppError(QString message);

    const QString &message() const { return _message; }
    QString text() const { return QStringLiteral("Exception: ") + _message; }
    const char *what() const noexcept override { return _what.constData(); }

private:
    QString _message;
    QByteArray _what;
};

// An answer of an HTTP peer outside 200..299, or a transport failure (status 0).
class HttpError : public AppError {
public:
    HttpError(int status, QByteArray body, QString message);

    int status() const { return _status; }
    const QByteArray &body() const { return _body; }

private:
    int _status;
    QByteArray _body;
};

// The text a log or notice shows for any caught exception.
QString errorText(const std::exception &error);
