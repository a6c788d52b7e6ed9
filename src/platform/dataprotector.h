#pragma once

#include <QByteArray>

// Encrypts values at rest for the current user. Failures throw AppError.
// The stores call it from their background thread, one call at a time; an implementation
// must not touch objects of the UI thread.
class DataProtector {
public:
    virtual ~DataProtector() = default;
    virtual QByteArray protect(const QByteArray &plain) = 0;
    virtual QByteArray unprotect(const QByteArray &sealed) = 0;
};
