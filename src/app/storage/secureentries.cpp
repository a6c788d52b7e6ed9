/*
 * Loads, edits and writes the secure store file: a JSON object holding a format number and entries
 * that map keys to base64 of values sealed by the DataProtector. Values stay sealed in memory; get
 * unseals them and set seals them. A damaged file loads as an empty set with a damage message. get
 * then throws, while save first moves the damaged file aside as ".corrupt" and then writes the
 * current entries.
 */
#include "secureentries.h"

#include "app/core/apperror.h"
#include "platform/dataprotector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
constexpr int kFormat = 1;
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
} // namespace

SecureEntries SecureEntries::load(const QString &path, DataProtector &protector) {
    SecureEntries entries(path, protector);
    QFile file(path);
    if (!file.exists())
        return entries;
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot open the secure store: ") + file.errorString());
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonValue values = document[QStringLiteral("entries")];
    if (!document.isObject() || document[QStringLiteral("format")].toInt() != kFormat || !values.isObject()) {
        entries._damage = QStringLiteral("The secure store file is damaged");
        return entries;
    }
    const QJsonObject object = values.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto decoded = QByteArray::fromBase64Encoding(it.value().toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        // One bad entry drops every entry decoded so far and marks the whole file damaged. The
        // isString check is needed because a non-string value's toString is empty, and empty text
        // decodes without error.
        if (!it.value().isString() || !decoded) {
            entries._sealed.clear();
            entries._damage = QStringLiteral("The secure store file is damaged");
            return entries;
        }
        entries._sealed[it.key()] = *decoded;
    }
    return entries;
}

std::optional<QString> SecureEntries::get(const QString &key) const {
    if (!_damage.isEmpty())
        throw AppError(_damage);
    const auto found = _sealed.find(key);
    if (found == _sealed.end())
        return std::nullopt;
    // The unsealed bytes are read as UTF-8, matching the encoding set uses.
    return QString::fromUtf8(_protector->unprotect(found->second));
}

void SecureEntries::set(const QString &key, const QString &value) {
    _sealed[key] = _protector->protect(value.toUtf8());
    // Every set marks a change, even when the value is the same, while remove marks one only when
    // the key existed.
    _changed = true;
}

void SecureEntries::remove(const QString &key) {
    if (_sealed.erase(key) > 0)
        _changed = true;
}

void SecureEntries::keepAside(const QString &path, const QString &why) {
    if (!QFileInfo::exists(path))
        return;
    const QString aside = path + QStringLiteral(".corrupt");
    // The old .corrupt copy is removed first, so the rename can take its place.
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        throw AppError(why + QStringLiteral(" and cannot be moved aside"));
}

void SecureEntries::save() const {
    QDir().mkpath(QFileInfo(_path).absolutePath());
    // The damaged file is moved aside before being overwritten, so its content is kept rather than
    // lost.
    if (!_damage.isEmpty())
        keepAside(_path, _damage);
    QJsonObject values;
    for (const auto &[key, sealed] : _sealed)
        values.insert(key, QString::fromLatin1(sealed.toBase64()));
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{QStringLiteral("format"), kFormat}, {QStringLiteral("entries"), values}})
            .toJson(QJsonDocument::Indented);
    QSaveFile file(_path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly) || file.write(bytes) != bytes.size() ||
        !file.commit())
        throw AppError(QStringLiteral("Cannot write the secure store: ") + file.errorString());
}
