/*
 * Tallies layout-check results by scene, size and text scale into failures, known faults and
 * missed faults, printing a line for each, and finish turns the tallies into an exit code. A scene
 * with a fault set is judged only on whether the check found that fault. Every other scene is
 * marked as checked in KnownFaults, and each of its problems is matched against its feature's
 * list.
 */
#include "checkreport.h"
#include "shotstage.h"

#include <QSize>

#include <cstdio>

CheckReport::CheckReport(const QString &knownFaultsFolder) : _known(knownFaultsFolder) {}

void CheckReport::add(const ShotScene &scene, QSize size, double textScale, const QList<LayoutCheck::Problem> &problems) {
    const QString dimensions = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    const QString where = QStringLiteral("%1/%2 %3 text scale %4")
                              .arg(scene.feature, scene.name, dimensions).arg(textScale, 0, 'f', 2);
    if (!scene.fault.isEmpty()) {
        // A scene broken on purpose passes when the check finds its fault.
        const bool caught = std::any_of(problems.begin(), problems.end(), [&scene](const LayoutCheck::Problem &problem) {
            return problem.sentence().contains(scene.fault);
        });
        // A miss is counted only at the last scale in textScales(), so finding the fault at that
        // scale is what makes the scene pass.
        if (!caught && textScale == LayoutCheck::textScales().last()) {
            std::printf("%s: the check missed \"%s\"\n", qPrintable(where), qPrintable(scene.fault));
            ++_missed;
        }
        return;
    }
    // Marks the scene as checked, so finish can name the listed lines that no longer turn up.
    _known.checking(scene.feature, scene.name);
    // The listed key leaves out the feature and scene name, for example "1280x800 1.25".
    const QString listedWhere = dimensions + QLatin1Char(' ') + QString::number(textScale, 'f', 2);
    for (const LayoutCheck::Problem &problem : problems) {
        const QString sentence = where + QStringLiteral(": ") + problem.sentence();
        if (_known.known(scene.feature, KnownFaults::line(scene.name, listedWhere, problem.item + QStringLiteral(": ") + problem.kind))) {
            std::printf("known: %s\n", qPrintable(sentence));
            ++_knownCount;
        } else {
            std::printf("%s\n", qPrintable(sentence));
            ++_failures;
        }
    }
}

int CheckReport::finish(bool writeKnown) {
    for (const QString &line : _known.noLongerSeen())
        std::printf("no longer seen: %s\n", qPrintable(line));
    if (writeKnown) {
        if (!_known.write()) {
            std::printf("could not write the lists of known faults\n");
            return 1;
        }
        std::printf("%d layout problems listed as known\n", _failures + _knownCount);
        // With writeKnown, every problem seen goes onto the lists, so only missed faults fail the
        // run.
        return _missed == 0 ? 0 : 1;
    }
    std::printf("%d layout problems, %d known, %d faults missed\n", _failures, _knownCount, _missed);
    // Otherwise, any unlisted problem or any missed fault fails the run.
    return _failures + _missed == 0 ? 0 : 1;
}
