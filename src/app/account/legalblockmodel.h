#pragma once

#include "legalrendering.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The blocks of a legal document as the rows of the dialogs' list, which asks only for those
// it builds: "html", "leading" (the kind of paragraph the block starts with), "before" (the
// kind the block before ends with), and "box", "boxStarts" and "boxEnds" (the box the block
// is a part of, if any, and whether it starts or ends there), and "table" (whether it is a part
// of a table drawn as one grid).
class LegalBlockModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by LegalService and LegalMarkup")

public:
    enum Role { Html = Qt::UserRole + 1, Leading, Before, Box, BoxStarts, BoxEnds, Table };

    explicit LegalBlockModel(QList<LegalRendering::Block> blocks = {}, QObject *parent = nullptr);

    void setBlocks(const QList<LegalRendering::Block> &blocks);
    Q_INVOKABLE QString htmlAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<LegalRendering::Block> _blocks;
};
