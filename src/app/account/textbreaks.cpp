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

} // namespace

namespace TextBreaks {

std::vector<Place> placesIn(QStringView context, QStringView text) {
    const QString whole = context.toString() + text.toString();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, whole);
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, whole);
    QTextBoundaryFinder sentences(QTextBoundaryFinder::Sentence, whole);
    std::vector<Place> places(size_t(text.size()), Place::None);
    for (qsizetype i = context.isEmpty() ? 1 : 0; i < text.size(); ++i) {
        const qsizetype at = context.size() + i;
        graphemes.setPosition(at);
        if (!graphemes.isAtBoundary())
            continue;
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
        places[size_t(i)] = sentences.isAtBoundary() ? Place::Sentence : Place::Line;
    }
    return places;
}

} // namespace TextBreaks
