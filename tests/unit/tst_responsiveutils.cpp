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
        // 1200/1920*0.9 = 0.5625, raised to 0.8; units times 0.4.
        QTest::newRow("1200x1000 desktop") << QSizeF(1200, 1000) << 1.0 << 48.0 << 40.0 << 14 * 0.8;
        // 700/768*0.7 + 900/1024*0.3 = 0.90169.
        QTest::newRow("700x900 tablet") << QSizeF(700, 900) << 1.0 << 70.0 << 90.0 << 14 * 0.9016927;
        // 400/375*0.7 + 1000/667*0.3 = 1.19644; 1000/400 = 2.5 above 2.2: *0.98 = 1.17251.
        QTest::newRow("tall mobile") << QSizeF(400, 1000) << 1.0 << 40.0 << 100.0 << 14 * 1.172513;
        // 590/375*0.7 + 600/667*0.3 = 1.3712, *1.02: limited to 1.3.
        QTest::newRow("wide mobile clamps at 1.3") << QSizeF(590, 600) << 1.0 << 59.0 << 60.0 << 14 * 1.3;
        QTest::newRow("2560 wide desktop") << QSizeF(2560, 1000) << 1.0 << 102.4 << 40.0 << 14 * 1.5;
        QTest::newRow("text scale 1.5 beyond the limit") << QSizeF(1200, 1000) << 1.5 << 48.0 << 40.0 << 14 * 0.8 * 1.5;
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
        QTest::newRow("desktop") << QSizeF(1200, 1000) << 9.6 << 4.8 << 48.0;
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
        QTest::newRow("desktop") << QSizeF(1200, 1000) << 1200 * 0.50 * 0.4 << 1000 * 0.70 * 0.4 << 1.6 << 1.0;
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
