#pragma once

#include "app/account/legalblockmodel.h"
#include "app/account/legalrendering.h"

#include <QObject>
#include <QQmlEngine>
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
    // A new model, the caller's to keep.
    Q_INVOKABLE LegalBlockModel *rows(const QString &safeHtml) const {
        auto *model = new LegalBlockModel(LegalRendering::blocksOf(safeHtml));
        QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
        return model;
    }
};
