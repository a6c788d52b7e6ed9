#pragma once

#include <QUrl>

// Hands addresses to the system's default handler (the browser, the store).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Whether the system has a handler for the address.
    virtual bool canOpen(const QUrl &url) = 0;
    // False when the handler could not be started.
    virtual bool open(const QUrl &url) = 0;
};

class DesktopUrlOpener : public UrlOpener {
public:
    bool canOpen(const QUrl &url) override;
    bool open(const QUrl &url) override;
};

namespace Platform {
UrlOpener &urlOpener();
void setUrlOpener(UrlOpener *opener); // nullptr restores the real one
} // namespace Platform
