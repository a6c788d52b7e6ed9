import QtQuick
import QtTest
import HalvoVPN
import HalvoVPN.Testing

// The two legal dialogs: the service's safe text, its plain-text stand-in and placeholder,
// the built-in pages without a service, a long text as rows built as they come into view,
// and closing.
Item {
    id: stage
    width: 450
    height: 800

    TestCase {
        id: testCase
        name: "LegalDialogs"
        when: windowShown

        Component {
            id: rootView
            Main { initialRoute: ""; width: 450; height: 800 }
        }

        function init() {
            Harness.reset()
            GateWorld.install()
        }

        function open(view) {
            const root = createTemporaryObject(rootView, stage)
            verify(root)
            Views.open(view)
            verify(Views.dialogOpen)
            waitForRendering(root)
            return root
        }

        // The markup of the document's rows, one after the other.
        function documentOf(root) {
            const rows = findChild(root, "documentRows").model
            let html = ""
            for (let i = 0; i < rows.rowCount(); ++i)
                html += rows.htmlAt(i)
            return html
        }

        function test_withoutServiceTheBuiltInPagesShowAndNoRefresh_data() {
            return [
                { tag: "terms", view: "TermsDialog", heading: "HalvoVPN Terms of Service", sections: 4 },
                { tag: "privacy", view: "PrivacyDialog", heading: "HalvoVPN Privacy Policy", sections: 2 },
            ]
        }
        function test_withoutServiceTheBuiltInPagesShowAndNoRefresh(data) {
            const root = open(data.view)
            const page = documentOf(root)
            verify(page.indexOf(data.heading) > 0)
            verify(page.indexOf("<strong>Important Notice:</strong>") > 0)
            verify(page.indexOf("<strong>support@halvovpn.com</strong>") > 0)
            compare(page.split("class=\"h2\"").length - 1, data.sections)
            verify(!findChild(root, "refreshButton").visible)
            verify(findChild(root, "closeButton").visible)
        }

        function test_theServiceTextIsShownSafely() {
            GateWorld.registerLegal("<h1 onclick=\"x()\">Terms v2</h1><img src=\"http://127.0.0.1:9/p.png\"><p>Be fair.</p>", "", "")
            const root = open("TermsDialog")
            const page = documentOf(root)
            verify(page.indexOf("<p class=\"h1\">Terms v2</p><p>Be fair.</p>") >= 0, page)
            verify(page.indexOf("img") < 0)
            verify(page.indexOf("onclick") < 0)
            verify(findChild(root, "refreshButton").visible)
        }

        // The service's text reaches the dialog's rows with the document's clause numbers, lines,
        // direction and separations, and without what it hides.
        function test_theServiceTextKeepsWhatTheDocumentWrites_data() {
            return [
                { tag: "clause numbers", html: "<ol start=\"5\"><li>a</li><li>b</li></ol>", shown: ["5.</td>", "6.</td>"] },
                { tag: "lines", html: "<pre>Data  Kept\nLogs  24 h</pre>",
                  shown: ["<div class=\"pre\" style=\"white-space:pre-wrap\">Data  Kept<br/>Logs  24 h</div>"] },
                { tag: "direction", html: "<body dir=\"rtl\"><p>\u05E9</p></body>", shown: ["<p dir=\"rtl\">\u05E9</p>"] },
                { tag: "separations", html: "<dl><dt>Service</dt><dd>means the VPN.</dd></dl>", shown: ["<div>Service</div><div>means the VPN.</div>"] },
                { tag: "references", html: "<p>&copy 2026</p>", shown: ["<p>\u00A9 2026</p>"] },
                { tag: "hidden text", html: "<p>Shown</p><p hidden>Secret</p>", shown: ["<p>Shown</p>"] },
            ]
        }
        function test_theServiceTextKeepsWhatTheDocumentWrites(data) {
            GateWorld.registerLegal(data.html, "", "")
            const root = open("TermsDialog")
            const page = documentOf(root)
            for (const part of data.shown)
                verify(page.indexOf(part) >= 0, page)
            verify(page.indexOf("Secret") < 0)
        }

        function test_anEmptyServiceTextShowsItsPlainTextOrThePlaceholder() {
            GateWorld.registerLegal("", "", "Line one\nLine <two>")
            const root = open("PrivacyDialog")
            verify(documentOf(root).indexOf("<p>Line one<br/>Line &lt;two&gt;</p>") >= 0)
            Views.back()
            Views.open("TermsDialog")
            waitForRendering(root)
            verify(documentOf(root).indexOf("<p>Terms of Service content is being loaded...</p>") >= 0)
        }

        function test_aFailedRefreshShowsTheNoticeAndCloseTakesTwoPresses() {
            GateWorld.registerLegal("<p>Cached</p>", "", "")
            const root = open("TermsDialog")
            // No backend client here: the refresh fails and says so.
            mouseClick(findChild(root, "refreshButton"))
            tryVerify(function() { return Views.notice.title === "Error" }, Harness.hangLimitMs)
            compare(Views.notice.text, "Failed to update legal documents. Using cached version.")
            verify(documentOf(root).indexOf("<p>Cached</p>") >= 0)
            mouseClick(findChild(root, "closeButton"))
            verify(!Views.noticeShowing)
            verify(Views.dialogOpen)
            mouseClick(findChild(root, "closeIcon"))
            verify(!Views.dialogOpen)
        }

        function test_aLongTextShowsAsRowsBuiltAsTheyComeIntoView() {
            let html = ""
            for (let i = 0; i < 120; ++i)
                html += "<p>Paragraph " + i + ": " + "the service keeps what it must and no more. ".repeat(8) + "</p>"
            GateWorld.registerLegal(html, "", "")
            const root = open("TermsDialog")
            const rows = findChild(root, "documentRows")
            verify(rows.count > 10, rows.count)
            verify(rows.itemAtIndex(0) !== null)
            verify(rows.itemAtIndex(rows.count - 1) === null)
            // Two rows of whole paragraphs stand as far apart as two paragraphs of one text.
            rows.positionViewAtIndex(1, ListView.Beginning)
            waitForRendering(root)
            compare(rows.itemAtIndex(1).children[0].y, 12)
            rows.positionViewAtEnd()
            waitForRendering(root)
            verify(rows.itemAtIndex(rows.count - 1) !== null)
            verify(rows.itemAtIndex(0) === null)
            verify(findChild(rows.itemAtIndex(rows.count - 1), "documentBlock").text.indexOf("Paragraph 119") > 0)
        }

        // A box standing alone is a row the dialog frames: its fill spans the text's width with
        // the bar at its left, and its text stands inside it, clear of the bar.
        function test_aBoxIsFramedAroundItsText() {
            const root = open("PrivacyDialog")
            const rows = findChild(root, "documentRows")
            let row = null
            for (let i = 0; i < rows.count && !row; ++i)
                if (rows.itemAtIndex(i) && rows.itemAtIndex(i).box === "important")
                    row = rows.itemAtIndex(i)
            verify(row)
            const fill = findChild(row, "boxFill")
            const text = findChild(row, "documentBlock")
            verify(fill.visible)
            compare(fill.children[0].width, 4)
            verify(text.x >= fill.x + 4 + 12, text.x)
            verify(text.y >= fill.y + 12, text.y)
            verify(text.x + text.width <= fill.x + fill.width - 12)
            verify(text.y + text.height <= fill.y + fill.height)
            compare(fill.y + fill.height, row.height)
            verify(text.text.indexOf("Important Notice:") > 0)
            // Rows that are no box show no frame.
            verify(!findChild(rows.itemAtIndex(0), "boxFill").visible)
        }

        // A table's lone cell is rows the dialog frames with the table's grid: a line at the
        // cell's sides in every row, above where it starts and below where it ends, the text
        // clear of it by the cell's padding.
        function test_aLoneCellIsFramedWithTheGrid_data() {
            return [
                { tag: "in one row", cell: "Cell text" },
                { tag: "going on in the next rows", cell: "Cell text " + "lorem ipsum ".repeat(400) },
            ]
        }
        function test_aLoneCellIsFramedWithTheGrid(data) {
            GateWorld.registerLegal("<p>Before</p><table><tr><td>" + data.cell + "</td></tr></table><p>After</p>", "", "")
            const root = open("TermsDialog")
            const rows = findChild(root, "documentRows")
            // Each row brought into view, so that the list builds it.
            const rowAt = function(index) {
                rows.positionViewAtIndex(index, ListView.Beginning)
                return rows.itemAtIndex(index)
            }
            let framed = 0
            for (let index = 1; index < rows.count && rowAt(index).box === "cell"; ++index) {
                const row = rows.itemAtIndex(index)
                compare(row.boxStarts, index === 1)
                const fill = findChild(row, "boxFill")
                const text = findChild(row, "documentBlock")
                const edges = fill.children[1].item
                verify(edges)
                compare(edges.width, fill.width)
                compare(edges.height, fill.height)
                const [left, right, top, bottom] = [0, 1, 2, 3].map(function(i) { return edges.children[i] })
                for (const edge of [left, right, top, bottom]) {
                    compare(Math.min(edge.width, edge.height), 2)
                    verify(Qt.colorEqual(edge.color, left.color))
                }
                verify(left.visible && right.visible)
                compare(left.x, 0)
                compare(right.x + right.width, edges.width)
                compare(left.height, edges.height)
                compare(top.visible, row.boxStarts)
                compare(bottom.visible, row.boxEnds)
                compare(bottom.y + bottom.height, edges.height)
                verify(text.x >= fill.x + 10, text.x)
                verify(text.x + text.width <= fill.x + fill.width - 10)
                if (row.boxStarts)
                    verify(text.y >= fill.y + 10, text.y)
                if (row.boxEnds)
                    verify(text.y + text.height <= fill.y + fill.height - 10)
                verify(text.text.indexOf("div.cell {") > 0)
                ++framed
            }
            verify(framed > 0)
            verify(rowAt(framed).boxEnds)
            verify(findChild(rowAt(1), "documentBlock").text.indexOf("Cell text") > 0)
            if (data.tag === "in one row")
                compare(framed, 1)
            else
                verify(framed > 1, framed)
        }

        // A table going on over many rows is drawn row by row as one picture of whole pixels,
        // where it stands at a whole pixel across (a picture between two pixels reads as blurred
        // or, shown from the nearest, with columns of its letters doubled); its rows meet.
        function test_aLongTableIsDrawnAsPicturesAtWholePixels() {
            let rows = ""
            for (let i = 1; i <= 80; ++i)
                rows += "<tr><td>Record " + i + "</td><td>Kept for 24 hours</td></tr>"
            GateWorld.registerLegal("<p>Before</p><table>" + rows + "</table><p>After</p>", "", "")
            const root = open("TermsDialog")
            const list = findChild(root, "documentRows")
            let drawn = 0
            for (let index = 1; index < list.count; ++index) {
                list.positionViewAtIndex(index, ListView.Beginning)
                waitForRendering(root)
                const row = list.itemAtIndex(index)
                if (!row.table)
                    break
                const block = row.block
                verify(block && block.visible && block.objectName === "documentBlock")
                verify(block.text.indexOf("Record") > 0)
                compare(findChild(row, "documentBlock").visible, false)
                compare(block.mapToItem(null, 0, 0).x % 1, 0)
                compare(block.width % 1, 0)
                compare(block.height % 1, 0)
                compare(row.height, block.height)
                ++drawn
            }
            verify(drawn > 1, drawn)
            verify(!list.itemAtIndex(drawn + 1).table)
        }

        // Each row's page holds the style rules of what its markup uses, and not those of the rest.
        function test_eachRowReadsTheRulesOfItsOwnMarkup() {
            const root = open("PrivacyDialog")
            const rows = findChild(root, "documentRows")
            let box = null, list = null
            for (let i = 0; i < rows.count; ++i) {
                const row = rows.itemAtIndex(i)
                if (row && row.box === "important")
                    box = findChild(row, "documentBlock").text
                else if (row && row.html.indexOf("<ul class=\"item") >= 0)
                    list = findChild(row, "documentBlock").text
            }
            verify(box && list)
            for (const rule of ["body {", "div.important {", "strong {"])
                verify(box.indexOf(rule) >= 0, rule)
            verify(box.indexOf("ul.item {") < 0)
            for (const rule of ["p.h2 {", "ul.item {", "li {", "p.pen {", "strong {"])
                verify(list.indexOf(rule) >= 0, rule)
            verify(list.indexOf("div.important {") < 0)
        }

        function test_sizeFollowsTheWindowClassAtOpening() {
            const root = open("TermsDialog")
            const dialog = findChild(root, "closeButton").parent.parent.parent
            fuzzyCompare(dialog.width, Responsive.wp(90), 0.5)
            fuzzyCompare(dialog.height, Responsive.hp(80), 0.5)
        }
    }
}
