/*
 * Gives QML one shared lookup from a country code to a bundled flag picture's qrc URL.
 */
#include "flags.h"

#include <QFile>
#include <QQmlEngine>
#include <QRegularExpression>

Flags *Flags::instance() {
    // Created once and kept in C++ ownership so no QML engine deletes it.
    static Flags *flags = [] {
        auto *created = new Flags;
        QQmlEngine::setObjectOwnership(created, QQmlEngine::CppOwnership);
        return created;
    }();
    return flags;
}

Flags *Flags::create(QQmlEngine *, QJSEngine *) { return instance(); }

QUrl Flags::source(const QString &countryCode) {
    static const QRegularExpression plainCode(QStringLiteral("^[a-z]{2}$"));
    const QString code = countryCode.trimmed().toLower();
    // Trimmed and lowercased first: " GB " becomes "gb" and matches, while "gbr" or "xx" give an
    // empty URL.
    if (!plainCode.match(code).hasMatch() || code == QLatin1String("xx"))
        return {};
    const QString path = QStringLiteral(":/HalvoVPN/third_party/flag-icons/4x3/%1.svg").arg(code);
    return QFile::exists(path) ? QUrl(QStringLiteral("qrc") + path) : QUrl();
}
