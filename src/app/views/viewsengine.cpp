#include "viewsengine.h"

#include "app/core/logger.h"
#include "platform/platform.h"
#include "platform/textscalesource.h"
#include "responsivestate.h"
#include "systemtheme.h"
#include "views.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlEngine>
#include <QQuickStyle>

// Generated with the module. The static library's linker keeps the module's registration
// only where something refers to it.
void qml_register_types_HalvoVPN();

namespace {
void loadFonts() {
    QDirIterator it(QStringLiteral(":/HalvoVPN/third_party"), {QStringLiteral("*.ttf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFontDatabase::addApplicationFont(path) < 0)
            logLine(QStringLiteral("⚠️ [VIEWS] Font could not be loaded: %1").arg(path));
    }
    QFont font(QStringLiteral("Lato"));
    font.setStyleStrategy(QFont::PreferAntialias);
    QGuiApplication::setFont(font);
}
} // namespace

void ViewsEngine::prepare(QQmlEngine *engine) {
    static bool once = false;
    if (!once) {
        once = true;
        volatile auto registration = &qml_register_types_HalvoVPN;
        Q_UNUSED(registration);
        loadFonts();
        // The client speaks US English only.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Every screen draws its own look; the plain style keeps the controls out of its way.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        // The state behind the style singletons (Responsive, AppTheme) lives in a module of
        // its own: a singleton file importing its own module would depend on itself.
        qmlRegisterSingletonType<ResponsiveState>("HalvoVPN.Core", 1, 0, "ResponsiveState",
                                                  [](QQmlEngine *, QJSEngine *) { return ResponsiveState::instance(); });
        ResponsiveState::instance()->followTextScale(Platform::textScale());
        qmlRegisterSingletonType<SystemTheme>("HalvoVPN.Core", 1, 0, "SystemTheme",
                                              [](QQmlEngine *, QJSEngine *) { return SystemTheme::instance(); });
    }
    if (engine)
        engine->addImportPath(QStringLiteral("qrc:/"));
    AppViews::setCurrent(Views::instance());
}
