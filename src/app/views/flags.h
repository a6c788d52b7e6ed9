#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Country flags from the bundled flag-icons set (4:3 pictures).
class Flags : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static Flags *instance();
    static Flags *create(QQmlEngine *, QJSEngine *);

    // The picture for a two-letter country code in any letter case; empty for an unknown
    // code, "XX" (no location) and anything that is not a plain code.
    Q_INVOKABLE static QUrl source(const QString &countryCode);

private:
    Flags() = default;
};
