#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The client's logger for the views: a screen's step is one line, like the controllers'.
class ViewLog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static ViewLog *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void line(const QString &text);

private:
    ViewLog() = default;
};
