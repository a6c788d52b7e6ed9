#pragma once

#include "app/storage/storethread.h"
#include "platform/knownfolders.h"
#include "platform/platform.h"

#include "testing.h"

#include <QTemporaryDir>
#include <memory>

// Points the app data folder (and so both stores and the key file) at a fresh temporary
// folder for the fixture's life. Close the stores before the fixture ends.
class StorageFixture {
public:
    StorageFixture() : _folders(std::make_unique<FixedFolders>(_root.path())) { Platform::setFolders(_folders.get()); }
    // Waits for the disk writes of stores already closed, so none lands in a removed folder.
    ~StorageFixture() {
        awaitTask(StoreThread::run<bool>([] { return true; }));
        Platform::setFolders(nullptr);
    }

    QString appData() const { return _folders->appDataDir(); }
    QString file(const QString &name) const { return appData() + QLatin1Char('/') + name; }

private:
    QTemporaryDir _root;
    std::unique_ptr<FixedFolders> _folders;
};
