/*
 * Wraps a QQuickView as the client's window. An EventFilter, built in the constructor, watches the
 * view: while the close is held back it swallows close events and emits closeRequested instead,
 * and it turns window state changes into minimized and restored signals. runRootView loads the QML
 * source and returns the view's errors.
 */
#include "mainwindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QQmlError>
#include <QQuickView>
#include <QScreen>

// Holds back the close while asked to and reports the minimise and restore steps.
class QuickMainWindow::EventFilter : public QObject {
public:
    explicit EventFilter(QuickMainWindow &window) : _window(window) {
        _window._view->installEventFilter(this);
        connect(_window._view.get(), &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
            const bool minimized = state == Qt::WindowMinimized;
            // Only a move into or out of the minimised state is reported; going from maximised to
            // normal leaves _minimized false and emits nothing.
            if (minimized == _minimized)
                return;
            _minimized = minimized;
            if (minimized)
                emit _window.events().minimized();
            else
                emit _window.events().restored();
        });
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Close || !_window.isPreventClose())
            return QObject::eventFilter(watched, event);
        // Ignoring the event keeps the window open; returning true stops it reaching the view.
        event->ignore();
        emit _window.events().closeRequested();
        return true;
    }

private:
    QuickMainWindow &_window;
    bool _minimized = false;
};

QuickMainWindow::QuickMainWindow() : _view(std::make_unique<QQuickView>()) {
    _view->setResizeMode(QQuickView::SizeRootObjectToView);
    // Built after _view, since the filter installs itself on it; declared after _view, so it is
    // destroyed first.
    _filter = std::make_unique<EventFilter>(*this);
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

void QuickMainWindow::hide() { _view->hide(); }

bool QuickMainWindow::isVisible() const { return _view->isVisible(); }

void QuickMainWindow::destroy() {
    // The hold is dropped first, or the filter would swallow the close below.
    setPreventClose(false);
    _view->close();
    QCoreApplication::quit();
}

QQmlEngine *QuickMainWindow::engine() { return _view->engine(); }

QStringList QuickMainWindow::runRootView(const QUrl &source) {
    _view->setSource(source);
    QStringList errors;
    for (const QQmlError &error : _view->errors())
        errors << error.toString();
    // No errors but a status other than Ready still counts as failure, so an empty list always
    // means the view is Ready.
    if (errors.isEmpty() && _view->status() != QQuickView::Ready)
        errors << QStringLiteral("%1: not ready").arg(source.toString());
    return errors;
}
