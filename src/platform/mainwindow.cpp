#include "mainwindow.h"

#include <QGuiApplication>
#include <QQmlError>
#include <QQuickView>
#include <QScreen>

QuickMainWindow::QuickMainWindow() : _view(std::make_unique<QQuickView>()) {
    _view->setResizeMode(QQuickView::SizeRootObjectToView);
}

QuickMainWindow::~QuickMainWindow() = default;

void QuickMainWindow::setTitle(const QString &title) { _view->setTitle(title); }
void QuickMainWindow::resize(QSize size) { _view->resize(size); }
void QuickMainWindow::setMinimumSize(QSize size) { _view->setMinimumSize(size); }
void QuickMainWindow::setMaximumSize(QSize size) { _view->setMaximumSize(size); }

void QuickMainWindow::centre() {
    QScreen *screen = _view->screen() ? _view->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = _view->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    _view->setFramePosition(frame.topLeft());
}

void QuickMainWindow::setTransparentBackground() { _view->setColor(Qt::transparent); }

void QuickMainWindow::show() {
    // Out of full-screen, maximised or minimised state first, as a fresh window is shown.
    _view->setWindowStates(Qt::WindowNoState);
    _view->show();
}

void QuickMainWindow::focus() {
    _view->raise();
    _view->requestActivate();
}

QQmlEngine *QuickMainWindow::engine() { return _view->engine(); }

QStringList QuickMainWindow::runRootView(const QUrl &source) {
    _view->setSource(source);
    QStringList errors;
    for (const QQmlError &error : _view->errors())
        errors << error.toString();
    if (errors.isEmpty() && _view->status() != QQuickView::Ready)
        errors << QStringLiteral("%1: not ready").arg(source.toString());
    return errors;
}
