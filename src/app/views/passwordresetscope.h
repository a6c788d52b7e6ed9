#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class PasswordResetController;

// The forgot-password dialog's hold on its PasswordResetController: creating the scope builds
// and registers a fresh controller (ending the registration of a dialog that is still on its
// way out), destroying it (the dialog went, however it went) removes the registration, which
// runs the controller's close hook. QML never owns the controller.
class PasswordResetScope : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PasswordResetScope(QObject *parent = nullptr);
    ~PasswordResetScope() override;

private:
    QPointer<PasswordResetController> _controller;
};
