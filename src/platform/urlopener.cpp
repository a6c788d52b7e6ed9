#include "urlopener.h"

#include <QDesktopServices>

namespace {
UrlOpener *g_opener = nullptr;
}

// Every desktop has a default browser for web addresses; other schemes are not ours to open.
bool DesktopUrlOpener::canOpen(const QUrl &url) {
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

bool DesktopUrlOpener::open(const QUrl &url) { return QDesktopServices::openUrl(url); }

namespace Platform {
UrlOpener &urlOpener() {
    static DesktopUrlOpener real;
    return g_opener ? *g_opener : real;
}

void setUrlOpener(UrlOpener *opener) { g_opener = opener; }
} // namespace Platform
