#pragma once

#include "stormscenario.h"

#include <QJsonObject>
#include <QStringList>

class BackendFixture;

namespace Storm {

// How a run in a child process marks each part of its sentence on its output as it comes.
inline constexpr char kStepMark[] = "STORM-STEP ";
// And each fault as it comes: [key, calls of the key before, kind].
inline constexpr char kFaultMark[] = "STORM-FAULT ";

// What one scenario did and what it left: the sentence of what happened (the start-up machine,
// each event, each fault as it came), the faults that came, and what was wrong, empty when the
// machine was as the user found it and nothing else went wrong.
struct Outcome {
    QStringList sentence;
    std::vector<std::pair<FaultCall, FaultyCommandRunner::Fault>> faults;
    QStringList problems;

    QJsonObject toJson() const;
    static Outcome fromJson(const QJsonObject &json);
};

// Runs the scenario on a fresh simulated machine in world (signed in, the stand-in components
// placed); the process is left with the leaked objects of every client killed hard.
Outcome run(BackendFixture &world, const Scenario &scenario);

} // namespace Storm
