/*
 * On Windows, seals and opens values through the dpapi helpers, converting between QByteArray and
 * std::string and turning any helper failure into an AppError carrying the helper's message.
 */
#include "dpapidataprotector.h"

#ifdef Q_OS_WIN
#include "app/core/apperror.h"
#include "windows/dpapi.h"

#include <QString>

QByteArray DpapiDataProtector::protect(const QByteArray &plain) {
    std::string sealed, error;
    if (!dpapi::protect(plain.toStdString(), sealed, error))
        throw AppError(QString::fromStdString(error));
    return QByteArray::fromStdString(sealed);
}

QByteArray DpapiDataProtector::unprotect(const QByteArray &sealed) {
    std::string plain, error;
    if (!dpapi::unprotect(sealed.toStdString(), plain, error))
        throw AppError(QString::fromStdString(error));
    return QByteArray::fromStdString(plain);
}
#endif
