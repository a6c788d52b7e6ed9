/*
 * Keeps one text file of known layout faults per feature and compares it with what a check run
 * sees. listed reads a feature's file on first use and caches it, skipping blank lines and lines
 * that start with '#'. checking records the scenes checked, and known records the faults seen.
 * noLongerSeen and write then compare or merge those records with the cached lists.
 */
#include "knownfaults.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>

namespace {
const QString kHeader = QStringLiteral(
    "# Layout faults known of these screens, one a line: <scene> <W>x<H> <text scale>: <item>: <what is wrong>.\n"
    "# Written by halvo_shots --check <feature>/ --write-known-faults; mended ones go.\n");
}

KnownFaults::KnownFaults(QString folder) : _folder(std::move(folder)) {}

QString KnownFaults::line(const QString &scene, const QString &where, const QString &fault) {
    return scene + QLatin1Char(' ') + where + QStringLiteral(": ") + fault;
}

QString KnownFaults::path(const QString &feature) const { return _folder + QLatin1Char('/') + feature + QStringLiteral(".txt"); }

QString KnownFaults::sceneOf(const QString &line) { return line.section(QLatin1Char(' '), 0, 0); }

// A missing or unreadable file gives an empty set, which is cached like any other, so each file is
// read at most once.
const QSet<QString> &KnownFaults::listed(const QString &feature) {
    auto found = _listed.find(feature);
    if (found != _listed.end())
        return *found;
    QSet<QString> lines;
    QFile file(path(feature));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
                lines.insert(line);
        }
    }
    return *_listed.insert(feature, lines);
}

void KnownFaults::checking(const QString &feature, const QString &scene) {
    // Loads the list now, so noLongerSeen covers this feature even when none of its faults is
    // seen.
    listed(feature);
    _checkedScenes[feature].insert(scene);
}

bool KnownFaults::known(const QString &feature, const QString &line) {
    _seen[feature].insert(line);
    return listed(feature).contains(line);
}

QStringList KnownFaults::noLongerSeen() const {
    QStringList gone;
    for (auto feature = _listed.cbegin(); feature != _listed.cend(); ++feature)
        for (const QString &line : *feature)
            if (_checkedScenes.value(feature.key()).contains(sceneOf(line)) && !_seen.value(feature.key()).contains(line))
                gone.append(feature.key() + QStringLiteral(": ") + line);
    gone.sort();
    return gone;
}

bool KnownFaults::write() const {
    for (auto feature = _checkedScenes.cbegin(); feature != _checkedScenes.cend(); ++feature) {
        // Every fault seen is kept. A listed line is kept only if its scene was not checked, so
        // lines of checked scenes that were not seen drop out. Sorting keeps the file's order
        // stable from run to run.
        QStringList lines = _seen.value(feature.key()).values();
        for (const QString &line : _listed.value(feature.key()))
            if (!feature->contains(sceneOf(line)))
                lines.append(line);
        lines.sort();
        QFile file(path(feature.key()));
        // Stops at the first file that cannot be opened, leaving the features after it unwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
            return false;
        QTextStream out(&file);
        out << kHeader;
        for (const QString &line : lines)
            out << line << '\n';
    }
    return true;
}
