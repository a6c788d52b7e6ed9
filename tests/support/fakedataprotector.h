#pragma once

#include "app/core/apperror.h"
#include "platform/dataprotector.h"

#include <atomic>

// A protector whose every call can be made to fail, for store-failure paths. While it
// works it wraps values reversibly (not encryption; the real protectors have their own tests).
class FakeDataProtector : public DataProtector {
public:
    std::atomic<bool> failing{false};

    QByteArray protect(const QByteArray &plain) override {
        check();
        return QByteArrayLiteral("fake:") + plain.toBase64();
    }
    QByteArray unprotect(const QByteArray &sealed) override {
        check();
        if (!sealed.startsWith("fake:"))
            throw AppError(QStringLiteral("not a fake-protected value"));
        return QByteArray::fromBase64(sealed.mid(5));
    }

private:
    void check() const {
        if (failing)
            throw AppError(QStringLiteral("protector unavailable"));
    }
};
