/*
 * Runs the fuzz target as an ordinary test. Every hostile shape, written at 64 K, is checked as it
 * is. A fixed number of documents built by random edits follow, with a fixed seed, so any failing
 * input comes back on each run. A failure aborts inside fuzzLegalMarkup, so reaching the end means
 * every input kept every promise.
 */
#include "backend/hostilelegalhtml.h"
#include "legalmarkupfuzz.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>
#include <cstdio>

// The fuzz target without libFuzzer, as a test: the hostile shapes, then a fixed number of
// documents mutated from them and from markup fragments, with a fixed seed (so a failure
// repeats). scripts/fuzz runs the target under libFuzzer for as long as wanted.
int main(int argc, char **argv) {
    // The number of rounds comes from the first argument, or 3000 without one; atoi gives 0 for a
    // non-number, which leaves the seeds alone.
    const int rounds = argc > 1 ? atoi(argv[1]) : 3000;
    QList<QByteArray> seeds;
    for (const auto &[name, html] : HostileLegalHtml::shapes(64 * 1024))
        seeds.append(html.toUtf8());
    const QStringList fragments = {"<", ">", "</", "/>", "\"", "'", "=", "&", "&amp;", "&#x", ";", "<!--", "-->", "<?",
                                   "<div class=\"important\">", "</div>", "<ul>", "<li>", "</li>", "</ul>", "<table>",
                                   "<tr>", "<td>", "</td>", "</table>", "<h2>", "</h2>", "<script>", "</script>",
                                   "<p>", "</p>", "<br>", " ", "x", "\xC3\xA9", "<a href='javascript:x()'>", "<b ",
                                   "<ol start=\"5\" reversed type=i>", "<li value=3>", "</ol>", "<pre>", "</pre>", "\n",
                                   "<section>", "<dl><dt>", "<dd>", "<hr>", "<p hidden>", "<span style='display:none'>",
                                   "<details>", "<summary>", "</summary>", "</details>", "<body dir=rtl>", "<p dir=auto>",
                                   "&copy ", "&#169", "\u0301", "\u200D"};
    for (const QByteArray &seed : seeds)
        fuzzLegalMarkup(reinterpret_cast<const uint8_t *>(seed.constData()), size_t(seed.size()));
    QRandomGenerator random(20261216);
    for (int round = 0; round < rounds; ++round) {
        // One document in four starts from the first 2048 bytes of a seed, which can cut a UTF-8
        // sequence in two; the others start empty.
        QByteArray document = random.bounded(4) == 0 ? seeds[random.bounded(int(seeds.size()))].left(2048) : QByteArray();
        const int edits = 1 + random.bounded(60);
        for (int e = 0; e < edits; ++e) {
            const QByteArray piece = fragments[random.bounded(int(fragments.size()))].toUtf8();
            const int at = document.isEmpty() ? 0 : random.bounded(int(document.size()) + 1);
            // Each document gets 1 to 60 edits at a position from 0 to its size. When it isn't
            // empty, one edit in five removes 0 to 7 bytes, which may split a multi-byte
            // character; the other edits insert the drawn fragment.
            if (random.bounded(5) == 0 && !document.isEmpty())
                document.remove(at, random.bounded(8));
            else
                document.insert(at, piece);
        }
        fuzzLegalMarkup(reinterpret_cast<const uint8_t *>(document.constData()), size_t(document.size()));
    }
    std::printf("legal markup fuzz: %d seeds and %d mutated documents kept every promise\n", int(seeds.size()), rounds);
    return 0;
}
