/*
 * Accepts an address only when it parses strictly as an absolute https URL with a host, then hands
 * it to the installed opener, or to QDesktopServices when none is installed.
 */
#include "linkopening.h"

#include <QDesktopServices>

namespace LinkOpening {

namespace {
// A function-local static, built on first use, holds the one opener that setOpener replaces and
// openWebAddress calls.
Opener &installed() {
    static Opener opener;
    return opener;
}
} // namespace

bool isWebAddress(const QUrl &url) {
    return url.isValid() && !url.isRelative() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

bool openWebAddress(const QString &address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!isWebAddress(url))
        return false;
    // An empty std::function tests false, so setOpener with an empty opener falls back to the
    // system's opener.
    return installed() ? installed()(url) : QDesktopServices::openUrl(url);
}

void setOpener(Opener opener) { installed() = std::move(opener); }

} // namespace LinkOpening
