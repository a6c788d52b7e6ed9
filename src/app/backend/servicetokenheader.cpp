/*
 * Sets a bearer Authorization header from a non-empty token and logs, by area and request path,
 * whether one was added.
 */
#include "servicetokenheader.h"

#include "app/core/logger.h"

namespace ServiceTokenHeader {

void apply(HttpRequest &request, const std::optional<QString> &token, const QString &area) {
    // An empty token counts as none: no header is set.
    if (token && !token->isEmpty()) {
        Logger::instance().addSecret(*token);
        request.setHeader("Authorization", "Bearer " + token->toUtf8());
        logLine(QStringLiteral("🔐 %1 Added admin token to request: %2").arg(area, request.path));
    } else {
        logLine(QStringLiteral("⚠️ %1 No admin token available for: %2").arg(area, request.path));
    }
}

} // namespace ServiceTokenHeader
