#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class PasswordResetController;

// The forgot-password dialog's hold on its PasswordResetController: creating the scope builds
// and registers a fresh controller (ending the registration of a dialog that is still on its
// way out), destroying it (the dialog went, however it went) removes the registration, which
// runs the controller's close hook. QML never owns the controller.
// A request still running when the dialog goes finishes inside the discarded controller, with
// its outcome notice.
class PasswordResetScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The dialog's id, which the controller closes after a successful reset.
    Q_PROPERTY(int dialogId READ dialogId WRITE setDialogId NOTIFY dialogIdChanged)

public:
    explicit PasswordResetScope(QObject *parent = nullptr);
    ~PasswordResetScope() override;

    int dialogId() const { return _dialogId; }
    void setDialogId(int id);

signals:
    void dialogIdChanged();

private:
    QPointer<PasswordResetController> _controller;
    int _dialogId = 0;
};
