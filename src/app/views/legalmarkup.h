#pragma once

#include "app/account/legalrendering.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The legal dialogs' built-in pages as the rows they show (LegalRendering); the service's
// texts arrive as rows already.
class LegalMarkup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit LegalMarkup(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE QVariantList rows(const QString &safeHtml) const { return LegalRendering::rows(LegalRendering::blocksOf(safeHtml)); }
};
