#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// One logger for the whole client. Every step is one line: an emoji, an area tag in
// brackets and a text, e.g. "✅ [MAIN] Storage service initialized". Each line passes the
// redactor before it reaches any sink, so tokens, passwords, codes and device identifiers
// never reach the console or a test capture.
class Logger {
public:
    using Sink = std::function<void(const QString &line)>;

    static Logger &instance();

    void write(const QString &line);

    // Values that must never appear in a log line (tokens, passwords, device ids...).
    // Registered values are replaced by "***" wherever they occur.
    void addSecret(const QString &secret);
    void forgetSecret(const QString &secret);
    QString redact(const QString &line) const;

    // The console sink is on unless a test replaces it.
    void setConsoleEnabled(bool enabled) { _console = enabled; }
    int addSink(Sink sink);
    void removeSink(int id);

private:
    bool _console = true;
    QStringList _secrets;
    std::vector<std::pair<int, Sink>> _sinks;
    int _nextSink = 1;
};

inline void logLine(const QString &line) { Logger::instance().write(line); }

// Records every line written while it lives; for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const { return _lines; }
    bool contains(const QString &text) const;
    // Index of the first line containing text at or after from, or -1.
    int indexOf(const QString &text, int from = 0) const;
    QString joined() const { return _lines.join(QLatin1Char('\n')); }
    void clear() { _lines.clear(); }

private:
    QStringList _lines;
    int _sink;
};
