#pragma once

#include <QBrush>
#include <QColor>
#include <QMarginsF>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

class QTextDocument;
class QTextLayout;
class QTextTable;
class QTextTableCell;

// A block of a legal document that is a part of a table going on over several blocks
// (LegalRendering), laid out and drawn here as one picture. Qt's rich text lays every table
// cell out twice, the first time at no width for its widest line, and Qt Quick draws a cell as
// five nodes, so a page of short cells cost several times a page of prose. The block is still
// read by Qt's HTML reader, so that the style sheet sets every format; each cell's paragraphs
// are then laid out once, at their column's width, the grid drawn as the renderer draws it (the
// table's border and its cells', the cell padding). A block of any other shape (a cell holding
// a table or a list) is laid out and drawn by the renderer's own document layout.
class LegalTableBlock : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The block as a page of rich text, its style sheet included, as a Text takes it.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Of text whose format sets no colour, as a Text's by default.
    Q_PROPERTY(QColor color READ color CONSTANT)
    Q_PROPERTY(int textFormat READ textFormat CONSTANT)
    Q_PROPERTY(qreal contentWidth READ contentWidth NOTIFY laidOut)
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY laidOut)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY laidOut)

public:
    explicit LegalTableBlock(QQuickItem *parent = nullptr);
    ~LegalTableBlock() override;

    QString text() const { return _text; }
    void setText(const QString &text);
    QColor color() const { return Qt::black; }
    int textFormat() const { return Qt::RichText; }
    qreal contentWidth() const { return _contentSize.width(); }
    qreal contentHeight() const { return _contentSize.height(); }
    int lineCount() const { return _lineCount; }

    void paint(QPainter *painter) override;

signals:
    void textChanged();
    void laidOut();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    struct Paragraph {
        QTextLayout *layout; // the document's
        QPointF at; // in its cell's content
    };
    struct Cell {
        QRectF box; // inside its border
        QMarginsF padding;
        int alignment = 0; // vertical, in its row
        qreal height = 0;  // of its paragraphs
        QPointF origin;    // of its paragraphs, aligned in its row
        std::vector<Paragraph> paragraphs;
    };

    // The one table the document is, its cells holding paragraphs only; else none.
    QTextTable *drawnTable() const;
    void layOut();
    void layOutTable(qreal width);
    void layOutCell(Cell &cell, const QTextTableCell &tableCell, qreal width);
    void followWidthOf(QQuickWindow *window);

    QString _text;
    QTextDocument *_document = nullptr; // a child: the text as the renderer reads it
    QTextTable *_table = nullptr;       // in it, when laid out here
    std::vector<Cell> _cells;
    std::vector<QRectF> _edges; // of the grid
    QBrush _edgeBrush;
    QSizeF _contentSize;
    int _lineCount = 0;
    QMetaObject::Connection _windowWidth;
};
