/*
 * Marks each position of a text as a possible break place, using three QTextBoundaryFinder passes
 * (grapheme, line, sentence) over the context and the text joined together. placesIn walks the
 * code points and resets the open cluster at each grapheme boundary. It counts all code points and
 * the room-taking ones, and marks a forced split when a cluster grows past the real-cluster
 * limits. At a boundary it then chooses Glued, Grapheme, Sentence or Line, in that order of tests.
 * The OpenCluster passed in carries its counts across calls, so a cluster spanning two texts keeps
 * counting.
 */
#include "textbreaks.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace {

// Characters no break may stand beside: no-break spaces and joiners.
bool glues(QChar c) {
    switch (c.unicode()) {
    case 0x00A0: case 0x2007: case 0x2011: case 0x202F: case 0x2060: case 0xFEFF: case 0x200D:
        return true;
    default:
        return false;
    }
}

// A virama joins the consonants on either side into one cluster (Devanagari and its kin),
// which the grapheme rules of this Qt do not know yet.
bool joinsNext(QChar c) { return c.combiningClass() == 9; }

// Joins a valid surrogate pair into one code point; an unpaired surrogate is returned as its own
// unit.
char32_t codePointAt(QStringView text, qsizetype at) {
    if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[at], text[at + 1]);
    return text[at].unicode();
}

} // namespace

namespace TextBreaks {

bool takesRoom(char32_t c) {
    // No mark, joiner or tag comes before the combining diacritical marks.
    if (c < 0x300)
        return true;
    // Joiners, tone modifiers and tags take no room whatever their category says.
    if (c == 0x200C || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F))
        return false;
    const QChar::Category category = QChar::category(c);
    return category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining && category != QChar::Mark_Enclosing;
}

std::vector<Place> placesIn(QStringView context, QStringView text, OpenCluster &cluster) {
    // The finders see context and text together so their rules can look back across the join; at
    // maps an index in text into whole.
    const QString whole = context.toString() + text.toString();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, whole);
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, whole);
    QTextBoundaryFinder sentences(QTextBoundaryFinder::Sentence, whole);
    std::vector<Place> places(size_t(text.size()), Place::None);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype at = context.size() + i;
        // The low half of a pair shares its high half's place, so its own place stays None.
        if (text[i].isLowSurrogate() && at > 0 && whole[at - 1].isHighSurrogate())
            continue;
        const char32_t c = codePointAt(text, i);
        graphemes.setPosition(at);
        // Position 0 with no context is the start of the text, never a boundary, and only opens a
        // fresh cluster.
        const bool boundary = (i > 0 || !context.isEmpty()) && graphemes.isAtBoundary();
        if (boundary || (i == 0 && context.isEmpty())) {
            cluster = OpenCluster();
        } else if (tooLong(cluster.codePoints + 1, cluster.spacing + takesRoom(c)) &&
                   ((takesRoom(c) && cluster.spacingSinceSplit >= kMostSpacingCharacters) || cluster.sinceSplit >= kLongestCluster)) {
            places[size_t(i)] = cluster.spacingSinceSplit == 0 ? Place::Stack : Place::Cluster;
            cluster.sinceSplit = cluster.spacingSinceSplit = 0;
        }
        // c is counted after any reset, so a new cluster starts at one code point.
        ++cluster.codePoints;
        cluster.spacing += takesRoom(c);
        ++cluster.sinceSplit;
        cluster.spacingSinceSplit += takesRoom(c);
        if (!boundary)
            continue;
        // No-break characters and a virama are tested before the line rules, so such a boundary is
        // never Line or Sentence.
        if (glues(whole[at]) || glues(whole[at - 1]) || joinsNext(whole[at - 1])) {
            places[size_t(i)] = Place::Glued;
            continue;
        }
        lines.setPosition(at);
        const bool opportunity = lines.isAtBoundary() && (lines.boundaryReasons() & QTextBoundaryFinder::BreakOpportunity);
        if (!opportunity) {
            places[size_t(i)] = Place::Grapheme;
            continue;
        }
        sentences.setPosition(at);
        // A line opportunity that is also a sentence boundary is marked Sentence; otherwise it is
        // Line.
        places[size_t(i)] = sentences.isAtBoundary() ? Place::Sentence : Place::Line;
    }
    return places;
}

} // namespace TextBreaks
