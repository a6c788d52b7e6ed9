#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

// Recognising the PowerShell scripts the client runs. A script matches a pattern when both
// read the same after every run of whitespace (line breaks included) is made one blank;
// each "<<>>" in the pattern captures one token without blanks, quotes or semicolons.
// Any other script does not match, so winsim answers it as an unknown command line.
QString normalisedScript(const QString &script);
std::optional<QStringList> matchScript(const QString &script, const QString &pattern);

// PowerShell's -eq with 1 on the right: a number equal to 1, or a text reading "1".
bool equalsOne(const QJsonValue &value);

// The script of PowerShell's -EncodedCommand (Base64 of UTF-16LE); none when it is not valid.
std::optional<QString> decodeEncodedCommand(const QString &text);
