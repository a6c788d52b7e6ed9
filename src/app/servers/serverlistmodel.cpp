/*
 * Holds the servers a QML view shows and applies each new list as a minimal edit. setServers keeps
 * the matching rows at both ends, removes and inserts only the middle, then rewrites any kept row
 * whose details differ. data and at expose each server through the same role names.
 */
#include "serverlistmodel.h"

ServerListModel::ServerListModel(QObject *parent) : QAbstractListModel(parent) {}

void ServerListModel::setServers(const QList<QuickServer> &servers) {
    const qsizetype before = _servers.size();
    // Rows kept at both ends are those whose ids line up; only the middle is replaced.
    qsizetype head = 0;
    // Example: old [a,b,c,d] and new [a,x,d] give head 1 and tail 1, so 2 rows (b,c) are removed
    // and 1 (x) is inserted at row 1.
    while (head < before && head < servers.size() && _servers[head].id() == servers[head].id())
        ++head;
    qsizetype tail = 0;
    // The bounds keep tail from overlapping head. With old [a,a] and new [a], head is 1 and tail
    // stays 0, so exactly one row is removed.
    while (tail < before - head && tail < servers.size() - head &&
           _servers[before - 1 - tail].id() == servers[servers.size() - 1 - tail].id())
        ++tail;

    const qsizetype removed = before - head - tail;
    const qsizetype inserted = servers.size() - head - tail;
    if (removed > 0) {
        // Removal runs before insertion so both ranges start at head.
        beginRemoveRows(QModelIndex(), int(head), int(head + removed - 1));
        _servers.remove(head, removed);
        endRemoveRows();
    }
    if (inserted > 0) {
        beginInsertRows(QModelIndex(), int(head), int(head + inserted - 1));
        for (qsizetype i = 0; i < inserted; ++i)
            _servers.insert(head + i, servers[head + i]);
        endInsertRows();
    }
    // Kept rows may still carry new details (a name, a flag, a private mark).
    for (qsizetype row = 0; row < _servers.size(); ++row) {
        const QuickServer &fresh = servers[row];
        if (_servers[row] == fresh && _servers[row].name() == fresh.name() && _servers[row].country() == fresh.country())
            continue;
        _servers[row] = fresh;
        emit dataChanged(index(int(row)), index(int(row)));
    }
    // A label is numbered among the servers of its country, so any change may renumber it.
    if ((removed > 0 || inserted > 0) && !_servers.isEmpty())
        emit dataChanged(index(0), index(int(_servers.size() - 1)), {DisplayNameRole});
    // Only a change in length emits countChanged; swapping servers within the same length does
    // not.
    if (before != _servers.size())
        emit countChanged();
}

int ServerListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_servers.size()); }

QVariant ServerListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _servers.size())
        return {};
    const QuickServer &server = _servers[index.row()];
    switch (role) {
    case ServerRole:
        return QVariant::fromValue(server);
    case IdRole:
        return server.id();
    case CountryRole:
        return server.country();
    case CountryCodeRole:
        return server.countryCode();
    case DisplayNameRole:
        return _displayName ? _displayName(server) : server.country();
    case IsPrivateRole:
        return server.isPrivate();
    default:
        return {};
    }
}

QHash<int, QByteArray> ServerListModel::roleNames() const {
    return {{ServerRole, "server"},           {IdRole, "serverId"},
            {CountryRole, "country"},         {CountryCodeRole, "countryCode"},
            {DisplayNameRole, "displayName"}, {IsPrivateRole, "isPrivate"}};
}

// The record is built from roleNames, so every role data answers appears in it under its QML name.
QVariantMap ServerListModel::at(int row) const {
    QVariantMap record;
    if (row < 0 || row >= _servers.size())
        return record;
    const QHash<int, QByteArray> roles = roleNames();
    for (auto role = roles.cbegin(); role != roles.cend(); ++role)
        record.insert(QString::fromLatin1(role.value()), data(index(row), role.key()));
    return record;
}
