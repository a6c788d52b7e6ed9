#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class QQmlEngine;
class QQuickView;

// What the window tells its listeners; a listener connects and is disconnected when either
// side goes.
class MainWindowEvents : public QObject {
    Q_OBJECT
signals:
    // The close button was pressed while the close is held back (the window stays).
    void closeRequested();
    void minimized();
    // Back from the minimised state.
    void restored();
};

// The client's one desktop window. Start-up sets it up before any view exists and later
// runs the root view inside it; tests use the real one offscreen or a fake.
class MainWindow {
public:
    virtual ~MainWindow() = default;

    virtual void setTitle(const QString &title) = 0;
    virtual void resize(QSize size) = 0;
    virtual void setMinimumSize(QSize size) = 0;
    virtual void setMaximumSize(QSize size) = 0;
    virtual void centre() = 0;
    virtual void setTransparentBackground() = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    // Closes the window for good and ends the client.
    virtual void destroy() = 0;

    // While held back, the close button leaves the window open and raises closeRequested.
    void setPreventClose(bool prevent) { _preventClose = prevent; }
    bool isPreventClose() const { return _preventClose; }
    MainWindowEvents &events() { return _events; }

    // The engine the root view runs in; its warnings are what the UI toolkit reports.
    virtual QQmlEngine *engine() = 0;
    // Runs the root view; the errors that kept it from being built, none when it runs.
    virtual QStringList runRootView(const QUrl &source) = 0;

private:
    MainWindowEvents _events;
    bool _preventClose = false;
};

// A QQuickView: a window first, the view's content once runRootView is called.
class QuickMainWindow : public MainWindow {
public:
    QuickMainWindow();
    ~QuickMainWindow() override;

    void setTitle(const QString &title) override;
    void resize(QSize size) override;
    void setMinimumSize(QSize size) override;
    void setMaximumSize(QSize size) override;
    void centre() override;
    void setTransparentBackground() override;
    void show() override;
    void focus() override;
    void hide() override;
    bool isVisible() const override;
    void destroy() override;
    QQmlEngine *engine() override;
    QStringList runRootView(const QUrl &source) override;

    QQuickView *view() const { return _view.get(); }

private:
    class EventFilter;
    std::unique_ptr<QQuickView> _view;
    std::unique_ptr<EventFilter> _filter;
};
