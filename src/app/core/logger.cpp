#include "logger.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

namespace {
const QString kMask = QStringLiteral("***");

struct SecretPattern {
    QRegularExpression expression;
    QString replacement;
};

// Patterns that look like credentials even when nobody registered them as secrets.
const QList<SecretPattern> &secretPatterns() {
    const auto caseless = QRegularExpression::CaseInsensitiveOption;
    // "password": ..., token=..., "code": ... in JSON or query text. An unquoted "token:" is
    // prose ("Error reading user token: ...") and is left alone.
    const QString names = QStringLiteral("(?:[a-z_]*password|[a-z_]*token|reset_code|verification_code|device_id|"
                                         "secret|authorization");
    const QString key = QStringLiteral("((?:\"") + names + QStringLiteral("|code)\"\\s*:|\\b") + names +
                        QStringLiteral("|code)\\s*=)\\s*");
    static const QList<SecretPattern> patterns = {
        // Authorization headers and bearer tokens
        {QRegularExpression(QStringLiteral("(Bearer\\s+)[A-Za-z0-9._~+/=-]+"), caseless), QStringLiteral("\\1***")},
        // JSON Web Tokens
        {QRegularExpression(QStringLiteral("eyJ[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]*")), kMask},
        // A quoted value is masked whole, blanks and escaped quotes included.
        {QRegularExpression(key + QStringLiteral("\")(?:[^\"\\\\]|\\\\.)*\"?"), caseless), QStringLiteral("\\1***\"")},
        {QRegularExpression(key + QStringLiteral("(?:Bearer\\s+)?)[^\"&,\\s}]+"), caseless), QStringLiteral("\\1***")},
        // UUIDs: device identifiers
        {QRegularExpression(QStringLiteral("\\b[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-4[0-9a-fA-F]{3}-"
                                           "[89abAB][0-9a-fA-F]{3}-[0-9a-fA-F]{12}\\b")),
         kMask},
    };
    return patterns;
}
} // namespace

Logger &Logger::instance() {
    static Logger logger;
    return logger;
}

void Logger::addSecret(const QString &secret) {
    // Very short values would mask ordinary words.
    if (secret.size() >= 4 && !_secrets.contains(secret))
        _secrets.append(secret);
}

void Logger::forgetSecret(const QString &secret) { _secrets.removeAll(secret); }

QString Logger::redact(const QString &line) const {
    // Longest first: a secret that contains another must not be left half visible.
    QStringList secrets = _secrets;
    std::sort(secrets.begin(), secrets.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QString result = line;
    for (const QString &secret : secrets)
        result.replace(secret, kMask);
    for (const SecretPattern &pattern : secretPatterns())
        result.replace(pattern.expression, pattern.replacement);
    return result;
}

void Logger::write(const QString &line) {
    const QString safe = redact(line);
    if (_console) {
        std::fputs(safe.toUtf8().constData(), stderr);
        std::fputc('\n', stderr);
    }
    for (const auto &[id, sink] : _sinks)
        sink(safe);
}

int Logger::addSink(Sink sink) {
    const int id = _nextSink++;
    _sinks.emplace_back(id, std::move(sink));
    return id;
}

void Logger::removeSink(int id) {
    std::erase_if(_sinks, [id](const auto &entry) { return entry.first == id; });
}

LogCapture::LogCapture() {
    _sink = Logger::instance().addSink([this](const QString &line) { _lines.append(line); });
}

LogCapture::~LogCapture() { Logger::instance().removeSink(_sink); }

bool LogCapture::contains(const QString &text) const { return indexOf(text) >= 0; }

int LogCapture::indexOf(const QString &text, int from) const {
    for (int i = std::max(0, from); i < _lines.size(); ++i)
        if (_lines[i].contains(text))
            return i;
    return -1;
}
