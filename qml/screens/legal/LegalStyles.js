.pragma library

// The style maps of the legal dialogs as the rich-text renderer reads them: one for the
// service's documents and one for the built-in pages. px gives a font size in pixels; theme
// is AppTheme, whose named colours the pages take.

// The light blue of headings and links on the dark dialog, and the grey tint of the dark
// contact box: only the legal pages show them.
const darkHeading = 0x60A5FA
const contactGrey = 0x9E9E9E

// A Qt color as 0xRRGGBB.
function rgbOf(c) {
    return (Math.round(c.r * 255) << 16) | (Math.round(c.g * 255) << 8) | Math.round(c.b * 255)
}

// The theme's colours the pages show, as 0xRRGGBB.
function coloursOf(theme) {
    return { white: rgbOf(theme.textOnDark), ink: rgbOf(theme.ink), textPrimary: rgbOf(theme.textPrimary),
             brand: rgbOf(theme.brand), accent: rgbOf(theme.accent), caution: rgbOf(theme.caution),
             success: rgbOf(theme.success) }
}

function hex(argb) {
    return "#" + ("00000000" + (argb >>> 0).toString(16)).slice(-8)
}

// A colour at an opacity, as #AARRGGBB.
function at(rgb, opacity) {
    return hex(((Math.round(opacity * 255) << 24) | (rgb & 0xFFFFFF)) >>> 0)
}

// The margins of the paragraphs and headings of each page, [top, bottom] (the renderer's own
// top margin of a paragraph is 12): in its style sheet, and standing between two rows where
// one ends and the next starts with such a paragraph.
// Bullet items (a list's last, "list") are the same on both.
const item = [0, 4]
const list = [0, 12]
const serviceMargins = { p: [12, 12], h1: [12, 16], h2: [20, 12], h3: [16, 8], item: item, list: list }
const fallbackMargins = { p: [12, 12], h1: [12, 16], h2: [16, 8], item: item, list: list }

function marginsOf(margins, kind) {
    return ["margin-top: " + margins[kind][0] + "px", "margin-bottom: " + margins[kind][1] + "px"]
}

// The room between a row whose last paragraph is of kind before and one whose first is of
// kind leading ("" for none, a heading of no rule its own is a paragraph), as the renderer
// leaves between two paragraphs of one document: the larger margin.
function gap(margins, before, leading) {
    const of = function(kind, side) { return kind === "" ? 0 : (margins[kind] || margins.p)[side] }
    return Math.max(of(before, 1), of(leading, 0))
}

// Numbers' marker columns are written for a 12 px font: at the page's text size.
function scaledMarkers(html, px) {
    const scale = px(12) / 12
    return scale === 1 ? html : html.replace(/<td class="bullet number" width="(\d+)"/g, function(cell, width) {
        return "<td class=\"bullet number\" width=\"" + Math.ceil(width * scale) + "\""
    })
}

function rule(selector, props) {
    return selector + " { " + props.filter(function(p) { return p !== "" }).join("; ") + " }\n"
}

// An opaque colour: rgb at opacity over the surface colour (a Qt color).
function over(surface, rgb, opacity) {
    const mix = function(base, channel) { return Math.round(base * 255 * (1 - opacity) + channel * opacity) }
    return hex(0xFF000000 | (mix(surface.r, (rgb >> 16) & 0xFF) << 16) | (mix(surface.g, (rgb >> 8) & 0xFF) << 8)
               | mix(surface.b, rgb & 0xFF))
}

// The rules both pages share for the forms the renderer draws (LegalRendering): bullet items
// as the renderer's own lists, one an item, indented 16 at the page's text size (its lists
// indent 40, its bullet standing before the text) with what goes on of an item beside them; numbered lists as a number column; boxes as tables, since Qt Quick
// fills a table wholly but a cell only behind its lines. A box's margins would take its fill,
// so it has none.
function lists(text, px, lineHeight) {
    const itemText = ["font-size: " + px(12) + "px", "color: " + text, lineHeight ? "line-height: " + lineHeight : ""]
    return rule("table.list", ["margin-bottom: " + list[1] + "px"])
        + rule("ul.item", ["color: " + text, "margin-top: 0px", "margin-bottom: 0px", "margin-left: " + (px(16) - 40) + "px"])
        + rule("li", itemText.concat(["margin-bottom: " + item[1] + "px"]))
        + rule("div.li", itemText.concat(["margin-left: " + px(16) + "px", "margin-top: 0px", "margin-bottom: " + item[1] + "px"]))
        + rule("ul.last", ["margin-bottom: " + list[1] + "px"])
        + rule("p.pen", ["color: " + text, "font-size: " + px(12) + "px", "line-height: 0px", "-qt-line-height-type: fixed", "margin-top: 0px", "margin-bottom: 0px"])
        + rule("div.last", ["margin-bottom: " + list[1] + "px"])
        + rule("td.bullet", ["font-size: " + px(12) + "px", "color: " + text, "padding-bottom: 4px", "white-space: nowrap"])
        + rule("td.li", itemText.concat(["padding-bottom: " + item[1] + "px"]))
}

// The renderer puts a taller line's extra height below its text, so text framed by padding
// sits high in its frame. Table cells take the font's own line height; a box keeps the body's
// 150 % and takes the extra (about 0.6 of the font size, the font's line being 1.2 of it) off
// its bottom padding.
const framedLine = "line-height: 100%"
function framedText(padding, textPx) {
    return ["padding-top: " + padding + "px", "padding-left: " + padding + "px", "padding-right: " + padding + "px",
            "padding-bottom: " + Math.max(0, padding - Math.round(0.6 * textPx)) + "px", "line-height: 150%"]
}

// The frame the dialogs draw around the blocks of a box standing alone (LegalRendering): its
// fill, its bar (4 px at its left, or none) and inner spacing as the table forms of a box have
// them; a box without a fill has none of these, only a paragraph's margins.
const barWidth = 4
// A frame may draw an edge around its box instead, its padding and margins as a table's.
const noFrame = { fill: "#00000000", bar: "#00000000", barWidth: 0, padding: 0, bottomPadding: 0, marginAbove: 0, marginBelow: 0,
                  edge: "#00000000", edgeWidth: 0 }
function frame(fill, bar, padding, textPx) {
    if (!fill)
        return Object.assign({}, noFrame, { marginAbove: 12, marginBelow: 12 })
    return Object.assign({}, noFrame, { fill: fill, bar: bar || fill, barWidth: bar ? barWidth : 0, padding: padding,
                                        bottomPadding: Math.max(0, padding - Math.round(0.6 * textPx)) })
}

// The grid of the documents' tables: its colour, opaque so that where two blocks' grids meet on
// one line it reads as every other, and its width (a table's border and its cells', 1 px each).
function gridColour(dark, surface, c) {
    return dark ? over(surface, c.white, 0.25) : over(surface, c.ink, 0.15)
}
const gridWidth = 2

// A table's lone cell, framed by the dialogs (LegalRendering): the table's grid, its 8 px of cell
// padding and its margins, the text at the cells' colour and line height.
function cellFrame(boxes, grid, cellText) {
    const padding = gridWidth + 8
    boxes.frames.cell = Object.assign({}, noFrame, { padding: padding, bottomPadding: padding, marginAbove: 8, marginBelow: 12,
                                                     edge: grid, edgeWidth: gridWidth })
    boxes.rules += rule("div.cell", ["color: " + cellText, framedLine])
}

// The frame of a row's box (box is "" for none).
function frameOf(frames, box) {
    return box !== "" && frames[box] ? frames[box] : noFrame
}

// A box with a 4 px left bar: the outer table's fill shows in its cell's left padding. Its
// frame and style rules go into boxes.
function barBox(boxes, name, boxText, surface, rgb, opacity, padding, textPx) {
    boxes.frames[name] = frame(over(surface, rgb, opacity), at(rgb, 1), padding, textPx)
    boxes.rules += rule("table." + name + "-box", ["background-color: " + at(rgb, 1)])
        + rule("td." + name + "-bar", ["padding-left: " + barWidth + "px"])
        + rule("table." + name + "-fill", ["background-color: " + over(surface, rgb, opacity), "margin: 0px"])
        + rule("td." + name, ["color: " + boxText].concat(framedText(padding, textPx)))
        + rule("div." + name, ["color: " + boxText, "line-height: 150%"])
}

// A box without a fill shows nothing of its inner spacing but a stray indent and gap: its text
// reads as a paragraph, at the box's margins.
function plainBox(boxes, name, boxText, fill, padding, textPx) {
    boxes.frames[name] = frame(fill, "", padding, textPx)
    boxes.rules += rule("table." + name + "-box", fill ? ["background-color: " + fill] : ["margin-top: 12px", "margin-bottom: 12px"])
        + rule("td." + name, fill ? ["color: " + boxText].concat(framedText(padding, textPx))
                                  : ["color: " + boxText, "padding: 0px", "line-height: 150%"])
        + rule("div." + name, ["color: " + boxText, "line-height: 150%"])
}

// Each page's boxes: their frames and the rules of their text.
function serviceBoxes(dark, px, surface, theme) {
    const c = coloursOf(theme)
    const boxText = dark ? at(c.white, 0.9) : at(c.ink, 0.87)
    const boxes = { frames: {}, rules: "" }
    barBox(boxes, "highlight", boxText, surface, c.brand, dark ? 0.1 : 0.05, 12, px(12))
    barBox(boxes, "important", boxText, surface, c.caution, dark ? 0.1 : 0.05, 12, px(12))
    plainBox(boxes, "privacy-commitment", boxText, dark ? at(c.success, 0.1) : "", 15, px(12))
    plainBox(boxes, "contact-info", boxText, dark ? at(contactGrey, 0.1) : "", 15, px(12))
    plainBox(boxes, "rights-box", boxText, dark ? at(c.brand, 0.1) : "", 15, px(12))
    cellFrame(boxes, gridColour(dark, surface, c), dark ? at(c.white, 0.85) : at(c.ink, 0.87))
    return boxes
}
function fallbackBoxes(dark, px, surface, theme) {
    const c = coloursOf(theme)
    const boxes = { frames: {}, rules: "" }
    barBox(boxes, "important", dark ? at(c.white, 0.9) : at(c.ink, 0.87), surface, c.caution, dark ? 0.1 : 0.05, 12, px(12))
    return boxes
}

function service(dark, px, surface, theme) {
    const c = coloursOf(theme)
    const body = dark ? at(c.white, 0.9) : at(c.textPrimary, 1)
    const text = dark ? at(c.white, 0.85) : at(c.textPrimary, 1)
    const strong = dark ? at(c.white, 1) : at(c.ink, 0.87)
    const boxText = dark ? at(c.white, 0.9) : at(c.ink, 0.87)
    const cellText = dark ? at(c.white, 0.85) : at(c.ink, 0.87)
    return rule("body", ["font-size: " + px(12) + "px", "color: " + body, "line-height: 150%", "margin: 0px", "padding: 0px"])
        + rule("p.h1", ["font-size: " + px(18) + "px", "font-weight: 700", "color: " + (dark ? at(darkHeading, 0.9) : at(c.brand, 1))].concat(marginsOf(serviceMargins, "h1")))
        + rule("p.h2", ["font-size: " + px(16) + "px", "font-weight: 700", "color: " + (dark ? at(darkHeading, 0.8) : at(c.accent, 1))].concat(marginsOf(serviceMargins, "h2")))
        + rule("p.h3", ["font-size: " + px(14) + "px", "font-weight: 600", "color: " + (dark ? at(darkHeading, 0.7) : at(c.accent, 1))].concat(marginsOf(serviceMargins, "h3")))
        + rule("p", ["font-size: " + px(12) + "px", "color: " + text, "line-height: 150%"].concat(marginsOf(serviceMargins, "p")))
        + rule("strong", ["font-weight: 700", "color: " + strong])
        + lists(text, px, "140%")
        + rule("a", ["color: " + (dark ? at(darkHeading, 1) : at(c.brand, 1)), "text-decoration: underline"])
        // Preformatted text in a fixed-width font, so that its columns line up as written.
        + rule("div.pre", ["font-family: Consolas, 'Courier New', monospace", "font-size: " + px(12) + "px", "color: " + text])
        + serviceBoxes(dark, px, surface, theme).rules
        + rule("table.doc-table", ["border-style: solid", "border-color: " + gridColour(dark, surface, c),
                                   "margin-top: 8px", "margin-bottom: 12px"])
        + rule(".data-table", ["color: " + cellText])
        // A header cell's fill would show only behind its lines, so it has none.
        + rule("th", ["font-weight: 700", "color: " + boxText])
        + rule("td", ["color: " + cellText])
        + rule("td.cell", [framedLine])
        + rule("th.cell", [framedLine])
}

function fallback(dark, px, surface, theme) {
    const c = coloursOf(theme)
    const text = dark ? at(c.white, 0.85) : at(c.textPrimary, 1)
    return rule("body", ["font-size: " + px(12) + "px", "color: " + (dark ? at(c.white, 0.9) : at(c.textPrimary, 1)), "line-height: 150%", "margin: 0px", "padding: 0px"])
        + rule("p.h1", ["font-size: " + px(16) + "px", "font-weight: 700", "color: " + (dark ? at(darkHeading, 0.9) : at(c.brand, 1))].concat(marginsOf(fallbackMargins, "h1")))
        + rule("p.h2", ["font-size: " + px(14) + "px", "font-weight: 700", "color: " + (dark ? at(darkHeading, 0.8) : at(c.accent, 1))].concat(marginsOf(fallbackMargins, "h2")))
        + rule("p", ["font-size: " + px(12) + "px", "color: " + text, "line-height: 140%"].concat(marginsOf(fallbackMargins, "p")))
        + lists(text, px, "")
        + rule("strong", ["font-weight: 700", "color: " + (dark ? at(c.white, 1) : at(c.ink, 0.87))])
        + fallbackBoxes(dark, px, surface, theme).rules
}

// A style sheet's rules, each with what a body must hold for it to apply: its class, or its
// element's tag (none for the body's own).
function rulesOf(styleSheet) {
    return styleSheet.split("\n").filter(function(text) { return text !== "" }).map(function(text) {
        const selector = text.slice(0, text.indexOf(" "))
        const dot = selector.lastIndexOf(".")
        return { text: text, needs: dot >= 0 ? selector.slice(dot + 1) : selector === "body" ? "" : "<" + selector }
    })
}

// A page for the renderer: the rules of the style sheet that may apply to the body (the renderer
// reads every rule again for each row, the largest part of a short row's cost), then the body,
// already in the renderer's forms.
function page(rules, body) {
    let sheet = ""
    for (let i = 0; i < rules.length; ++i)
        if (body.indexOf(rules[i].needs) >= 0)
            sheet += rules[i].text + "\n"
    return "<html><head><style>" + sheet + "</style></head><body>" + body + "</body></html>"
}

function escape(text) {
    return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
}

function privacyFallback(email) {
    return "<h1>HalvoVPN Privacy Policy</h1>"
        + "<div class=\"important\"><strong>Important Notice:</strong> This is fallback content. Please ensure you have an internet connection to view the complete privacy policy.</div>"
        + "<h2>1. Information We Collect</h2>"
        + "<ul><li><strong>Account Information:</strong> Email address, username, and encrypted passwords</li>"
        + "<li><strong>Payment Information:</strong> Processed securely by third-party payment providers</li>"
        + "<li><strong>Connection Logs:</strong> Limited to server load balancing (automatically deleted within 24 hours)</li>"
        + "<li><strong>Device Information:</strong> App version, device type for compatibility and support</li></ul>"
        + "<h2>2. Contact Us</h2>"
        + "<p>For privacy-related questions, contact us at: <strong>" + escape(email) + "</strong></p>"
}

function termsFallback(email) {
    return "<h1>HalvoVPN Terms of Service</h1>"
        + "<div class=\"important\"><strong>Important Notice:</strong> This is fallback content. Please ensure you have an internet connection to view the complete terms.</div>"
        + "<h2>1. Acceptance of Terms</h2>"
        + "<p>By downloading, installing, or using HalvoVPN mobile application and services, you agree to be legally bound by these Terms of Service. If you do not agree to these terms, please do not use our services.</p>"
        + "<h2>2. Description of Service</h2>"
        + "<p>HalvoVPN provides Virtual Private Network (VPN) services through our mobile application, allowing secure and private internet access through our global network of servers. Our services include both free and premium subscription tiers.</p>"
        + "<h2>3. Account Registration</h2>"
        + "<ul><li>You must provide accurate and complete information during registration</li>"
        + "<li>You are responsible for maintaining the security of your account credentials</li>"
        + "<li>You must notify us immediately of any unauthorized use of your account</li>"
        + "<li>One account per person; sharing accounts is prohibited</li></ul>"
        + "<h2>4. Contact &amp; Support</h2>"
        + "<p>For questions about these terms or technical support, please contact us at: <strong>" + escape(email) + "</strong></p>"
}
