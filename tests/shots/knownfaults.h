#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The layout faults known of the screens, one list per feature (<folder>/<feature>.txt), one
// fault a line: "<scene> <W>x<H> <text scale>: <item>: <what is wrong>", in words that stay
// the same when the layout moves by a pixel. A known fault is reported but does not fail the
// check; one no longer seen is reported so that its line can go.
class KnownFaults {
public:
    explicit KnownFaults(QString folder);

    // The line of a fault as its list holds it.
    static QString line(const QString &scene, const QString &where, const QString &fault);

    // The scene is being checked: its listed faults are looked for.
    void checking(const QString &feature, const QString &scene);
    // Whether the feature's list holds the fault; either way it is noted as seen.
    bool known(const QString &feature, const QString &line);
    // Listed faults of the scenes checked that were not seen ("<feature>: <line>").
    QStringList noLongerSeen() const;
    // Rewrites the lists of the features checked: the faults seen in their scenes checked, and
    // the lines of their scenes not checked as they stand.
    bool write() const;

private:
    const QSet<QString> &listed(const QString &feature);
    QString path(const QString &feature) const;
    static QString sceneOf(const QString &line);

    QString _folder;
    QHash<QString, QSet<QString>> _listed;
    QHash<QString, QSet<QString>> _seen;
    QHash<QString, QSet<QString>> _checkedScenes;
};
