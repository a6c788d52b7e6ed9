#pragma once

#include <QObject>

// Base of every long-lived object kept in the ServiceLocator.
// onInit runs right after registration, onClose when the object is removed.
class Registrable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Registrable() override = default;

    virtual void onInit() {}
    virtual void onClose() {}
};
