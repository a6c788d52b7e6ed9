#pragma once

#include <QMarginsF>
#include <QSizeF>
#include <optional>

// Sizing relative to the window: the window's size class (mobile below 600 pixels of width,
// tablet below 1024, desktop from there) and percentages of the width (wp) and height (hp)
// as logical pixels, font sizes (sp) scaled by the class and the system's text scale, and
// the fixed sizes and dialog measures the screens share. init() sets the state; every
// other member reads the state set last.
//
// The class factor makes text smaller as a window grows past the mobile class, so font
// sizes have floors: a size given below 12 (captions, badges, hints) is never drawn under
// 10 px, a size of 12 or more (body and dialog text, labels, buttons) never under 12 px;
// readableSp() gives the higher floor to a small size that a user must still read to act
// (consent lines, field errors). The system's text scale multiplies after the floor.
class ResponsiveUtils {
public:
    ResponsiveUtils() = delete;

    // Named values for dynamicPadding; a side without a value is 0.
    struct Padding {
        std::optional<double> all, horizontal, vertical, top, bottom;
    };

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

    static double smallIcon();
    static double mediumIcon();
    static double largeIcon();
    static double borderRadius();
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

    // Wide windows: screens, their cards and the notices keep to a centred column in the
    // tablet and desktop classes instead of running the whole width; controls sized from
    // the window stay within a usable height; dialogs never shrink below their size at the
    // 700 x 900 reference window (as far as the window allows).
    static constexpr double kColumnWidth = 640;
    static constexpr double kControlMinHeight = 36;
    static constexpr double kControlMaxHeight = 56;
    // The width of the column within available pixels.
    static double columnWidth(double available);
    // A screen's side margin wp(x), widened so that the content between keeps to the column.
    static double sideInset(double x);
    // A button's or field's height from the window: as given in the mobile class; otherwise at
    // most the upper control limit, and in the desktop class (whose units shrink) at least
    // the lower one.
    static double controlHeight(double height);
    // A dialog's width as wp(x), and a height as hp(x).
    static double dialogWp(double x);
    static double dialogHp(double x);

private:
    // One of three values by the size class.
    static double byClass(double desktop, double tablet, double mobile);
    static bool isNarrow() { return s_width < 360; }
    static bool isShort() { return s_height < 700; }
    // In the tablet and desktop classes: at least the reference value, within the room left.
    static double atLeastReference(double value, double reference, double room);
    // x in the class's font factor, at least floor, then in the system's text scale.
    static double fontSize(double x, double floor);

    static inline double s_width = 450;
    static inline double s_height = 800;
    static inline double s_textScale = 1.0;
};
