#pragma once

#include "httprequest.h"

#include <QString>
#include <optional>

// Puts the stored service-account token on a backend request as its bearer token.
namespace ServiceTokenHeader {

// With a non-empty token: registers it with the log redactor and sets "Authorization".
// Logs under area ("[ADMIN]", "[API]") whether a token was added.
void apply(HttpRequest &request, const std::optional<QString> &token, const QString &area);

} // namespace ServiceTokenHeader
