#pragma once

#include "platform/libraryloader.h"

#include <QStringList>

// Records which libraries are open; a test can make loading fail.
class FakeLibraryLoader : public LibraryLoader {
public:
    std::unique_ptr<LoadedLibrary> load(const QString &path) override;

    QString failWith; // when set, load() raises with this reason
    QStringList loaded; // every path asked for
    int openCount = 0;  // libraries loaded and not yet closed
};
