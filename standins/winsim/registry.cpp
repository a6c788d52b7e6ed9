/*
 * Keeps the simulated registry inside a JSON state. Each function takes the "registry" object out
 * of the state and finds the stored spelling of a key with storedKey, and of a value name with
 * storedName. After any change it puts the whole object back under "registry", because
 * QJsonObject::value hands out a copy and editing that copy alone leaves the state as it was. Each
 * lookup walks every stored key and runs canonicalKey on it.
 */
#include "registry.h"

namespace {
QJsonObject hive(const QJsonObject &state) { return state.value(QStringLiteral("registry")).toObject(); }

// The stored spelling of a key, or none.
std::optional<QString> storedKey(const QJsonObject &registry, const QString &path) {
    // Both sides go through canonicalKey and compare without case, so "hkcu\software\x" finds a
    // stored "HKCU:\Software\X"; the first match in the object's key order wins.
    const QString wanted = Registry::canonicalKey(path);
    for (auto it = registry.begin(); it != registry.end(); ++it)
        if (Registry::canonicalKey(it.key()).compare(wanted, Qt::CaseInsensitive) == 0)
            return it.key();
    return std::nullopt;
}

std::optional<QString> storedName(const QJsonObject &values, const QString &name) {
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    return std::nullopt;
}
} // namespace

namespace Registry {

// Example: " HKEY_CURRENT_USER/Software/X/ " is trimmed and gets backslashes. It then gains a
// colon after its root ("HKEY_CURRENT_USER:\Software\X\"), loses the trailing backslash and takes
// the short root, giving "HKCU:\Software\X". A bare "HKCU" becomes "HKCU:". A path that already
// holds a colon skips the colon step.
QString canonicalKey(const QString &path) {
    QString key = path.trimmed();
    key.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const int colon = key.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        const int slash = key.indexOf(QLatin1Char('\\'));
        const QString root = slash < 0 ? key : key.left(slash);
        key = root + QLatin1Char(':') + (slash < 0 ? QString() : key.mid(slash));
    }
    while (key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    // reg.exe also takes the hives' long names.
    static const QList<std::pair<QString, QString>> longRoots = {
        {QStringLiteral("HKEY_CURRENT_USER:"), QStringLiteral("HKCU:")},
        {QStringLiteral("HKEY_LOCAL_MACHINE:"), QStringLiteral("HKLM:")}};
    for (const auto &[longRoot, shortRoot] : longRoots)
        if (key.startsWith(longRoot, Qt::CaseInsensitive))
            return shortRoot + key.mid(longRoot.size());
    return key;
}

bool keyExists(const QJsonObject &state, const QString &path) { return storedKey(hive(state), path).has_value(); }

void createKey(QJsonObject &state, const QString &path) {
    QJsonObject registry = hive(state);
    // An existing key keeps its stored spelling; only a new key is stored in canonical form.
    if (!storedKey(registry, path))
        registry.insert(canonicalKey(path), QJsonObject{});
    state.insert(QStringLiteral("registry"), registry);
}

bool deleteKey(QJsonObject &state, const QString &path) {
    QJsonObject registry = hive(state);
    const auto key = storedKey(registry, path);
    if (!key)
        return false;
    // Removes this one entry with all its values; every other entry, including longer paths that
    // begin with it, is left as it is.
    registry.remove(*key);
    state.insert(QStringLiteral("registry"), registry);
    return true;
}

std::optional<QJsonObject> value(const QJsonObject &state, const QString &path, const QString &name) {
    const QJsonObject registry = hive(state);
    const auto key = storedKey(registry, path);
    if (!key)
        return std::nullopt;
    const QJsonObject values = registry.value(*key).toObject();
    const auto stored = storedName(values, name);
    if (!stored)
        return std::nullopt;
    // A stored value that is not an object comes back as an empty object rather than none.
    return values.value(*stored).toObject();
}

void setValue(QJsonObject &state, const QString &path, const QString &name, const QString &type,
              const QJsonValue &data) {
    // Calling createKey first means storedKey below always finds the key, so dereferencing its
    // result holds.
    createKey(state, path);
    QJsonObject registry = hive(state);
    const QString key = *storedKey(registry, path);
    QJsonObject values = registry.value(key).toObject();
    // A name already stored under another case keeps that spelling; its type and value are
    // replaced whole.
    values.insert(storedName(values, name).value_or(name), QJsonObject{{"type", type}, {"value", data}});
    registry.insert(key, values);
    state.insert(QStringLiteral("registry"), registry);
}

bool deleteValue(QJsonObject &state, const QString &path, const QString &name) {
    QJsonObject registry = hive(state);
    const auto key = storedKey(registry, path);
    if (!key)
        return false;
    QJsonObject values = registry.value(*key).toObject();
    const auto stored = storedName(values, name);
    if (!stored)
        return false;
    values.remove(*stored);
    registry.insert(*key, values);
    state.insert(QStringLiteral("registry"), registry);
    return true;
}

} // namespace Registry
