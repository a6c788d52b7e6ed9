#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// netsh parameters come as "key=value" or by position; values may be quoted ("name="Wi-Fi"").
struct NetshParameter {
    QString key; // lower case; empty for a positional value
    QString value;
};

inline QString netshUnquoted(QString text) {
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        return text.mid(1, text.size() - 2);
    return text;
}

inline NetshParameter netshParameter(const QString &arg) {
    const int eq = arg.indexOf(QLatin1Char('='));
    if (eq <= 0 || arg.startsWith(QLatin1Char('"')))
        return {QString(), netshUnquoted(arg)};
    return {arg.left(eq).toLower(), netshUnquoted(arg.mid(eq + 1))};
}

// True when args begin with the given words, compared without regard to case as netsh does.
inline bool netshStartsWith(const QStringList &args, const QStringList &words) {
    if (args.size() < words.size())
        return false;
    for (int i = 0; i < words.size(); ++i)
        if (args[i].compare(words[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}
