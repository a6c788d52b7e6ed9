/*
 * Collapses whitespace in scripts, matches them against patterns by turning each pattern into an
 * anchored regular expression, and decodes PowerShell's encoded commands.
 */
#include "script.h"

#include <QRegularExpression>

QString normalisedScript(const QString &script) { return script.simplified(); }

std::optional<QStringList> matchScript(const QString &script, const QString &pattern) {
    // Example: "Get-Item <<>> -Force" splits into "Get-Item " and " -Force", which are escaped and
    // joined by one capture group; its * lets a token be empty.
    const QStringList literals = normalisedScript(pattern).split(QStringLiteral("<<>>"));
    QString expression = QStringLiteral("\\A");
    for (int i = 0; i < literals.size(); ++i) {
        if (i > 0)
            expression += QStringLiteral("([^\\s'\";]*)");
        expression += QRegularExpression::escape(literals[i]);
    }
    expression += QStringLiteral("\\z");
    const QRegularExpressionMatch match = QRegularExpression(expression).match(normalisedScript(script));
    if (!match.hasMatch())
        return std::nullopt;
    QStringList captures = match.capturedTexts();
    // The first captured text is the whole match, so only the tokens remain, in pattern order.
    captures.removeFirst();
    return captures;
}

bool equalsOne(const QJsonValue &value) {
    if (value.isDouble())
        return value.toDouble() == 1;
    return value.toString().trimmed() == QLatin1String("1");
}

std::optional<QString> decodeEncodedCommand(const QString &text) {
    const auto bytes = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Fails on Base64 errors and on an odd byte count, since each UTF-16 unit takes two bytes.
    if (!bytes || bytes.decoded.size() % 2 != 0)
        return std::nullopt;
    return QString(reinterpret_cast<const QChar *>(bytes.decoded.constData()), bytes.decoded.size() / 2);
}
