#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class MembershipController;

// The plans screen's own MembershipController: a new one is registered when the screen is
// built (its start loads the plans) and removed, closed, when the screen goes, unless another
// screen has registered its own meanwhile.
class MembershipScope : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MembershipScope(QObject *parent = nullptr);
    ~MembershipScope() override;

private:
    QPointer<MembershipController> _controller;
};
