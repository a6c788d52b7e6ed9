#pragma once

#include "app/core/registrable.h"

#include <QObject>

// A controller a route binding builds at once, standing in for a screen's own controller
// (the home screen's slider): counts how many were built and closed.
class StandInScreenController : public Registrable {
    Q_OBJECT
public:
    StandInScreenController();
    void onClose() override;
};

// QML singleton RouteStandIns (HalvoVPN.Testing): adds the stand-in to the home binding's
// registrations and reports the counts.
class RouteStandIns : public QObject {
    Q_OBJECT
    Q_PROPERTY(int built READ built NOTIFY countsChanged)
    Q_PROPERTY(int closed READ closed NOTIFY countsChanged)
    Q_PROPERTY(bool registered READ registered NOTIFY countsChanged)

public:
    static RouteStandIns *instance();

    // Once per run; the counts start again from 0.
    Q_INVOKABLE void install();
    int built() const { return _built; }
    int closed() const { return _closed; }
    bool registered() const;

    void countBuilt();
    void countClosed();

signals:
    void countsChanged();

private:
    RouteStandIns() = default;
    bool _installed = false;
    int _built = 0;
    int _closed = 0;
};
