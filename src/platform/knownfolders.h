#pragma once

#include <QString>

// The folders the client reads and writes. Tests point them at temporary folders.
class KnownFolders {
public:
    virtual ~KnownFolders() = default;
    virtual QString executableDir() const;  // where sing-box.exe and wintun.dll are placed
    virtual QString assetsDir() const;      // the bundled assets (".env", windows/...) beside the executable
    virtual QString documentsDir() const;
    virtual QString tempDir() const;
    virtual QString appDataDir() const;     // preferences and secure store
};

// Every folder under one root: <root>/bin, <root>/assets, <root>/documents, ...
class FixedFolders : public KnownFolders {
public:
    explicit FixedFolders(QString root);
    QString executableDir() const override;
    QString assetsDir() const override;
    QString documentsDir() const override;
    QString tempDir() const override;
    QString appDataDir() const override;

private:
    QString sub(const QString &name) const;
    QString _root;
};
