#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The plans screen's own MembershipController: a new one is registered when the screen is
// built (its start loads the plans) and removed, closed, when the screen goes.
class MembershipScope : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MembershipScope(QObject *parent = nullptr);
    ~MembershipScope() override;
};
