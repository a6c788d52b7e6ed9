#include "responsiveutils.h"

#include <algorithm>

namespace {
// The percentage units shrink on the desktop class, whose windows are wide.
constexpr double kDesktopUnitScale = 0.4;
// The smallest text drawn, and the smallest text a user reads to act on.
constexpr double kCaptionFloor = 10;
constexpr double kReadingFloor = 12;
// The window dialogs are measured against in the tablet and desktop classes, and the room a
// dialog leaves free at each edge of the window.
constexpr double kReferenceWidth = 700;
constexpr double kReferenceHeight = 900;
constexpr double kDialogEdge = 16;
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

double ResponsiveUtils::sp(double x) { return fontSize(x, x >= kReadingFloor ? kReadingFloor : kCaptionFloor); }

double ResponsiveUtils::readableSp(double x) { return fontSize(x, kReadingFloor); }

double ResponsiveUtils::fontSize(double x, double floor) {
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
    return std::max(x * factor, floor) * s_textScale;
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

// Icons keep a size that reads beside the floored text: the desktop units would draw them at
// 7 to 14 px.
double ResponsiveUtils::smallIcon() { return std::max(byClass(wp(1.5), wp(3), wp(4)), 14.0); }
double ResponsiveUtils::mediumIcon() { return std::max(byClass(wp(2), wp(4), wp(6)), 18.0); }
double ResponsiveUtils::largeIcon() { return std::max(byClass(wp(3), wp(6), wp(8)), 24.0); }
double ResponsiveUtils::borderRadius() { return byClass(wp(1), wp(2), wp(5)); }

double ResponsiveUtils::getAdaptiveSpacing(double x) {
    if (!isMobile())
        return hp(x * 1.2);
    return isShort() ? hp(x * 0.8) : hp(x);
}

double ResponsiveUtils::getModalWidth() {
    if (!isMobile())
        return atLeastReference(isDesktop() ? wp(50) : wp(70), kReferenceWidth * 0.70, s_width - 2 * kDialogEdge);
    if (isNarrow())
        return wp(92);
    return s_width < 400 ? wp(88) : wp(85);
}

double ResponsiveUtils::getModalMaxHeight() {
    if (!isMobile())
        return atLeastReference(isDesktop() ? hp(70) : hp(80), kReferenceHeight * 0.80, s_height - 2 * kDialogEdge);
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
    // A dialog's text is read to act on, its legal links included.
    if (!isMobile())
        return readableSp(x);
    if (isNarrow())
        return std::max(readableSp(x) * 0.95, kReadingFloor * s_textScale);
    return s_width > 420 ? readableSp(x) * 1.05 : readableSp(x);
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

double ResponsiveUtils::atLeastReference(double value, double reference, double room) {
    if (isMobile())
        return value;
    return std::min(std::max(value, reference), room);
}

double ResponsiveUtils::columnWidth(double available) { return isMobile() ? available : std::min(available, kColumnWidth); }

double ResponsiveUtils::sideInset(double x) {
    return isMobile() ? wp(x) : std::max(wp(x), (s_width - kColumnWidth) / 2);
}

double ResponsiveUtils::controlHeight(double height) {
    if (isMobile())
        return height;
    // Only the desktop class shrinks its units far enough to need the lower limit.
    return std::min(isDesktop() ? std::max(height, kControlMinHeight) : height, kControlMaxHeight);
}

double ResponsiveUtils::dialogWp(double x) {
    return atLeastReference(wp(x), kReferenceWidth * x / 100, s_width - 2 * kDialogEdge);
}

double ResponsiveUtils::dialogHp(double x) {
    return atLeastReference(hp(x), kReferenceHeight * x / 100, s_height - 2 * kDialogEdge);
}
