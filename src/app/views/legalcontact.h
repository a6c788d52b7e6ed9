#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the built-in legal pages name as the contact: the configured support address, or its
// default while no configuration is loaded.
class LegalContact : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)

public:
    explicit LegalContact(QObject *parent = nullptr) : QObject(parent) {}
    static QString supportEmail();
};
