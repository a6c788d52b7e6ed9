#pragma once

#include "quickserver.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QVariantMap>
#include <functional>

// A list of servers for a QML view. A new list is applied as the smallest change it can
// find (rows kept where the ids match), so the view keeps its delegates instead of being
// reset on every update.
class ServerListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ServerRole = Qt::UserRole + 1, IdRole, CountryRole, CountryCodeRole, DisplayNameRole, IsPrivateRole };
    Q_ENUM(Role)

    // The tile label of a server; the country when none is given.
    using DisplayName = std::function<QString(const QuickServer &)>;

    explicit ServerListModel(QObject *parent = nullptr);

    void setDisplayName(DisplayName displayName) { _displayName = std::move(displayName); }
    void setServers(const QList<QuickServer> &servers);
    const QList<QuickServer> &servers() const { return _servers; }
    int count() const { return int(_servers.size()); }
    // A row as a record of the role names; empty outside the list.
    Q_INVOKABLE QVariantMap at(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<QuickServer> _servers;
    DisplayName _displayName;
};
