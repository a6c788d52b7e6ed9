#pragma once

#include <QMarginsF>
#include <QSizeF>
#include <optional>

// Sizing relative to the window: the window's size class (mobile below 600 pixels of width,
// tablet below 1024, desktop from there) and percentages of the width (wp) and height (hp)
// as logical pixels, font sizes (sp) scaled by the class and the system's text scale, and
// the fixed sizes and dialog measures the screens share. init() sets the state; every
// other member reads the state set last.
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

private:
    // One of three values by the size class.
    static double byClass(double desktop, double tablet, double mobile);
    static bool isNarrow() { return s_width < 360; }
    static bool isShort() { return s_height < 700; }

    static inline double s_width = 450;
    static inline double s_height = 800;
    static inline double s_textScale = 1.0;
};
