#pragma once

#include "app/core/clock.h"
#include "platform/applicationexit.h"

#include <QStringList>

// Records the steps of ending the program instead of taking them; installed for one test.
class FakeApplicationExit : public ApplicationExit {
public:
    FakeApplicationExit() { Platform::setApplicationExit(this); }
    ~FakeApplicationExit() override { Platform::setApplicationExit(nullptr); }

    void closeApplication() override { steps.append(QStringLiteral("close at %1").arg(elapsedMs())); }
    void exitProcess(int code) override { steps.append(QStringLiteral("exit %1 at %2").arg(code).arg(elapsedMs())); }

    QStringList steps;

private:
    static qint64 elapsedMs() {
        auto *manual = dynamic_cast<ManualClock *>(&Clock::current());
        return manual ? manual->elapsedMs() : -1;
    }
};
