#pragma once

#include "knownfaults.h"
#include "layoutcheck.h"

#include <QSize>

struct ShotScene;

// What the layout check prints of the scenes it checks, and whether they pass: a scene of
// the client passes when each of its faults is on its feature's list of known faults, a scene
// broken on purpose when the check finds its fault at every size at the largest text scale.
class CheckReport {
public:
    explicit CheckReport(const QString &knownFaultsFolder);

    // The problems found of the scene at one size and text scale ("<W>x<H> text scale <s>").
    void add(const ShotScene &scene, QSize size, double textScale, const QList<LayoutCheck::Problem> &problems);
    // Prints what is no longer seen and the count; with writeKnown the lists of the features
    // checked are written anew from what was seen. The exit code.
    int finish(bool writeKnown);

private:
    KnownFaults _known;
    int _failures = 0;
    int _missed = 0;
    int _knownCount = 0;
};
