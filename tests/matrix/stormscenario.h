#pragma once

// A storm's scenario: for a seed, the machine the user starts from and a sequence of things
// that happen to the client (the user's steps, a hard kill, sing-box dying, an interface
// vanishing, the backend refusing), each followed by a stretch of virtual time; and, drawn
// from the seed for each command by its key and how often that key was asked before, the
// faults of the tools. The same seed draws the same scenario on any machine.
#include "support/faultycommandrunner.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace Storm {

enum class Event {
    Connect,
    Disconnect,
    KillSwitchOn,
    KillSwitchOff,
    SignOut,
    Restart,
    HardKill,
    SingBoxDies,
    TunnelAdapterGone,
    EthernetVanishes,
    BackendRefuses,
    BackendFails,
    BackendSlow,
};
inline constexpr int kEventKinds = int(Event::BackendSlow) + 1;

enum class Leftover { None, Record, SingBox };

struct Start {
    bool ethernetDhcp = false; // else the user's static pair
    bool wifiOwnResolver = false; // the user's own 1.1.1.1, else DHCP
    bool domainBlocks = false; // the user set the Domain profile to Block
    Leftover leftover = Leftover::None;
    bool killSwitch = false;
};

struct Step {
    Event event;
    int afterMs; // virtual time that runs after it, before the next
    int backendPath; // which request the backend events hit
};

inline const char *const kBackendPaths[] = {"/custom/v1/connection/register", "/custom/v1/connection/heartbeat",
                                            "/custom/v1/connection/disconnect", "/custom/v1/connection/check-limit"};

// A fault call: the command's key and how many calls of that key came before it.
using FaultCall = std::pair<QString, int>;

struct Scenario {
    quint32 seed = 0;
    Start start;
    std::vector<Step> steps;
    // When set (a shrunk scenario), only these calls may be faulty.
    std::optional<std::set<FaultCall>> allowedFaults;
};

// How often a command fails, one call in this many.
inline constexpr quint32 kFaultOneIn = 40;

inline Scenario draw(quint32 seed) {
    std::mt19937 random(seed);
    const auto chance = [&](int percent) { return int(random() % 100) < percent; };
    Scenario scenario;
    scenario.seed = seed;
    scenario.start.ethernetDhcp = chance(30);
    scenario.start.wifiOwnResolver = chance(50);
    scenario.start.domainBlocks = chance(50);
    scenario.start.leftover = Leftover(random() % 4 == 0 ? 1 + random() % 2 : 0);
    scenario.start.killSwitch = chance(40);
    const int count = 5 + int(random() % 16);
    for (int index = 0; index < count; ++index) {
        // The user's connect comes up more often than anything else, so that most events
        // find a connection to act on.
        const int pick = int(random() % (kEventKinds + 3));
        const Event event = pick >= kEventKinds ? Event::Connect : Event(pick);
        static const int gaps[] = {500, 2000, 6000, 15000, 35000, 65000};
        scenario.steps.push_back({event, gaps[random() % std::size(gaps)], int(random() % std::size(kBackendPaths))});
    }
    return scenario;
}

// The fault of one call, drawn from the seed, the key and the calls of the key before it
// alone, so that it does not depend on the order in which other commands were asked.
inline std::optional<FaultyCommandRunner::Fault> faultOf(quint32 seed, const QString &key, int earlier, bool start) {
    quint32 hash = 2166136261u; // FNV-1a over the key's UTF-8
    for (const char byte : key.toUtf8())
        hash = (hash ^ quint8(byte)) * 16777619u;
    std::seed_seq mix{seed, hash, quint32(earlier)};
    std::mt19937 random(mix);
    if (random() % kFaultOneIn != 0)
        return std::nullopt;
    using Fault = FaultyCommandRunner::Fault;
    static const Fault runs[] = {Fault::CannotStart, Fault::ExitsWithError, Fault::Held,
                                 Fault::AnswersNothing, Fault::LeavesOutItem, Fault::OtherLanguage};
    return start ? runs[random() % 3] : runs[random() % std::size(runs)];
}

inline QString eventText(Event event) {
    switch (event) {
    case Event::Connect: return QStringLiteral("the user connects");
    case Event::Disconnect: return QStringLiteral("the user disconnects");
    case Event::KillSwitchOn: return QStringLiteral("the user turns the kill switch on");
    case Event::KillSwitchOff: return QStringLiteral("the user turns the kill switch off");
    case Event::SignOut: return QStringLiteral("the user signs out");
    case Event::Restart: return QStringLiteral("the user quits and starts the client again");
    case Event::HardKill: return QStringLiteral("the client is killed hard and started again");
    case Event::SingBoxDies: return QStringLiteral("sing-box dies");
    case Event::TunnelAdapterGone: return QStringLiteral("the tunnel's adapter disappears");
    case Event::EthernetVanishes: return QStringLiteral("Ethernet vanishes (until the next event)");
    case Event::BackendRefuses: return QStringLiteral("the backend refuses");
    case Event::BackendFails: return QStringLiteral("the backend fails");
    case Event::BackendSlow: return QStringLiteral("the backend answers slowly");
    }
    return {};
}

inline QString faultText(FaultyCommandRunner::Fault fault) {
    using Fault = FaultyCommandRunner::Fault;
    switch (fault) {
    case Fault::CannotStart: return QStringLiteral("cannot start");
    case Fault::ExitsWithError: return QStringLiteral("exits with an error");
    case Fault::Held: return QStringLiteral("is held until the next event");
    case Fault::AnswersNothing: return QStringLiteral("answers nothing");
    case Fault::LeavesOutItem: return QStringLiteral("leaves out an item");
    case Fault::OtherLanguage: return QStringLiteral("answers in German");
    }
    return {};
}

inline QString startText(const Start &start) {
    QStringList parts;
    parts << (start.ethernetDhcp ? QStringLiteral("Ethernet on DHCP") : QStringLiteral("Ethernet with a static pair"));
    parts << (start.wifiOwnResolver ? QStringLiteral("Wi-Fi with the user's own 1.1.1.1") : QStringLiteral("Wi-Fi on DHCP"));
    if (start.domainBlocks)
        parts << QStringLiteral("the Domain profile set to Block");
    if (start.leftover == Leftover::Record)
        parts << QStringLiteral("an earlier run's record left");
    if (start.leftover == Leftover::SingBox)
        parts << QStringLiteral("an earlier run's sing-box left running");
    parts << (start.killSwitch ? QStringLiteral("the kill switch on") : QStringLiteral("the kill switch off"));
    return parts.join(QStringLiteral(", "));
}

// A scenario as a file for a replay in a child process, and back.
inline QJsonObject toJson(const Scenario &scenario) {
    QJsonArray steps;
    for (const Step &step : scenario.steps)
        steps.append(QJsonArray{int(step.event), step.afterMs, step.backendPath});
    QJsonObject json{{"seed", qint64(scenario.seed)}, {"steps", steps},
                     {"start", QJsonArray{scenario.start.ethernetDhcp, scenario.start.wifiOwnResolver,
                                          scenario.start.domainBlocks, int(scenario.start.leftover),
                                          scenario.start.killSwitch}}};
    if (scenario.allowedFaults) {
        QJsonArray faults;
        for (const auto &[key, earlier] : *scenario.allowedFaults)
            faults.append(QJsonArray{key, earlier});
        json.insert("faults", faults);
    }
    return json;
}

inline Scenario fromJson(const QJsonObject &json) {
    Scenario scenario;
    scenario.seed = quint32(json.value("seed").toInteger());
    const QJsonArray start = json.value("start").toArray();
    scenario.start = {start[0].toBool(), start[1].toBool(), start[2].toBool(), Leftover(start[3].toInt()), start[4].toBool()};
    for (const QJsonValue &step : json.value("steps").toArray())
        scenario.steps.push_back({Event(step[0].toInt()), step[1].toInt(), step[2].toInt()});
    if (json.contains("faults")) {
        scenario.allowedFaults.emplace();
        for (const QJsonValue &fault : json.value("faults").toArray())
            scenario.allowedFaults->insert({fault[0].toString(), fault[1].toInt()});
    }
    return scenario;
}

} // namespace Storm
