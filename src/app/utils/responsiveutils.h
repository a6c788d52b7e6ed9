#pragma once

#include <QMarginsF>
#include <QSizeF>
#include <optional>

// Sizing relative to the window: the window's size class (mobile below 600 pixels of width,
// tablet below 1024, desktop from there) and percentages of the width (wp) and height (hp)
// as logical pixels, font sizes (sp) scaled by the window and the system's text scale, and
// the fixed sizes and dialog measures the screens share. init() sets the state; every
// other member reads the state set last.
//
// Wide windows (tablet and desktop) lay their screens out in a centred column of 640 pixels:
// every size is then that of a phone window as wide as the column and as tall as the
// window, so a screen keeps its proportions and its text grows with the window instead of
// shrinking. The class flags still come from the window's own width (they pick the column,
// the number of grid columns, a class's own layout choices).
//
// Font sizes have floors: a size given below 12 (captions, badges, hints) is never drawn
// under 10 px, a size of 12 or more (body and dialog text, labels, buttons) never under
// 12 px; readableSp() gives the higher floor to a small size that a user must still read to
// act (consent lines, field errors). The system's text scale multiplies after the floor.
class ResponsiveUtils {
public:
    ResponsiveUtils() = delete;

    // Named values for dynamicPadding; a side without a value is 0.
    struct Padding {
        std::optional<double> all, horizontal, vertical, top, bottom;
    };

    // The smallest text drawn, and the smallest text a user reads to act on (logical pixels,
    // before the system's text scale).
    static constexpr double kCaptionFloor = 10;
    static constexpr double kReadingFloor = 12;

    static void init(QSizeF windowSize, double textScale = 1.0);

    static double screenWidth() { return s_width; }
    static double screenHeight() { return s_height; }
    static double blockSizeHorizontal() { return s_width / 100.0; }
    static double blockSizeVertical() { return s_height / 100.0; }
    static double textScaleValue() { return s_textScale; }
    static bool isMobile() { return s_width < 600; }
    static bool isTablet() { return s_width >= 600 && s_width < 1024; }
    static bool isDesktop() { return s_width >= 1024; }

    static double wp(double x);
    static double hp(double x);
    static double sp(double x);
    static double readableSp(double x);
    static QMarginsF dynamicPadding(const Padding &padding);

    static double smallIcon() { return wp(4); }
    static double mediumIcon() { return wp(6); }
    static double largeIcon() { return wp(8); }
    static double borderRadius() { return wp(5); }
    static double smallGap() { return wp(2); }
    static double getAdaptiveSpacing(double x);

    static double getModalWidth();
    static double getModalMaxHeight();
    static double getModalLogoSize();
    static double getModalLineHeight();
    static double getModalFontSize(double x);
    static double getModalTitleFontSize() { return getModalFontSize(18); }
    static double getModalButtonFontSize() { return getModalFontSize(13); }
    static double getModalLegalFontSize() { return getModalFontSize(11); }
    static QMarginsF getModalContentPadding();
    static QMarginsF getModalMessagePadding();
    static QMarginsF getModalLegalPadding();
    static QMarginsF getModalButtonPadding();
    static QMarginsF getModalButtonVerticalPadding();
    static double getModalButtonSpacing();

    // Wide windows: screens, their cards and the notices keep to the centred column;
    // controls sized from the window stay within a usable height; dialogs never shrink below
    // their size at the 700 x 900 reference window (as far as the window allows).
    static constexpr double kColumnWidth = 640;
    static constexpr double kControlMaxHeight = 56;
    // The width of the column within available pixels.
    static double columnWidth(double available);
    // A screen's side margin: wp(x) inside the column, plus the room beside the column.
    static double sideInset(double x);
    // A button's or field's height from the window: as given in the mobile class, otherwise
    // at most the control limit, which grows with the system's text scale.
    static double controlHeight(double height);
    // A dialog's width as wp(x), and a height as hp(x).
    static double dialogWp(double x);
    static double dialogHp(double x);

private:
    // The width the sizes are taken from: the window's, or in wide windows the column's.
    static double layoutWidth();
    static bool isNarrow() { return layoutWidth() < 360; }
    static bool isShort() { return s_height < 700; }
    // In the tablet and desktop classes: at least the reference value, within the room left.
    static double atLeastReference(double value, double reference, double room);
    // x in the window's font factor, at least floor, then in the system's text scale.
    static double fontSize(double x, double floor);

    static inline double s_width = 450;
    static inline double s_height = 800;
    static inline double s_textScale = 1.0;
};
