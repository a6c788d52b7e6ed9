#pragma once

#include "app/core/registrable.h"
#include "versioncheckresult.h"

#include <QCoro/QCoroTask>

class HttpClient;

// Asks the backend once per start whether this build may still be used. It fails open:
// whatever goes wrong, the result lets the client go on. Its own client has 8 s time-outs
// and no request or error steps: no authorisation, no version header, no retry.
class VersionCheckService : public Registrable {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTimeout{8000};

    using Registrable::Registrable;

    // Builds the client on the configured backend address.
    void onInit() override;

    // Never fails. Virtual so views can be tested on a fixed answer.
    virtual QCoro::Task<VersionCheckResult> checkVersion();

private:
    HttpClient *_client = nullptr;
};
