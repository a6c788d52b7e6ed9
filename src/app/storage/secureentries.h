#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

class DataProtector;

// The secure-store file opened for one operation on the store thread. Values are
// decrypted one by one when asked for, so one damaged value does not hide the others.
// The file: {"format": 1, "entries": {"key": "<Base64 of the protected value>", ...}},
// written atomically and readable by its owner only.
class SecureEntries {
public:
    // Throws AppError when the file exists but cannot be read.
    static SecureEntries load(const QString &path, DataProtector &protector);

    // Throws AppError when the value cannot be decrypted or the file is damaged.
    std::optional<QString> get(const QString &key) const;
    void set(const QString &key, const QString &value);
    void remove(const QString &key);

    bool changed() const { return _changed; }
    // Writes the entries back. A damaged file is first kept aside as "<name>.corrupt",
    // so a new credential can be stored without losing what was there.
    void save() const;

    // Moves the store file at path, when there is one, to "<path>.corrupt", replacing an older
    // one. Throws AppError (why + " and cannot be moved aside") when the file stays.
    static void keepAside(const QString &path, const QString &why);

private:
    SecureEntries(QString path, DataProtector &protector) : _path(std::move(path)), _protector(&protector) {}

    QString _path;
    DataProtector *_protector;
    std::map<QString, QByteArray> _sealed;
    QString _damage; // why the file could not be parsed; empty when it is sound
    bool _changed = false;
};
