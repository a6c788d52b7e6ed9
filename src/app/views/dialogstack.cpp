/*
 * Holds the open dialogs as a list model in opening order, the last row on top. open() appends
 * with an id from a counter that only grows, and close() finds a row by id wherever it sits, so
 * ids outlive row shifts. Each change is wrapped in the model's insert or remove notifications.
 */
#include "dialogstack.h"

#include <algorithm>

// A flat list: any valid parent has no children.
int DialogStack::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_entries.size()); }

QVariant DialogStack::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(_entries.size()))
        return {};
    const Entry &entry = _entries[size_t(index.row())];
    switch (role) {
    case IdRole:
        return entry.id;
    case SourceRole:
        return entry.source;
    case PropertiesRole:
        return entry.properties;
    case ClosesOnOutsideClickRole:
        return entry.options.closesOnOutsideClick;
    case RefusesBackRole:
        return entry.options.refusesBack;
    default:
        return {};
    }
}

QHash<int, QByteArray> DialogStack::roleNames() const {
    return {{IdRole, "dialogId"},
            {SourceRole, "source"},
            {PropertiesRole, "properties"},
            {ClosesOnOutsideClickRole, "closesOnOutsideClick"},
            {RefusesBackRole, "refusesBack"}};
}

// Ids start at 1 and are never reused: open 1 and 2, close 1, and the next is 3.
int DialogStack::open(const QUrl &source, const QVariantMap &properties, DialogOptions options) {
    const int row = int(_entries.size());
    beginInsertRows({}, row, row);
    _entries.push_back(Entry{_nextId++, source, properties, options});
    endInsertRows();
    return _entries.back().id;
}

std::optional<DialogStack::Entry> DialogStack::close(int id) {
    auto it = std::find_if(_entries.begin(), _entries.end(), [id](const Entry &entry) { return entry.id == id; });
    if (it == _entries.end())
        return std::nullopt;
    const int row = int(it - _entries.begin());
    beginRemoveRows({}, row, row);
    // Moved out before the erase so the caller gets the removed entry back.
    Entry entry = std::move(*it);
    _entries.erase(it);
    endRemoveRows();
    return entry;
}

std::vector<int> DialogStack::ids() const {
    std::vector<int> list;
    for (const Entry &entry : _entries)
        list.push_back(entry.id);
    return list;
}
