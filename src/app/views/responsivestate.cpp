/*
 * Forwards every query to ResponsiveUtils, whose figures init() computes from the window size and
 * text scale held here. setWindowSize(), setTextScale() and followTextScale() feed those inputs;
 * apply() runs init() again and bumps the revision, so QML bindings that read it are evaluated
 * again. Paddings reach QML as maps keyed left, top, right and bottom, and padding requests come
 * from maps whose absent or null entries count as not given.
 */
#include "responsivestate.h"

#include "sharedinstance.h"
#include "app/utils/responsiveutils.h"
#include "platform/textscalesource.h"

#include <QQmlEngine>

namespace {
// Margins 8, 4, 8, 4 (left, top, right, bottom) give the map left 8, top 4, right 8, bottom 4.
QVariantMap sides(const QMarginsF &margins) {
    return {{QStringLiteral("left"), margins.left()},
            {QStringLiteral("top"), margins.top()},
            {QStringLiteral("right"), margins.right()},
            {QStringLiteral("bottom"), margins.bottom()}};
}

std::optional<double> valueOf(const QVariantMap &values, const char *name) {
    const QVariant value = values.value(QLatin1String(name));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toDouble();
}
} // namespace

ResponsiveState *ResponsiveState::instance() { return sharedInstance<ResponsiveState>(); }

void ResponsiveState::apply() {
    // init() must run before the revision changes, so readers woken by changed() see the new
    // figures.
    ResponsiveUtils::init(_size, _textScale);
    ++_revision;
    emit changed();
}

void ResponsiveState::setWindowSize(double width, double height) {
    const QSizeF size(width, height);
    // Skips only when both the stored size and ResponsiveUtils' figures already match; if
    // ResponsiveUtils reports another width or height, the same size is applied again.
    if (size == _size && ResponsiveUtils::screenWidth() == width && ResponsiveUtils::screenHeight() == height)
        return;
    _size = size;
    apply();
}

void ResponsiveState::setTextScale(double scale) {
    // Exact comparison: any different value, however small, runs apply() again.
    if (scale == _textScale)
        return;
    _textScale = scale;
    apply();
}

void ResponsiveState::followTextScale(TextScaleSource &source) {
    // Dropping the earlier connection first means only the latest source drives the scale.
    disconnect(_textScaleFollow);
    // Capturing source by reference is bounded by Qt dropping the connection when source, its
    // sender, is destroyed.
    _textScaleFollow = connect(&source, &TextScaleSource::changed, this,
                               [this, &source] { setTextScale(source.scale()); });
    // Takes the current scale at once instead of waiting for the first change signal.
    setTextScale(source.scale());
}

double ResponsiveState::screenWidth() const { return ResponsiveUtils::screenWidth(); }
double ResponsiveState::screenHeight() const { return ResponsiveUtils::screenHeight(); }
bool ResponsiveState::isMobile() const { return ResponsiveUtils::isMobile(); }
bool ResponsiveState::isTablet() const { return ResponsiveUtils::isTablet(); }
bool ResponsiveState::isDesktop() const { return ResponsiveUtils::isDesktop(); }

double ResponsiveState::wp(double x) const { return ResponsiveUtils::wp(x); }
double ResponsiveState::hp(double x) const { return ResponsiveUtils::hp(x); }
double ResponsiveState::sp(double x) const { return ResponsiveUtils::sp(x); }
double ResponsiveState::readableSp(double x) const { return ResponsiveUtils::readableSp(x); }

QVariantMap ResponsiveState::dynamicPadding(const QVariantMap &values) const {
    // Each named value that is absent or null becomes nullopt; ResponsiveUtils decides how the
    // given ones combine, and the result comes back as a side map.
    return sides(ResponsiveUtils::dynamicPadding({valueOf(values, "all"), valueOf(values, "horizontal"),
                                                  valueOf(values, "vertical"), valueOf(values, "top"),
                                                  valueOf(values, "bottom")}));
}

double ResponsiveState::smallIcon() const { return ResponsiveUtils::smallIcon(); }
double ResponsiveState::mediumIcon() const { return ResponsiveUtils::mediumIcon(); }
double ResponsiveState::largeIcon() const { return ResponsiveUtils::largeIcon(); }
double ResponsiveState::borderRadius() const { return ResponsiveUtils::borderRadius(); }
double ResponsiveState::smallGap() const { return ResponsiveUtils::smallGap(); }
double ResponsiveState::getAdaptiveSpacing(double x) const { return ResponsiveUtils::getAdaptiveSpacing(x); }
double ResponsiveState::getModalWidth() const { return ResponsiveUtils::getModalWidth(); }
double ResponsiveState::getModalMaxHeight() const { return ResponsiveUtils::getModalMaxHeight(); }
double ResponsiveState::getModalLogoSize() const { return ResponsiveUtils::getModalLogoSize(); }
double ResponsiveState::getModalLineHeight() const { return ResponsiveUtils::getModalLineHeight(); }
double ResponsiveState::getModalFontSize(double x) const { return ResponsiveUtils::getModalFontSize(x); }
double ResponsiveState::getModalTitleFontSize() const { return ResponsiveUtils::getModalTitleFontSize(); }
double ResponsiveState::getModalButtonFontSize() const { return ResponsiveUtils::getModalButtonFontSize(); }
double ResponsiveState::getModalLegalFontSize() const { return ResponsiveUtils::getModalLegalFontSize(); }
// Each padding getter goes through sides(), so all of them share the same key names.
QVariantMap ResponsiveState::getModalContentPadding() const { return sides(ResponsiveUtils::getModalContentPadding()); }
QVariantMap ResponsiveState::getModalMessagePadding() const { return sides(ResponsiveUtils::getModalMessagePadding()); }
QVariantMap ResponsiveState::getModalLegalPadding() const { return sides(ResponsiveUtils::getModalLegalPadding()); }
QVariantMap ResponsiveState::getModalButtonPadding() const { return sides(ResponsiveUtils::getModalButtonPadding()); }
QVariantMap ResponsiveState::getModalButtonVerticalPadding() const {
    return sides(ResponsiveUtils::getModalButtonVerticalPadding());
}
double ResponsiveState::getModalButtonSpacing() const { return ResponsiveUtils::getModalButtonSpacing(); }
double ResponsiveState::columnWidth(double available) const { return ResponsiveUtils::columnWidth(available); }
double ResponsiveState::sideInset(double x) const { return ResponsiveUtils::sideInset(x); }
double ResponsiveState::controlHeight(double height) const { return ResponsiveUtils::controlHeight(height); }
double ResponsiveState::dialogWp(double x) const { return ResponsiveUtils::dialogWp(x); }
double ResponsiveState::dialogHp(double x) const { return ResponsiveUtils::dialogHp(x); }
