/*
 * Seals and opens values with libsodium secretbox, using one random key per key file. key()
 * resolves the file path on each call. It returns the key cached for that path, or reads it from
 * the file, creating the file with a fresh key when none exists. protect() puts a random nonce
 * before the box, and unprotect() splits it off again.
 */
#include "sodiumdataprotector.h"

#ifndef Q_OS_WIN
#include "app/core/apperror.h"
#include "knownfolders.h"
#include "platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sodium.h>

namespace {
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void ensureSodium() {
    // sodium_init() may be called repeatedly; only a negative result means failure.
    if (sodium_init() < 0)
        throw AppError(QStringLiteral("libsodium could not be initialised"));
}

QByteArray createKeyFile(const QString &path) {
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile replaces the target only on commit, so a failed write leaves no half-written key
    // file.
    QSaveFile file(path);
    // Owner-only before the first byte is written, so the key is never readable by others.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly) || file.write(key) != key.size() ||
        !file.commit())
        throw AppError(QStringLiteral("Cannot create the secure store key: ") + file.errorString());
    return key;
}

QByteArray readKeyFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot read the secure store key: ") + file.errorString());
    const QByteArray key = file.readAll();
    // Any other length, an empty file included, is refused as damaged; replaceDamagedKey() can
    // then recover.
    if (key.size() != int(crypto_secretbox_KEYBYTES))
        throw AppError(QStringLiteral("The secure store key is damaged"));
    return key;
}
} // namespace

SodiumDataProtector::SodiumDataProtector(QString keyFile) : _keyFile(std::move(keyFile)) {}

QString SodiumDataProtector::defaultKeyFileName() { return QStringLiteral("secure_store.key"); }

QString SodiumDataProtector::keyFilePath() const {
    if (!_keyFile.isEmpty())
        return _keyFile;
    return Platform::folders().appDataDir() + QLatin1Char('/') + defaultKeyFileName();
}

QByteArray SodiumDataProtector::key() {
    ensureSodium();
    const QString path = keyFilePath();
    // The lock covers both the lookup and the creation, so two threads asking at once for a new
    // path create only one key file.
    std::lock_guard lock(_mutex);
    auto known = _keys.find(path);
    if (known != _keys.end())
        return known->second;
    const QByteArray key = QFileInfo::exists(path) ? readKeyFile(path) : createKeyFile(path);
    _keys[path] = key;
    return key;
}

bool SodiumDataProtector::replaceDamagedKey() {
    ensureSodium();
    const QString path = keyFilePath();
    std::lock_guard lock(_mutex);
    // A key already in use is the one the values were sealed with.
    if (_keys.count(path) > 0 || !QFileInfo::exists(path) || QFileInfo(path).size() == qint64(crypto_secretbox_KEYBYTES))
        return false;
    const QString aside = path + QStringLiteral(".corrupt");
    // Any older .corrupt copy is removed first so the rename can succeed; only the latest damaged
    // key is kept.
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        throw AppError(QStringLiteral("The secure store key is damaged and cannot be moved aside"));
    _keys[path] = createKeyFile(path);
    return true;
}

QByteArray SodiumDataProtector::protect(const QByteArray &plain) {
    const QByteArray secretKey = key();
    // Example: with the 24-byte nonce and 16-byte tag, a 10-byte value seals to 24 + 16 + 10 = 50
    // bytes.
    QByteArray sealed(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    // Each value gets a fresh nonce, so sealing the same value twice gives different bytes.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(plain.constData()),
                          size_t(plain.size()), nonce, reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return sealed;
}

QByteArray SodiumDataProtector::unprotect(const QByteArray &sealed) {
    const QByteArray secretKey = key();
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (sealed.size() < overhead)
        throw AppError(QStringLiteral("The secure value is damaged"));
    QByteArray plain(sealed.size() - overhead, Qt::Uninitialized);
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    // The tag is checked before any plain text is written; a wrong key or any changed byte fails
    // here.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   size_t(sealed.size() - crypto_secretbox_NONCEBYTES), nonce,
                                   reinterpret_cast<const unsigned char *>(secretKey.constData())) != 0)
        throw AppError(QStringLiteral("The secure value cannot be decrypted (damaged or wrong key)"));
    return plain;
}
#endif
