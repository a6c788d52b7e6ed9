#pragma once

#include <QStringView>
#include <vector>

// Where text may be broken, by the platform's own rules (QTextBoundaryFinder): a line may
// break at a line-break opportunity; inside a run without one, a break may be made between
// two graphemes, never inside a character, a combining or joined sequence, a flag or a
// cluster, nor beside a no-break character. A cluster longer than any real one (a base with
// endless marks, emoji joined without end, a run of Hangul leading jamo) is no cluster to
// keep whole: it is split into pieces no longer than a real one, each of at most
// kMostSpacingCharacters characters that take room and kLongestCluster code points.
namespace TextBreaks {
// Glued: between graphemes, but beside a no-break character or after a virama, for a run
// long without any other place. Sentence: a line-break opportunity where a sentence ends.
// Cluster: inside a cluster longer than a real one, where it must be split; Stack: the same
// after a piece of it that takes no room (marks stacked on nothing), which a line of its own
// keeps from piling up with the next.
enum class Place : unsigned char { None, Glued, Grapheme, Line, Sentence, Cluster, Stack };

// Unicode's stream-safe text has at most 30 marks after a base; the longest emoji sequences
// join about four people, each with a tone.
inline constexpr int kLongestCluster = 32;
inline constexpr int kMostSpacingCharacters = 8;

// A cluster going on from one text into the next: its code points and those that take room of
// their own, in all and since the place it was last split.
struct OpenCluster {
    int codePoints = 0;
    int spacing = 0;
    int sinceSplit = 0;
    int spacingSinceSplit = 0;
};

// Whether c takes room of its own in a cluster: no mark, joiner, variation selector, emoji
// tone or tag (a surrogate stands for its pair's character).
bool takesRoom(char32_t c);
// Whether a cluster of these counts is longer than a real one.
inline bool tooLong(int codePoints, int spacing) { return codePoints > kLongestCluster || spacing > kMostSpacingCharacters; }

// The place at each position of text, read after context (what stands before it on the same
// line; positions in context are not given). Position 0 is a place only after some context;
// the end of text is never one, since what follows decides. cluster is the cluster open at
// the start of text, and is left as the one open at its end.
std::vector<Place> placesIn(QStringView context, QStringView text, OpenCluster &cluster);
} // namespace TextBreaks
