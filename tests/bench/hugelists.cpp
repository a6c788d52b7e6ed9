/*
 * Times how long the client takes to cut an oversized backend answer down to its bound, for
 * devices and then for plans. Each round counts only when its list ends with exactly the bound.
 */
#include "app/account/authcontroller.h"
#include "app/account/devicemanagement.h"
#include "app/account/membershipcontroller.h"
#include "app/backend/connectiontrackingservice.h"
#include "benchmarks.h"
#include "samples.h"
#include "support/clientfixture.h"

#include <cstdio>

// Each round a fresh client signed in at a fresh stand-in backend (not timed), which then
// answers with 50,000 entries; timed is the load from its request to the bounded list.
namespace {
bool signedIn(ClientFixture &f) {
    auto *auth = f.put(new AuthController);
    f.await(auth->login(QStringLiteral("member"), StandinBackend::password(QStringLiteral("member"))));
    return auth->isLoggedIn();
}

std::optional<double> devicesRound() {
    ClientFixture f;
    if (!f.backend.isRunning() || !signedIn(f))
        return std::nullopt;
    // The backend's answer is arranged before the card exists, so only loadDeviceData's await
    // falls inside the timing.
    auto *tracking = f.put(new ConnectionTrackingService);
    f.backend.answerBadly(QStringLiteral("/custom/v1/connection/active"), QStringLiteral("devices-many"));
    DeviceManagement card(tracking);
    const double ms = millisecondsOf([&] { f.await(card.loadDeviceData()); });
    if (card.devices().size() != ConnectionTrackingService::kMaxConnections)
        return std::nullopt;
    return ms;
}

std::optional<double> plansRound() {
    ClientFixture f;
    if (!f.backend.isRunning() || !signedIn(f))
        return std::nullopt;
    f.backend.answerBadly(QStringLiteral("/custom/v1/membership-plans"), QStringLiteral("plans-many"));
    // Put in before the timed span, so the admin service's construction is not counted.
    f.put(new AdminService(f.storage));
    MembershipController *membership = nullptr;
    // The timed span covers creating the controller and running the fixture until the log shows it
    // initialised.
    const double ms = millisecondsOf([&] {
        membership = f.put(new MembershipController);
        f.runUntil([&] { return f.log.contains(QStringLiteral("Membership controller initialized")); });
    });
    if (membership->plans().size() != MembershipController::kMaxPlans)
        return std::nullopt;
    return ms;
}
} // namespace

int hugeListsAnswered(int rounds) {
    // All device rounds run before any plan round; the first round that fails ends the whole run
    // with 1.
    for (const auto &[kind, round] : {std::pair{"devices", &devicesRound}, std::pair{"plans", &plansRound}})
        for (int i = 0; i < rounds; ++i) {
            const std::optional<double> ms = round();
            if (!ms) {
                std::fprintf(stderr, "%s: round %d did not end with the bounded list\n", kind, i);
                return 1;
            }
            std::printf("%s %.1f\n", kind, *ms);
            std::fflush(stdout);
        }
    return 0;
}
