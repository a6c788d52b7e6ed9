#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The forgot-password dialog's hold on its PasswordResetController: creating the scope builds
// and registers a fresh controller, destroying it (the dialog went, however it went) removes
// the registration, which runs the controller's close hook. QML never owns the controller.
class PasswordResetScope : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PasswordResetScope(QObject *parent = nullptr);
    ~PasswordResetScope() override;

private:
    // False when another scope's controller was registered already: that one stays its owner's.
    bool _owns = false;
};
