#pragma once

#include "dataprotector.h"

// Windows: DPAPI for the current user (platform/windows/dpapi.h).
class DpapiDataProtector : public DataProtector {
public:
    QByteArray protect(const QByteArray &plain) override;
    QByteArray unprotect(const QByteArray &sealed) override;
};
