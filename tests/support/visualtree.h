#pragma once

#include <QList>
#include <QQuickItem>
#include <QString>

// Items by object name among the visual children: routes, dialogs and notices are items of
// the window's tree, not QObject children of the root.
namespace VisualTree {

enum class Which { Any, Shown };

inline void collect(QQuickItem *item, const QString &name, Which which, QList<QQuickItem *> &found) {
    if (!item || (which == Which::Shown && (!item->isVisible() || item->opacity() <= 0)))
        return;
    if (item->objectName() == name)
        found.append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, name, which, found);
}

// Every item of that name below root, in the order of the tree; Shown leaves out what is
// hidden or fully transparent, itself or through a parent.
inline QList<QQuickItem *> all(QQuickItem *root, const QString &name, Which which = Which::Any) {
    QList<QQuickItem *> found;
    collect(root, name, which, found);
    return found;
}

inline QQuickItem *first(QQuickItem *root, const QString &name, Which which = Which::Any) {
    const QList<QQuickItem *> found = all(root, name, which);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace VisualTree
