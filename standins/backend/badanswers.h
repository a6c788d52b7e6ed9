#pragma once

#include "standinhttp.h"

#include <QString>
#include <optional>

// Damaged, huge and hostile answers the stand-in serves on request (POST /__control/bad-answer),
// by shape name; count sizes the list shapes (0: their default). None for an unknown shape.
//
//   legal-unclosed-tags, legal-unclosed-quote, legal-deep-divs, legal-deep-lists,
//   legal-deep-tables, legal-huge, legal-huge-paragraph      the legal documents' answer
//   profile-empty, profile-null, profile-wrong-types, profile-huge   a 200 profile answer
//   devices-many           an active-connections answer with count (50000) entries
//   plans-many             a plans answer with count (50000) plans
//   plans-none-valid       a plans answer whose plans all lack an id, a name or a price
//   html-502               a 502 whose body is a proxy's HTML page
namespace BadAnswers {
std::optional<StandinReply> make(const QString &shape, int count);
}
