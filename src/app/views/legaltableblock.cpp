#include "legaltableblock.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QQuickWindow>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <algorithm>
#include <cmath>

namespace {

// A paragraph's alignment as the renderer draws it: left and right are its start and end,
// the other way round right to left, unless the alignment says it is absolute.
Qt::Alignment visualAlignment(Qt::Alignment alignment, Qt::LayoutDirection direction) {
    if (!(alignment & Qt::AlignHorizontal_Mask))
        alignment |= Qt::AlignLeft;
    if (direction == Qt::RightToLeft && !(alignment & Qt::AlignAbsolute) && (alignment & (Qt::AlignLeft | Qt::AlignRight)))
        alignment ^= Qt::AlignLeft | Qt::AlignRight;
    return alignment | Qt::AlignAbsolute;
}

} // namespace

LegalTableBlock::LegalTableBlock(QQuickItem *parent) : QQuickPaintedItem(parent) {
    // The picture is drawn at its size: at a place between pixels it is shown from the nearest
    // ones, sharp as text is, rather than blurred between them.
    setSmooth(false);
    followWidthOf(window());
}

LegalTableBlock::~LegalTableBlock() = default;

void LegalTableBlock::setText(const QString &text) {
    if (text == _text)
        return;
    _text = text;
    // A new document for each text: one the renderer's layout once laid out (a block of another
    // shape) would lay its paragraphs out again over those laid out here.
    delete _document;
    _document = new QTextDocument(this);
    // As a wrapping Text keeps its rich text: no margin around it, lines broken between words
    // (inside one only where it is wider than the line), at the font's own advances.
    _document->setDocumentMargin(0);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    _document->setDefaultTextOption(option);
    _document->setHtml(text);
    _table = drawnTable();
    layOut();
    emit textChanged();
}

void LegalTableBlock::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        layOut();
}

QTextTable *LegalTableBlock::drawnTable() const {
    QTextTable *table = nullptr;
    // The reader puts an empty paragraph before and after a table, which the renderer does not
    // lay out.
    for (auto it = _document->rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *frame = it.currentFrame()) {
            if (table || !(table = qobject_cast<QTextTable *>(frame)))
                return nullptr;
        } else if (!it.currentBlock().text().isEmpty()) {
            return nullptr;
        }
    }
    if (!table)
        return nullptr;
    for (int row = 0; row < table->rows(); ++row)
        for (int column = 0; column < table->columns(); ++column)
            for (auto it = table->cellAt(row, column).begin(); !it.atEnd(); ++it)
                if (it.currentFrame() || it.currentBlock().textList())
                    return nullptr;
    return table;
}

void LegalTableBlock::layOut() {
    _cells.clear();
    _edges.clear();
    _lineCount = 0;
    // A block gets its width once it is made: at none it shows nothing, and every character
    // would be a line.
    if (!_document || width() <= 0) {
        _contentSize = QSizeF(0, 0);
    } else if (_table) {
        layOutTable(width());
    } else {
        _document->setTextWidth(width());
        _contentSize = _document->size();
        for (QTextBlock block = _document->begin(); block.isValid(); block = block.next())
            _lineCount += block.layout()->lineCount();
    }
    setImplicitHeight(_contentSize.height());
    update();
    polish();
    emit laidOut();
}

// The picture starts at a whole pixel across, where it stays as the rows scroll: shown from the
// nearest of its pixels, at half a pixel it would take either, column by column.
void LegalTableBlock::updatePolish() {
    const qreal sceneX = mapToScene(QPointF()).x();
    setX(x() + std::round(sceneX) - sceneX);
}

// A dialog stands centred in its window: a window of another width moves it across.
void LegalTableBlock::followWidthOf(QQuickWindow *window) {
    disconnect(_windowWidth);
    if (window)
        _windowWidth = connect(window, &QWindow::widthChanged, this, &QQuickItem::polish);
}

void LegalTableBlock::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange)
        followWidthOf(value.window);
}

namespace {
// A cell's padding on one side: its own, else the table's.
qreal paddingOf(const QTextTableCellFormat &cell, QTextFormat::Property side, qreal tablePadding) {
    return cell.hasProperty(side) ? cell.doubleProperty(side) : tablePadding;
}

// The lines of width w along the inside of a rectangle.
void addFrame(std::vector<QRectF> &edges, const QRectF &outer, qreal w) {
    if (w <= 0)
        return;
    edges.emplace_back(outer.left(), outer.top(), outer.width(), w);
    edges.emplace_back(outer.left(), outer.bottom() - w, outer.width(), w);
    edges.emplace_back(outer.left(), outer.top() + w, w, outer.height() - 2 * w);
    edges.emplace_back(outer.right() - w, outer.top() + w, w, outer.height() - 2 * w);
}
} // namespace

// The grid as the renderer draws a table with a border: the table's border around it, and a line
// of one pixel around every cell, the cell's padding within; its columns as wide as their share
// of the table says (an equal share of the rest without one), at whole pixels.
void LegalTableBlock::layOutTable(qreal width) {
    const QTextTable &table = *_table;
    const QTextTableFormat format = table.format();
    const qreal border = format.border();
    const qreal cellBorder = border > 0 ? 1 : 0;
    const qreal spacing = std::max<qreal>(0, format.cellSpacing());
    const int columns = table.columns();
    const qreal left = format.leftMargin();
    const qreal outerWidth = std::max<qreal>(0, width - left - format.rightMargin());
    // The width the columns share: the table's, less its border and every cell's own.
    const qreal room = std::max<qreal>(0, outerWidth - 2 * border - 2 * columns * cellBorder - (columns + 1) * spacing);
    const QList<QTextLength> shares = format.columnWidthConstraints();
    const auto isShare = [&](int column) { return column < shares.size() && shares[column].type() == QTextLength::PercentageLength; };
    qreal shared = 0;
    int unshared = 0;
    for (int column = 0; column < columns; ++column) {
        if (isShare(column))
            shared += shares[column].rawValue();
        else
            ++unshared;
    }
    // Whole pixels, the error of each rounding carried into the next column, from the left
    // edge of each cell's border.
    std::vector<qreal> columnLeft(size_t(columns) + 1, left + border + spacing);
    qreal error = 0;
    for (int column = 0; column < columns; ++column) {
        const qreal share = isShare(column) ? shares[column].rawValue() : std::max<qreal>(0, 100 - shared) / unshared;
        const qreal exact = room * share / 100;
        const qreal whole = std::round(exact - error);
        error = whole - exact;
        columnLeft[size_t(column) + 1] = columnLeft[size_t(column)] + whole + 2 * cellBorder + spacing;
    }
    const qreal top = format.topMargin();
    qreal y = top + border + spacing;
    for (int row = 0; row < table.rows(); ++row) {
        const size_t first = _cells.size();
        qreal rowHeight = 0;
        for (int column = 0; column < columns; ++column) {
            const QTextTableCell tableCell = table.cellAt(row, column);
            if (tableCell.row() != row || tableCell.column() != column)
                continue;
            const QTextTableCellFormat cellFormat = tableCell.format().toTableCellFormat();
            const qreal x = columnLeft[size_t(column)];
            const qreal right = columnLeft[size_t(std::min(columns, column + tableCell.columnSpan()))] - spacing;
            Cell cell;
            cell.padding = QMarginsF(paddingOf(cellFormat, QTextFormat::TableCellLeftPadding, format.cellPadding()),
                                     paddingOf(cellFormat, QTextFormat::TableCellTopPadding, format.cellPadding()),
                                     paddingOf(cellFormat, QTextFormat::TableCellRightPadding, format.cellPadding()),
                                     paddingOf(cellFormat, QTextFormat::TableCellBottomPadding, format.cellPadding()));
            cell.box = QRectF(x + cellBorder, y + cellBorder, right - x - 2 * cellBorder, 0);
            cell.alignment = cellFormat.verticalAlignment();
            layOutCell(cell, tableCell, cell.box.width() - cell.padding.left() - cell.padding.right());
            rowHeight = std::max(rowHeight, 2 * cellBorder + cell.padding.top() + cell.height + cell.padding.bottom());
            _cells.push_back(std::move(cell));
        }
        for (size_t i = first; i < _cells.size(); ++i) {
            Cell &cell = _cells[i];
            cell.box.setHeight(rowHeight - 2 * cellBorder);
            const qreal free = cell.box.height() - cell.padding.top() - cell.padding.bottom() - cell.height;
            const qreal offset = cell.alignment == QTextCharFormat::AlignMiddle ? free / 2
                                 : cell.alignment == QTextCharFormat::AlignBottom ? free : 0;
            cell.origin = QPointF(cell.box.left() + cell.padding.left(), cell.box.top() + cell.padding.top() + offset);
            addFrame(_edges, cell.box.adjusted(-cellBorder, -cellBorder, cellBorder, cellBorder), cellBorder);
        }
        y += rowHeight + spacing;
    }
    const qreal bottom = y + border;
    addFrame(_edges, QRectF(left, top, columnLeft.back() + border - left, bottom - top), border);
    _edgeBrush = format.borderBrush();
    _contentSize = QSizeF(width, bottom + format.bottomMargin());
}

// A cell's paragraphs one below the other, each line at the height its paragraph asks for, their
// margins collapsing between them; the cell's padding stands for those at its top and bottom.
void LegalTableBlock::layOutCell(Cell &cell, const QTextTableCell &tableCell, qreal width) {
    qreal y = 0;
    qreal bottomMargin = 0;
    bool first = true;
    for (auto it = tableCell.begin(); !it.atEnd(); ++it) {
        const QTextBlock block = it.currentBlock();
        const QTextBlockFormat format = block.blockFormat();
        if (!first)
            y += std::max(format.topMargin(), bottomMargin);
        // The paragraph's own layout, which reads its formats from the document: the renderer's
        // layout of the document, which would lay it out, is never made.
        QTextLayout *layout = block.layout();
        QTextOption option = _document->defaultTextOption();
        option.setAlignment(visualAlignment(format.alignment(), block.textDirection()));
        option.setTextDirection(block.textDirection());
        layout->setTextOption(option);
        const qreal indent = format.leftMargin() + format.indent() * _document->indentWidth();
        const qreal room = std::max<qreal>(0, width - indent - format.rightMargin());
        qreal height = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            const qreal firstIndent = layout->lineCount() == 1 ? format.textIndent() : 0;
            line.setLineWidth(std::max<qreal>(0, room - firstIndent));
            // The renderer's lines hold the font's leading.
            line.setLeadingIncluded(true);
            const qreal lineHeight = format.lineHeight(line.height(), 1);
            // A fixed height shorter than the line's own moves the line up by the difference.
            const qreal raise = format.lineHeightType() == QTextBlockFormat::FixedHeight ? line.height() - lineHeight : 0;
            line.setPosition(QPointF(indent + firstIndent, height - raise));
            height += lineHeight;
            ++_lineCount;
        }
        layout->endLayout();
        cell.paragraphs.push_back(Paragraph{layout, QPointF(0, y)});
        y += height;
        bottomMargin = format.bottomMargin();
        first = false;
    }
    cell.height = y;
}

void LegalTableBlock::paint(QPainter *painter) {
    if (!_document)
        return;
    if (!_table) {
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, color());
        _document->documentLayout()->draw(painter, context);
        return;
    }
    for (const QRectF &edge : _edges)
        painter->fillRect(edge, _edgeBrush);
    painter->setPen(color());
    for (const Cell &cell : _cells)
        for (const Paragraph &paragraph : cell.paragraphs)
            paragraph.layout->draw(painter, cell.origin + paragraph.at);
}
