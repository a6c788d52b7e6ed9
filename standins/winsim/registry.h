#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// The simulated registry: state "registry" maps a key path in PowerShell drive form
// ("HKCU:\\Software\\HalvoVPN") to its values, each {type: "DWORD" | "String", value}.
// Key paths and value names compare without regard to case, as on Windows.
namespace Registry {

// "HKCU\\Software\\X" and "HKEY_CURRENT_USER\\Software\\X" (reg.exe forms) and
// "HKCU:\\Software\\X" name the same key.
QString canonicalKey(const QString &path);

bool keyExists(const QJsonObject &state, const QString &path);
void createKey(QJsonObject &state, const QString &path);
bool deleteKey(QJsonObject &state, const QString &path);

std::optional<QJsonObject> value(const QJsonObject &state, const QString &path, const QString &name);
// Creates the key when missing.
void setValue(QJsonObject &state, const QString &path, const QString &name, const QString &type,
              const QJsonValue &data);
bool deleteValue(QJsonObject &state, const QString &path, const QString &name);

} // namespace Registry
