#pragma once

#include "platform/mainwindow.h"

// A real (offscreen) window whose show, hide and destroy are only recorded, so a test can
// end "the client" without ending the test.
class FakeMainWindow : public QuickMainWindow {
public:
    bool visible = true;
    bool destroyed = false;
    int shows = 0;
    int focuses = 0;

    void show() override {
        visible = true;
        ++shows;
    }
    void hide() override { visible = false; }
    void focus() override { ++focuses; }
    bool isVisible() const override { return visible; }
    void destroy() override { destroyed = true; }
};
