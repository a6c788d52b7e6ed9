#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The one table from the icon code points the screens are written against to glyphs of the
// bundled Material icon font, each chosen by what the icon means where it is used.
class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    static Icons *instance();
    static Icons *create(QQmlEngine *, QJSEngine *);

    static QString fontFamily() { return QStringLiteral("Material Icons"); }
    // The glyph (one character of the icon font) for a code point of the table; empty for
    // a code point the table does not hold.
    Q_INVOKABLE static QString glyph(int codePoint);
    // The Material icon's name for a code point of the table; empty if unknown.
    Q_INVOKABLE static QString nameOf(int codePoint);

private:
    Icons() = default;
};
