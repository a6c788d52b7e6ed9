#pragma once

#include "app/backend/versioncheckservice.h"

// The version check with a fixed answer and no backend (views' tests and pictures).
class FixedVersionCheck : public VersionCheckService {
    Q_OBJECT
public:
    explicit FixedVersionCheck(VersionCheckResult answer = VersionCheckResult::pass()) : result(std::move(answer)) {}
    void onInit() override {}
    QCoro::Task<VersionCheckResult> checkVersion() override {
        const VersionCheckResult answer = result;
        co_return answer;
    }
    VersionCheckResult result;
};
