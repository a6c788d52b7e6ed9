#pragma once

class QQmlEngine;

// Makes an engine ready for the client's views: the "HalvoVPN" module with its types, the
// bundled fonts, the controls style, and the views layer installed behind AppViews.
class ViewsEngine {
public:
    ViewsEngine() = delete;
    static void prepare(QQmlEngine *engine);
};
