/*
 * Computes sizes from the window state stored by init(). layoutWidth() narrows the window width to
 * the column outside the mobile class, and wp, the paddings and fontSize build on it, while hp
 * always uses the full window height. Dialog measures pass through atLeastReference, which in wide
 * windows raises a value to its share of the reference window, then caps it at the window less
 * both dialog edges.
 */
#include "responsiveutils.h"

#include <algorithm>

namespace {
// The window dialogs are measured against in the tablet and desktop classes (700 x 900, whose
// column is the full column width), and the room a dialog leaves free at each edge of the
// window.
constexpr double kReferenceWidth = ResponsiveUtils::kColumnWidth;
constexpr double kReferenceHeight = 900;
constexpr double kDialogEdge = 16;
} // namespace

void ResponsiveUtils::init(QSizeF windowSize, double textScale) {
    s_width = windowSize.width();
    s_height = windowSize.height();
    // A zero or negative text scale falls back to 1, so no size is multiplied to zero or turned
    // negative.
    s_textScale = textScale > 0 ? textScale : 1.0;
}

double ResponsiveUtils::layoutWidth() { return columnWidth(s_width); }

double ResponsiveUtils::wp(double x) { return layoutWidth() / 100.0 * x; }

double ResponsiveUtils::hp(double x) { return blockSizeVertical() * x; }

// The requested size picks the floor: sp(11) is floored at 10, sp(12) at 12.
double ResponsiveUtils::sp(double x) { return fontSize(x, x >= kReadingFloor ? kReadingFloor : kCaptionFloor); }

double ResponsiveUtils::readableSp(double x) { return fontSize(x, kReadingFloor); }

double ResponsiveUtils::fontSize(double x, double floor) {
    const double width = layoutWidth();
    // With the default 450 x 800 window: 450/375*0.7 + 800/667*0.3 ≈ 0.84 + 0.36 = 1.20; the
    // aspect 800/450 ≈ 1.78 is below 1.8, so the factor becomes about 1.22, inside the clamp.
    double factor = width / 375.0 * 0.7 + s_height / 667.0 * 0.3;
    const double aspect = s_height / width;
    if (aspect > 2.2)
        factor *= 0.98;
    else if (aspect < 1.8)
        factor *= 1.02;
    factor = std::clamp(factor, 0.8, 1.3);
    // The floor comes before the text scale, so at scale 1.5 sp(8) is never below 10 * 1.5 = 15.
    return std::max(x * factor, floor) * s_textScale;
}

QMarginsF ResponsiveUtils::dynamicPadding(const Padding &padding) {
    // all takes precedence over every other field and is taken from the width for all four sides.
    if (padding.all) {
        const double side = wp(*padding.all);
        return QMarginsF(side, side, side, side);
    }
    const double horizontal = padding.horizontal ? wp(*padding.horizontal) : 0.0;
    // top and bottom override vertical for their own side; any side left without a value comes out
    // as 0.
    const std::optional<double> top = padding.top ? padding.top : padding.vertical;
    const std::optional<double> bottom = padding.bottom ? padding.bottom : padding.vertical;
    return QMarginsF(horizontal, top ? hp(*top) : 0.0, horizontal, bottom ? hp(*bottom) : 0.0);
}

double ResponsiveUtils::getAdaptiveSpacing(double x) { return isShort() ? hp(x * 0.8) : hp(x); }

double ResponsiveUtils::getModalWidth() {
    double width = wp(85);
    if (isNarrow())
        width = wp(92);
    else if (layoutWidth() < 400)
        width = wp(88);
    // A 600-wide tablet window: wp(85) = 510 is raised to kReferenceWidth * 0.85 = 544, which fits
    // within the room 600 - 32 = 568.
    return atLeastReference(width, kReferenceWidth * 0.85, s_width - 2 * kDialogEdge);
}

double ResponsiveUtils::getModalMaxHeight() {
    double height = hp(85);
    if (isShort())
        height = hp(95);
    else if (s_height < 800)
        height = hp(90);
    // An 800 x 600 window is short, so hp(95) = 570; raised to 900 * 0.85 = 765, it is then capped
    // at 600 - 32 = 568.
    return atLeastReference(height, kReferenceHeight * 0.85, s_height - 2 * kDialogEdge);
}

double ResponsiveUtils::getModalLogoSize() {
    if (isNarrow())
        return wp(20);
    return layoutWidth() < 400 ? wp(22) : wp(24);
}

double ResponsiveUtils::getModalLineHeight() { return isShort() ? 1.4 : 1.5; }

// Narrow layouts shrink the text by 5%, but never below the reading floor at the current text
// scale; layouts wider than 420 grow it by 5%.
double ResponsiveUtils::getModalFontSize(double x) {
    // A dialog's text is read to act on, its legal links included.
    if (isNarrow())
        return std::max(readableSp(x) * 0.95, kReadingFloor * s_textScale);
    return layoutWidth() > 420 ? readableSp(x) * 1.05 : readableSp(x);
}

QMarginsF ResponsiveUtils::getModalContentPadding() { return dynamicPadding({.horizontal = isNarrow() ? 4.0 : 5.0}); }

QMarginsF ResponsiveUtils::getModalMessagePadding() { return dynamicPadding({.all = isNarrow() ? 3.0 : 3.5}); }

QMarginsF ResponsiveUtils::getModalLegalPadding() { return dynamicPadding({.all = isNarrow() ? 2.0 : 2.5}); }

QMarginsF ResponsiveUtils::getModalButtonPadding() {
    // Only the sides and the bottom are set, so the top of the button area is always 0.
    return isShort() ? dynamicPadding({.horizontal = 4.0, .bottom = 3.0})
                     : dynamicPadding({.horizontal = 5.0, .bottom = 4.0});
}

QMarginsF ResponsiveUtils::getModalButtonVerticalPadding() {
    return dynamicPadding({.vertical = isShort() ? 2.0 : 2.5});
}

double ResponsiveUtils::getModalButtonSpacing() { return isNarrow() ? wp(2) : wp(3); }

double ResponsiveUtils::atLeastReference(double value, double reference, double room) {
    // The mobile class takes the value as it is, with neither the reference minimum nor the cap.
    if (isMobile())
        return value;
    // The cap is applied last, so when the room is smaller than the reference, the room wins.
    return std::min(std::max(value, reference), room);
}

double ResponsiveUtils::columnWidth(double available) { return isMobile() ? available : std::min(available, kColumnWidth); }

// A 1000-wide window has a 640 column, so sideInset(5) = (1000 - 640) / 2 + 32 = 212.
double ResponsiveUtils::sideInset(double x) { return (s_width - layoutWidth()) / 2 + wp(x); }

double ResponsiveUtils::controlHeight(double height) {
    // The limit holds the control's text at the system's text scale too.
    return isMobile() ? height : std::min(height, kControlMaxHeight * s_textScale);
}

double ResponsiveUtils::dialogWp(double x) {
    // The minimum scales with x: in wide windows dialogWp(50) is at least 640 * 50 / 100 = 320.
    return atLeastReference(wp(x), kReferenceWidth * x / 100, s_width - 2 * kDialogEdge);
}

double ResponsiveUtils::dialogHp(double x) {
    return atLeastReference(hp(x), kReferenceHeight * x / 100, s_height - 2 * kDialogEdge);
}
