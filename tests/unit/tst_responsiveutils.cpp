#include "app/utils/responsiveutils.h"

#include <QtTest>

// Sizing by window class: the class boundaries, the percentage units, the limited font
// factor and the text scale, the paddings and the dialog measures.
class ResponsiveUtilsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ResponsiveUtils::init(QSizeF(450, 800)); }

    void classes_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<bool>("tablet");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("start size 450") << 450.0 << true << false << false;
        QTest::newRow("599") << 599.0 << true << false << false;
        QTest::newRow("exactly 600 is tablet") << 600.0 << false << true << false;
        QTest::newRow("1023") << 1023.0 << false << true << false;
        QTest::newRow("exactly 1024 is desktop") << 1024.0 << false << false << true;
        QTest::newRow("1200") << 1200.0 << false << false << true;
    }
    void classes() {
        QFETCH(double, width);
        ResponsiveUtils::init(QSizeF(width, 800));
        QFETCH(bool, mobile);
        QFETCH(bool, tablet);
        QFETCH(bool, desktop);
        QCOMPARE(ResponsiveUtils::isMobile(), mobile);
        QCOMPARE(ResponsiveUtils::isTablet(), tablet);
        QCOMPARE(ResponsiveUtils::isDesktop(), desktop);
    }

    void units_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("textScale");
        QTest::addColumn<double>("wp10");
        QTest::addColumn<double>("hp10");
        QTest::addColumn<double>("sp14");
        // 450/375*0.7 + 800/667*0.3 = 1.19982, *1.02 (800/450 below 1.8) = 1.22382.
        QTest::newRow("450x800") << QSizeF(450, 800) << 1.0 << 45.0 << 80.0 << 14 * 1.2238165;
        // 1200/1920*0.9 = 0.5625, raised to 0.8; units times 0.4; 11.2 px is raised to the
        // reading floor of 12.
        QTest::newRow("1200x1000 desktop") << QSizeF(1200, 1000) << 1.0 << 48.0 << 40.0 << 12.0;
        // 700/768*0.7 + 900/1024*0.3 = 0.90169.
        QTest::newRow("700x900 tablet") << QSizeF(700, 900) << 1.0 << 70.0 << 90.0 << 14 * 0.9016927;
        // 400/375*0.7 + 1000/667*0.3 = 1.19644; 1000/400 = 2.5 above 2.2: *0.98 = 1.17251.
        QTest::newRow("tall mobile") << QSizeF(400, 1000) << 1.0 << 40.0 << 100.0 << 14 * 1.172513;
        // 590/375*0.7 + 600/667*0.3 = 1.3712, *1.02: limited to 1.3.
        QTest::newRow("wide mobile clamps at 1.3") << QSizeF(590, 600) << 1.0 << 59.0 << 60.0 << 14 * 1.3;
        QTest::newRow("2560 wide desktop") << QSizeF(2560, 1000) << 1.0 << 102.4 << 40.0 << 14 * 1.5;
        QTest::newRow("text scale 1.5 after the floor") << QSizeF(1200, 1000) << 1.5 << 48.0 << 40.0 << 12 * 1.5;
        QTest::newRow("text scale 1.5 beyond the limit") << QSizeF(450, 800) << 1.5 << 45.0 << 80.0 << 14 * 1.2238165 * 1.5;
    }
    void units() {
        QFETCH(QSizeF, window);
        QFETCH(double, textScale);
        ResponsiveUtils::init(window, textScale);
        QFETCH(double, wp10);
        QFETCH(double, hp10);
        QCOMPARE(ResponsiveUtils::wp(10), wp10);
        QCOMPARE(ResponsiveUtils::hp(10), hp10);
        QFETCH(double, sp14);
        QVERIFY2(qAbs(ResponsiveUtils::sp(14) - sp14) < 1e-4, qPrintable(QString::number(ResponsiveUtils::sp(14))));
    }

    void textFloors_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("nominal");
        QTest::addColumn<double>("sp");
        QTest::addColumn<double>("readable");
        // Factor 1.2238 at 450x800: 7 is 8.57 px, raised to the caption floor of 10.
        QTest::newRow("badge at 450") << QSizeF(450, 800) << 7.0 << 10.0 << 12.0;
        QTest::newRow("caption at 450 stays") << QSizeF(450, 800) << 10.0 << 12.238165 << 12.238165;
        // Factor 0.9017 at 700x900.
        QTest::newRow("hint at 700") << QSizeF(700, 900) << 9.0 << 10.0 << 12.0;
        QTest::newRow("body at 700") << QSizeF(700, 900) << 13.0 << 12.0 << 12.0;
        QTest::newRow("heading at 700 stays") << QSizeF(700, 900) << 20.0 << 18.033854 << 18.033854;
        QTest::newRow("consent line at 1200") << QSizeF(1200, 1000) << 8.5 << 10.0 << 12.0;
        QTest::newRow("heading at 1200 stays") << QSizeF(1200, 1000) << 28.0 << 22.4 << 22.4;
    }
    void textFloors() {
        QFETCH(QSizeF, window);
        QFETCH(double, nominal);
        QFETCH(double, sp);
        QFETCH(double, readable);
        ResponsiveUtils::init(window);
        QVERIFY2(qAbs(ResponsiveUtils::sp(nominal) - sp) < 1e-4, qPrintable(QString::number(ResponsiveUtils::sp(nominal))));
        QVERIFY2(qAbs(ResponsiveUtils::readableSp(nominal) - readable) < 1e-4,
                 qPrintable(QString::number(ResponsiveUtils::readableSp(nominal))));
    }

    void dynamicPadding_data() {
        QTest::addColumn<ResponsiveUtils::Padding>("padding");
        QTest::addColumn<QMarginsF>("expected");
        QTest::newRow("all sets every side in width units") << ResponsiveUtils::Padding{.all = 2.0}
                                                            << QMarginsF(9, 9, 9, 9);
        QTest::newRow("horizontal 6, bottom 5 leaves the top at 0")
            << ResponsiveUtils::Padding{.horizontal = 6.0, .bottom = 5.0} << QMarginsF(27, 0, 27, 40);
        QTest::newRow("top wins over vertical") << ResponsiveUtils::Padding{.vertical = 2.0, .top = 1.0}
                                                << QMarginsF(0, 8, 0, 16);
        QTest::newRow("nothing") << ResponsiveUtils::Padding{} << QMarginsF(0, 0, 0, 0);
    }
    void dynamicPadding() {
        QFETCH(ResponsiveUtils::Padding, padding);
        QFETCH(QMarginsF, expected);
        ResponsiveUtils::init(QSizeF(450, 800));
        QCOMPARE(ResponsiveUtils::dynamicPadding(padding), expected);
    }

    void fixedSizesByClass_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("mediumIcon");
        QTest::addColumn<double>("borderRadius");
        QTest::addColumn<double>("adaptive10");
        QTest::newRow("mobile") << QSizeF(450, 800) << 27.0 << 22.5 << 80.0;
        QTest::newRow("short mobile") << QSizeF(450, 650) << 27.0 << 22.5 << 52.0;
        QTest::newRow("tablet") << QSizeF(800, 900) << 32.0 << 16.0 << 108.0;
        // wp(2) would be 9.6 px: icons keep 18 px.
        QTest::newRow("desktop") << QSizeF(1200, 1000) << 18.0 << 4.8 << 48.0;
    }
    void fixedSizesByClass() {
        QFETCH(QSizeF, window);
        ResponsiveUtils::init(window);
        QFETCH(double, mediumIcon);
        QFETCH(double, borderRadius);
        QFETCH(double, adaptive10);
        QCOMPARE(ResponsiveUtils::mediumIcon(), mediumIcon);
        QCOMPARE(ResponsiveUtils::borderRadius(), borderRadius);
        QCOMPARE(ResponsiveUtils::getAdaptiveSpacing(10), adaptive10);
    }

    void modalSizes_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("maxHeight");
        QTest::addColumn<double>("lineHeight");
        QTest::addColumn<double>("fontFactor");
        QTest::newRow("narrow and short") << QSizeF(350, 650) << 350 * 0.92 << 650 * 0.95 << 1.4 << 0.95;
        QTest::newRow("below 400 wide") << QSizeF(380, 750) << 380 * 0.88 << 750 * 0.90 << 1.5 << 1.0;
        QTest::newRow("start size") << QSizeF(450, 800) << 450 * 0.85 << 800 * 0.85 << 1.5 << 1.05;
        QTest::newRow("tablet") << QSizeF(700, 900) << 700 * 0.70 << 900 * 0.80 << 1.6 << 1.0;
        // 240 x 280 by the units; raised to the 490 x 720 of the reference window.
        QTest::newRow("desktop keeps its reference size") << QSizeF(1200, 1000) << 490.0 << 720.0 << 1.6 << 1.0;
        QTest::newRow("short tablet: within the window") << QSizeF(700, 600) << 490.0 << 568.0 << 1.6 << 1.0;
    }
    void modalSizes() {
        QFETCH(QSizeF, window);
        ResponsiveUtils::init(window);
        QFETCH(double, width);
        QFETCH(double, maxHeight);
        QFETCH(double, lineHeight);
        QFETCH(double, fontFactor);
        QCOMPARE(ResponsiveUtils::getModalWidth(), width);
        QCOMPARE(ResponsiveUtils::getModalMaxHeight(), maxHeight);
        QCOMPARE(ResponsiveUtils::getModalLineHeight(), lineHeight);
        QVERIFY(qAbs(ResponsiveUtils::getModalTitleFontSize() - ResponsiveUtils::sp(18) * fontFactor) < 1e-9);
    }

    void wideWindows_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("column");
        QTest::addColumn<double>("inset5");
        QTest::addColumn<double>("dialog85");
        QTest::addColumn<double>("dialogHeight80");
        QTest::newRow("mobile runs the whole width") << QSizeF(450, 800) << 450.0 << 22.5 << 382.5 << 640.0;
        QTest::newRow("tablet 700") << QSizeF(700, 900) << 640.0 << 35.0 << 595.0 << 720.0;
        QTest::newRow("narrow tablet: dialog as at 700, within the window") << QSizeF(600, 900) << 600.0 << 30.0
                                                                            << 568.0 << 720.0;
        QTest::newRow("desktop 1200") << QSizeF(1200, 1000) << 640.0 << 280.0 << 595.0 << 720.0;
        QTest::newRow("wide tablet grows the dialog") << QSizeF(1000, 900) << 640.0 << 180.0 << 850.0 << 720.0;
    }
    void wideWindows() {
        QFETCH(QSizeF, window);
        ResponsiveUtils::init(window);
        QFETCH(double, column);
        QFETCH(double, inset5);
        QFETCH(double, dialog85);
        QFETCH(double, dialogHeight80);
        QCOMPARE(ResponsiveUtils::columnWidth(window.width()), column);
        QCOMPARE(ResponsiveUtils::sideInset(5), inset5);
        QCOMPARE(window.width() - 2 * ResponsiveUtils::sideInset(5), std::min(column, window.width() - 2 * ResponsiveUtils::wp(5)));
        QCOMPARE(ResponsiveUtils::dialogWp(85), dialog85);
        QCOMPARE(ResponsiveUtils::dialogHp(80), dialogHeight80);
    }

    void controlHeights_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("kept");
        QTest::newRow("76 px field at 700") << QSizeF(700, 900) << 76.0 << 56.0;
        QTest::newRow("30 px button at 400x600 stays") << QSizeF(400, 600) << 30.0 << 30.0;
        QTest::newRow("86 px tab pill at 450 stays") << QSizeF(450, 800) << 86.0 << 86.0;
        QTest::newRow("20 px button at 1200") << QSizeF(1200, 1000) << 20.0 << 36.0;
        QTest::newRow("84 px at 1200") << QSizeF(1200, 1000) << 84.0 << 56.0;
    }
    void controlHeights() {
        QFETCH(QSizeF, window);
        QFETCH(double, height);
        QFETCH(double, kept);
        ResponsiveUtils::init(window);
        QCOMPARE(ResponsiveUtils::controlHeight(height), kept);
    }

    void modalButtonPadding() {
        ResponsiveUtils::init(QSizeF(450, 650));
        QCOMPARE(ResponsiveUtils::getModalButtonPadding(), QMarginsF(18, 0, 18, 19.5));
        ResponsiveUtils::init(QSizeF(450, 800));
        QCOMPARE(ResponsiveUtils::getModalButtonPadding(), QMarginsF(22.5, 0, 22.5, 32));
        QCOMPARE(ResponsiveUtils::getModalButtonVerticalPadding(), QMarginsF(0, 20, 0, 20));
    }
};

Q_DECLARE_METATYPE(ResponsiveUtils::Padding)

QTEST_APPLESS_MAIN(ResponsiveUtilsTest)
#include "tst_responsiveutils.moc"
