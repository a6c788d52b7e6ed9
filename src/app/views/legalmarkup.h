#pragma once

#include "app/account/legalrendering.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The legal dialogs' built-in pages in the forms the renderer draws (LegalRendering); the
// service's texts arrive in them already.
class LegalMarkup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit LegalMarkup(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE QString rendererForm(const QString &safeHtml) const { return LegalRendering::rendererForm(safeHtml); }
};
