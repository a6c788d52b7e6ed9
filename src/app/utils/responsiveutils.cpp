#include "responsiveutils.h"

#include <algorithm>

namespace {
// The percentage units shrink on the desktop class, whose windows are wide.
constexpr double kDesktopUnitScale = 0.4;
} // namespace

void ResponsiveUtils::init(QSizeF windowSize, double textScale) {
    s_width = windowSize.width();
    s_height = windowSize.height();
    s_textScale = textScale > 0 ? textScale : 1.0;
}

double ResponsiveUtils::byClass(double desktop, double tablet, double mobile) {
    if (isDesktop())
        return desktop;
    return isTablet() ? tablet : mobile;
}

double ResponsiveUtils::wp(double x) { return blockSizeHorizontal() * x * (isDesktop() ? kDesktopUnitScale : 1.0); }

double ResponsiveUtils::hp(double x) { return blockSizeVertical() * x * (isDesktop() ? kDesktopUnitScale : 1.0); }

double ResponsiveUtils::sp(double x) {
    double factor = 1.0;
    if (isDesktop()) {
        factor = s_width / 1920.0;
        if (s_width >= 2560)
            factor *= 1.2;
        else if (s_width < 1920)
            factor *= 0.9;
        factor = std::clamp(factor, 0.8, 1.5);
    } else if (isTablet()) {
        factor = std::clamp(s_width / 768.0 * 0.7 + s_height / 1024.0 * 0.3, 0.7, 1.2);
    } else {
        factor = s_width / 375.0 * 0.7 + s_height / 667.0 * 0.3;
        const double aspect = s_height / s_width;
        if (aspect > 2.2)
            factor *= 0.98;
        else if (aspect < 1.8)
            factor *= 1.02;
        factor = std::clamp(factor, 0.8, 1.3);
    }
    return x * factor * s_textScale;
}

QMarginsF ResponsiveUtils::dynamicPadding(const Padding &padding) {
    if (padding.all) {
        const double side = wp(*padding.all);
        return QMarginsF(side, side, side, side);
    }
    const double horizontal = padding.horizontal ? wp(*padding.horizontal) : 0.0;
    const std::optional<double> top = padding.top ? padding.top : padding.vertical;
    const std::optional<double> bottom = padding.bottom ? padding.bottom : padding.vertical;
    return QMarginsF(horizontal, top ? hp(*top) : 0.0, horizontal, bottom ? hp(*bottom) : 0.0);
}

double ResponsiveUtils::smallIcon() { return byClass(wp(1.5), wp(3), wp(4)); }
double ResponsiveUtils::mediumIcon() { return byClass(wp(2), wp(4), wp(6)); }
double ResponsiveUtils::largeIcon() { return byClass(wp(3), wp(6), wp(8)); }
double ResponsiveUtils::borderRadius() { return byClass(wp(1), wp(2), wp(5)); }

double ResponsiveUtils::getAdaptiveSpacing(double x) {
    if (!isMobile())
        return hp(x * 1.2);
    return isShort() ? hp(x * 0.8) : hp(x);
}

double ResponsiveUtils::getModalWidth() {
    if (!isMobile())
        return isDesktop() ? wp(50) : wp(70);
    if (isNarrow())
        return wp(92);
    return s_width < 400 ? wp(88) : wp(85);
}

double ResponsiveUtils::getModalMaxHeight() {
    if (!isMobile())
        return isDesktop() ? hp(70) : hp(80);
    if (isShort())
        return hp(95);
    return s_height < 800 ? hp(90) : hp(85);
}

double ResponsiveUtils::getModalLogoSize() {
    if (!isMobile())
        return isDesktop() ? wp(15) : wp(18);
    if (isNarrow())
        return wp(20);
    return s_width < 400 ? wp(22) : wp(24);
}

double ResponsiveUtils::getModalLineHeight() {
    if (!isMobile())
        return 1.6;
    return isShort() ? 1.4 : 1.5;
}

double ResponsiveUtils::getModalFontSize(double x) {
    if (!isMobile())
        return sp(x);
    if (isNarrow())
        return sp(x) * 0.95;
    return s_width > 420 ? sp(x) * 1.05 : sp(x);
}

QMarginsF ResponsiveUtils::getModalContentPadding() {
    if (!isMobile())
        return dynamicPadding({.horizontal = isDesktop() ? 8.0 : 6.0});
    return dynamicPadding({.horizontal = isNarrow() ? 4.0 : 5.0});
}

QMarginsF ResponsiveUtils::getModalMessagePadding() {
    return dynamicPadding({.all = isMobile() ? (isNarrow() ? 3.0 : 3.5) : 4.0});
}

QMarginsF ResponsiveUtils::getModalLegalPadding() {
    return dynamicPadding({.all = isMobile() ? (isNarrow() ? 2.0 : 2.5) : 3.0});
}

QMarginsF ResponsiveUtils::getModalButtonPadding() {
    if (!isMobile())
        return dynamicPadding({.horizontal = 6.0, .bottom = 5.0});
    return isShort() ? dynamicPadding({.horizontal = 4.0, .bottom = 3.0})
                     : dynamicPadding({.horizontal = 5.0, .bottom = 4.0});
}

QMarginsF ResponsiveUtils::getModalButtonVerticalPadding() {
    return dynamicPadding({.vertical = isMobile() ? (isShort() ? 2.0 : 2.5) : 3.0});
}

double ResponsiveUtils::getModalButtonSpacing() {
    if (!isMobile())
        return wp(4);
    return isNarrow() ? wp(2) : wp(3);
}
