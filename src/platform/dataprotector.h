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

    // Called when the stores open, before any value is opened. When the key the values are
    // sealed with is damaged for good, it is kept aside, a new key takes its place and the
    // answer is true: nothing sealed before can be opened any more. Protectors without a
    // key of their own have nothing to replace.
    virtual bool replaceDamagedKey() { return false; }
};
