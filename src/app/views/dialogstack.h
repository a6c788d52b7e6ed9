#pragma once

#include "app/core/appviews.h"

#include <QAbstractListModel>
#include <QUrl>
#include <vector>

// The open dialogs, bottom to top, as the dialog host draws them: each one's view, its
// initial properties and how it behaves towards clicks outside it and the back action.
class DialogStack : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, SourceRole, PropertiesRole, ClosesOnOutsideClickRole, RefusesBackRole };

    struct Entry {
        int id = 0;
        QUrl source;
        QVariantMap properties;
        DialogOptions options;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int open(const QUrl &source, const QVariantMap &properties, DialogOptions options);
    // The entry taken out, if the id was open.
    std::optional<Entry> close(int id);
    const Entry *top() const { return _entries.empty() ? nullptr : &_entries.back(); }
    bool isEmpty() const { return _entries.empty(); }
    std::vector<int> ids() const;

private:
    std::vector<Entry> _entries;
    int _nextId = 1;
};
