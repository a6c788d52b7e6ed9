#pragma once

#include <QCoro/QCoroTask>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>

// The typed key-value preferences file under the app data folder. Every user in the process
// (StorageService, the disclosure consent) shares one open store per file, so their keys
// never overwrite each other. Values keep their kind across a reload: text, integer
// (64-bit), boolean or floating point.
//
// Changes act on the copy in memory at once; the file is rewritten atomically in the
// background, after the caller's turn of the event loop, and nobody waits for it.
class PreferencesStore {
public:
    // The open store for the current app data folder, reading the file first when no one
    // holds it open. An unreadable file fails the open; a file whose content is damaged is
    // kept aside as "<name>.corrupt" and the store starts empty.
    static QCoro::Task<std::shared_ptr<PreferencesStore>> open();
    static QString fileName();

    explicit PreferencesStore(QString path, QVariantMap values = {});
    ~PreferencesStore();

    // False (nothing stored) for a kind the store does not keep.
    bool setValue(const QString &key, const QVariant &value);
    // The value converted to the requested kind (QString, bool, int, qint64, double); an
    // invalid QVariant when the key is missing. A stored value of another kind throws AppError.
    QVariant value(const QString &key, QMetaType requested) const;
    void remove(const QString &key);

    // Waits until every change made so far is on disk.
    QCoro::Task<> flush();
    // Writes every change made so far now and waits for it; fails (AppError) when the file
    // cannot be written. For the callers that must know their values are kept.
    QCoro::Task<> commit();

    const QString &path() const { return _path; }

private:
    void scheduleSave();
    void saveNow();

    QString _path;
    QVariantMap _values;
    bool _saveQueued = false;
    QObject _context; // drops a queued save once the store is gone
};
