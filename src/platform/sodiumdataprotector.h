#pragma once

#include "dataprotector.h"

#include <QString>
#include <map>
#include <mutex>

// libsodium secretbox with a random key kept in a 0600 key file; the stand-in for DPAPI
// off Windows. Sealed values are the nonce followed by the box.
class SodiumDataProtector : public DataProtector {
public:
    // With no key file given, the key lives in the current app data folder, looked up at
    // each use (tests move that folder).
    explicit SodiumDataProtector(QString keyFile = {});

    QByteArray protect(const QByteArray &plain) override;
    QByteArray unprotect(const QByteArray &sealed) override;
    // A key file of the wrong size is kept aside as "<name>.corrupt" and a new key made.
    bool replaceDamagedKey() override;

    static QString defaultKeyFileName();

private:
    QByteArray key();
    QString keyFilePath() const;

    QString _keyFile;
    std::mutex _mutex;
    std::map<QString, QByteArray> _keys; // by key file path
};
