/*
 * Serves the blocks of a legal document to QML, one row per block, each role reading one field of
 * that block. setBlocks swaps the whole list inside a model reset; "before" reads the previous
 * row's trailing kind, so it depends on row order.
 */
#include "legalblockmodel.h"

LegalBlockModel::LegalBlockModel(QList<LegalRendering::Block> blocks, QObject *parent)
    : QAbstractListModel(parent), _blocks(std::move(blocks)) {}

void LegalBlockModel::setBlocks(const QList<LegalRendering::Block> &blocks) {
    // An equal list emits no reset, so views do not rebuild their rows.
    if (blocks == _blocks)
        return;
    beginResetModel();
    _blocks = blocks;
    endResetModel();
}

// Any out-of-range row (-1, or size) gives an empty string.
QString LegalBlockModel::htmlAt(int row) const { return row >= 0 && row < _blocks.size() ? _blocks[row].html : QString(); }

// A flat list: only the invalid root has rows.
int LegalBlockModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_blocks.size()); }

QVariant LegalBlockModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _blocks.size())
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Html: return _blocks[row].html;
    case Leading: return _blocks[row].leading;
    // Row 0 has no block before it; row 3 gets row 2's trailing.
    case Before: return row > 0 ? _blocks[row - 1].trailing : QString();
    case Box: return _blocks[row].box;
    case BoxStarts: return _blocks[row].boxStarts;
    case BoxEnds: return _blocks[row].boxEnds;
    case Table: return _blocks[row].table;
    default: return QVariant();
    }
}

QHash<int, QByteArray> LegalBlockModel::roleNames() const {
    return {{Html, "html"}, {Leading, "leading"}, {Before, "before"}, {Box, "box"}, {BoxStarts, "boxStarts"}, {BoxEnds, "boxEnds"}, {Table, "table"}};
}
