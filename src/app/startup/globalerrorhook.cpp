/*
 * Sends the UI toolkit's errors to the log as two lines each, the error and then its location.
 * Engine warnings are taken from the QQmlEngine::warnings signal with standard-error output
 * switched off. Quick, scene-graph and QML category messages come through a process-wide message
 * handler, which passes everything else on to the handler it replaced.
 */
#include "globalerrorhook.h"

#include "app/core/logger.h"

#include <QQmlEngine>
#include <QQmlError>

namespace {

// The handler that was active before ours; messages this hook does not report are forwarded to it.
QtMessageHandler g_previous = nullptr;

void report(const QString &error, const QString &trace) {
    logLine(QStringLiteral("❌ [MAIN] %1").arg(error));
    logLine(QStringLiteral("🚨 [MAIN] Stack Trace: %1").arg(trace));
}

// Scene-graph and Qt Quick warnings that do not pass through the engine.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    // A null category becomes empty, matches no prefix, and the message is forwarded unchanged.
    const QLatin1String category(context.category ? context.category : "");
    const bool fromViews = category.startsWith(QLatin1String("qt.quick")) ||
                           category.startsWith(QLatin1String("qt.scenegraph")) ||
                           category.startsWith(QLatin1String("qt.qml"));
    if (fromViews && type != QtDebugMsg && type != QtInfoMsg) {
        report(message, context.file ? QStringLiteral("%1:%2").arg(QString::fromUtf8(context.file)).arg(context.line)
                                     : QString::fromLatin1(category));
        return;
    }
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

void GlobalErrorHook::install(QQmlEngine *engine) {
    if (engine) {
        engine->setOutputWarningsToStandardError(false);
        QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError> &errors) {
            for (const QQmlError &error : errors)
                report(error.description(),
                       QStringLiteral("%1:%2:%3").arg(error.url().toString()).arg(error.line()).arg(error.column()));
        });
    }
    // The flag keeps a second call from installing the handler again, which would make g_previous
    // point at messageHandler itself.
    static bool handlerInstalled = false;
    if (!handlerInstalled) {
        g_previous = qInstallMessageHandler(messageHandler);
        handlerInstalled = true;
    }
}
