#pragma once

#include <QStringView>
#include <vector>

// Where text may be broken, by the platform's own rules (QTextBoundaryFinder): a line may
// break at a line-break opportunity; inside a run without one, a break may be made between
// two graphemes, never inside a character, a combining or joined sequence, a flag or a
// cluster, nor beside a no-break character.
namespace TextBreaks {
// Glued: between graphemes, but beside a no-break character or after a virama, for a run
// long without any other place. Sentence: a line-break opportunity where a sentence ends.
enum class Place : unsigned char { None, Glued, Grapheme, Line, Sentence };

// The place at each position of text, read after context (what stands before it on the same
// line; positions in context are not given). Position 0 is a place only after some context;
// the end of text is never one, since what follows decides.
std::vector<Place> placesIn(QStringView context, QStringView text);
} // namespace TextBreaks
