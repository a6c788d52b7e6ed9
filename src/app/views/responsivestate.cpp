#include "responsivestate.h"

#include "app/utils/responsiveutils.h"

#include <QQmlEngine>

namespace {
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

ResponsiveState *ResponsiveState::instance() {
    static ResponsiveState *state = [] {
        auto *created = new ResponsiveState;
        QQmlEngine::setObjectOwnership(created, QQmlEngine::CppOwnership);
        return created;
    }();
    return state;
}

void ResponsiveState::apply() {
    ResponsiveUtils::init(_size, _textScale);
    ++_revision;
    emit changed();
}

void ResponsiveState::setWindowSize(double width, double height) {
    const QSizeF size(width, height);
    if (size == _size && ResponsiveUtils::screenWidth() == width && ResponsiveUtils::screenHeight() == height)
        return;
    _size = size;
    apply();
}

void ResponsiveState::setTextScale(double scale) {
    if (scale == _textScale)
        return;
    _textScale = scale;
    apply();
}

double ResponsiveState::screenWidth() const { return ResponsiveUtils::screenWidth(); }
double ResponsiveState::screenHeight() const { return ResponsiveUtils::screenHeight(); }
bool ResponsiveState::isMobile() const { return ResponsiveUtils::isMobile(); }
bool ResponsiveState::isTablet() const { return ResponsiveUtils::isTablet(); }
bool ResponsiveState::isDesktop() const { return ResponsiveUtils::isDesktop(); }

double ResponsiveState::wp(double x) const { return ResponsiveUtils::wp(x); }
double ResponsiveState::hp(double x) const { return ResponsiveUtils::hp(x); }
double ResponsiveState::sp(double x) const { return ResponsiveUtils::sp(x); }

QVariantMap ResponsiveState::dynamicPadding(const QVariantMap &values) const {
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
QVariantMap ResponsiveState::getModalContentPadding() const { return sides(ResponsiveUtils::getModalContentPadding()); }
QVariantMap ResponsiveState::getModalMessagePadding() const { return sides(ResponsiveUtils::getModalMessagePadding()); }
QVariantMap ResponsiveState::getModalLegalPadding() const { return sides(ResponsiveUtils::getModalLegalPadding()); }
QVariantMap ResponsiveState::getModalButtonPadding() const { return sides(ResponsiveUtils::getModalButtonPadding()); }
QVariantMap ResponsiveState::getModalButtonVerticalPadding() const {
    return sides(ResponsiveUtils::getModalButtonVerticalPadding());
}
double ResponsiveState::getModalButtonSpacing() const { return ResponsiveUtils::getModalButtonSpacing(); }
