#pragma once

#include "app/core/clock.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

class FakeVpnEnvironment;
class StandinBackend;

// The home screen's world for view tests and shots: the stand-in backend for the server list,
// the public lookups and the device limit; the real account, tracking, server, network and
// slider controllers; and VpnController over scripted neighbours, so a completed drag
// connects without touching the machine. Time is the given manual clock.
class HomeScene {
public:
    // extraEnv: .env lines on top of the stand-in's (the feature switches). Without
    // fetchAtStart no virtual time passes at start, so the server list stays unfetched (and
    // unknown) until time first runs.
    HomeScene(ManualClock &clock, const QByteArray &extraEnv = {}, bool fetchAtStart = true);
    ~HomeScene();
    HomeScene(const HomeScene &) = delete;
    HomeScene &operator=(const HomeScene &) = delete;

    // The account of the stand-in's fixtures by name, with fields replaced.
    void signInAs(const QString &username, const QVariantMap &changes = {});
    // A real sign-in at the stand-in, so later requests carry the account's token.
    void signInThroughBackend(const QString &username);
    void signOut();
    void setStatus(int status);
    void setKillSwitch(bool on);
    // A coin-paid session of 600 s, started through the access gate: paid by the signed-in
    // account (its balance goes down), or by an account of 80 coins the engine alone sees.
    void startFreeSession();
    // The device-limit and active-connection answers from now on.
    void answerDeviceLimit(const QVariantMap &data);
    void answerActiveConnections(const QVariantList &connections);
    // Lets virtual time pass in steps of stepMs, waiting for the wire between steps.
    void run(int ms, int stepMs = 100);
    // The first lookup of the public address and the first server list, done.
    void loadNetworkAndServers();
    int connects() const;
    StandinBackend &backend();

private:
    struct Parts;
    std::unique_ptr<Parts> _p;
    ManualClock &_clock;
};
