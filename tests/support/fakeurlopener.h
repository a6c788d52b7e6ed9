#pragma once

#include "platform/urlopener.h"

#include <QList>

// Records the addresses handed to the system's opener; installed for one test.
class FakeUrlOpener : public UrlOpener {
public:
    FakeUrlOpener() { Platform::setUrlOpener(this); }
    ~FakeUrlOpener() override { Platform::setUrlOpener(nullptr); }

    bool canOpen(const QUrl &url) override {
        asked.append(url);
        return openable;
    }
    bool open(const QUrl &url) override {
        opened.append(url);
        return true;
    }

    bool openable = true;
    QList<QUrl> asked;
    QList<QUrl> opened;
};
