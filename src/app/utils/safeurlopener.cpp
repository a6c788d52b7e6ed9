/*
 * Parses the trimmed address strictly. Anything that is not an absolute URL with a host is logged
 * and refused; the rest is opened through the platform opener only when it is https and the opener
 * accepts it.
 */
#include "safeurlopener.h"

#include "app/core/apperror.h"
#include "app/core/logger.h"
#include "platform/urlopener.h"

#include <QUrl>

namespace SafeUrlOpener {

Outcome openHttpsUrl(const QString &address, const Lines &lines) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        logLine(lines.error + AppError(QStringLiteral("Not a web address: ") + address).text());
        return Outcome::Refused;
    }
    UrlOpener &opener = Platform::urlOpener();
    // The || chain short-circuits: a scheme other than https never reaches canOpen, and open is
    // tried only after canOpen agrees.
    if (url.scheme() != QLatin1String("https") || !opener.canOpen(url) || !opener.open(url)) {
        logLine(lines.cannotLaunch + address);
        return Outcome::CannotLaunch;
    }
    logLine(lines.opened + address);
    return Outcome::Opened;
}

} // namespace SafeUrlOpener
