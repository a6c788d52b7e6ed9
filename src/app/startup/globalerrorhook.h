#pragma once

class QQmlEngine;

// Logs the errors the UI toolkit reports while it builds, lays out or paints views, as two
// "[MAIN]" lines (the error, then where it happened), in place of the toolkit's own output.
class GlobalErrorHook {
public:
    GlobalErrorHook() = delete;
    static void install(QQmlEngine *engine);
};
