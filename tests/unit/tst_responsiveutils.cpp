/*
 * Tests ResponsiveUtils, whose static sizing state is set by init from the window size and an
 * optional text scale and then read by every helper, so each slot calls init before measuring.
 * Widths below 600 are mobile, below 1024 tablet and the rest desktop. Wider windows are measured
 * against a centred column of at most 640, which drives the width units, icons, dialog widths and
 * side margins, while height units follow the window itself.
 */
#include "app/utils/responsiveutils.h"

#include <QtTest>

// Sizing by window: the class boundaries, the units of the window or, in wide windows, of the
// centred column, the limited font factor and the text scale, the paddings and the dialog
// measures, paddings and spacing.
class ResponsiveUtilsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function and restores the 450 x 800 start window without a text scale
    // argument, so one slot's init does not carry over into the next.
    void cleanup() { ResponsiveUtils::init(QSizeF(450, 800)); }

    void classes_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<bool>("tablet");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("start size 450") << 450.0 << true << false << false;
        QTest::newRow("599") << 599.0 << true << false << false;
        // Each boundary belongs to the larger class: 600 is already tablet and 1024 already
        // desktop.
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

    // A wide window is sized as a phone window as wide as the column and as tall as itself:
    // its lengths and text are at least those of the 450 x 800 start window, and the window
    // beside the column is margin.
    void sizesFollowTheColumn_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("wp10");
        QTest::addColumn<double>("hp10");
        QTest::addColumn<double>("sp14");
        QTest::addColumn<double>("mediumIcon");
        QTest::addColumn<double>("adaptive10");
        QTest::addColumn<double>("inset5");
        QTest::addColumn<double>("column");
        // 450/375*0.7 + 800/667*0.3 = 1.19982, *1.02 (800/450 below 1.8) = 1.22382.
        QTest::newRow("450x800") << QSizeF(450, 800) << 45.0 << 80.0 << 14 * 1.2238165 << 27.0 << 80.0 << 22.5 << 450.0;
        // 450/375*0.7 + 650/667*0.3 = 1.13235, *1.02; short: spacing hp(x * 0.8).
        QTest::newRow("short 450x650") << QSizeF(450, 650) << 45.0 << 65.0 << 14 * 1.1550009 << 27.0 << 52.0 << 22.5
                                       << 450.0;
        // 400/375*0.7 + 1000/667*0.3 = 1.19644; 1000/400 = 2.5 above 2.2: *0.98 = 1.17251.
        QTest::newRow("tall 400x1000") << QSizeF(400, 1000) << 40.0 << 100.0 << 14 * 1.1725129 << 24.0 << 100.0 << 20.0
                                       << 400.0;
        // Sized as 640 x 900: 640/375*0.7 + 900/667*0.3 = 1.59946, *1.02: limited to 1.3.
        QTest::newRow("700x900") << QSizeF(700, 900) << 64.0 << 90.0 << 14 * 1.3 << 38.4 << 90.0 << 30 + 32.0 << 640.0;
        // The column is still 640, and 640/375*0.7 + 1000/667*0.3 = 1.644, times 1.02, is capped
        // at 1.3. The margin is (1200 - 640) / 2 = 280, plus wp(5) = 32.
        QTest::newRow("1200x1000") << QSizeF(1200, 1000) << 64.0 << 100.0 << 14 * 1.3 << 38.4 << 100.0 << 280 + 32.0
                                   << 640.0;
        // Narrower than the column: the window is the column.
        QTest::newRow("600x900") << QSizeF(600, 900) << 60.0 << 90.0 << 14 * 1.3 << 36.0 << 90.0 << 30.0 << 600.0;
        // Short: hp(10) is 60 and the adaptive spacing takes 80 percent of it, 48; the margin is
        // 30 + 32 as at 700 x 900.
        QTest::newRow("short 700x600") << QSizeF(700, 600) << 64.0 << 60.0 << 14 * 1.3 << 38.4 << 48.0 << 62.0 << 640.0;
    }
    void sizesFollowTheColumn() {
        QFETCH(QSizeF, window);
        ResponsiveUtils::init(window);
        QFETCH(double, wp10);
        QFETCH(double, hp10);
        QFETCH(double, sp14);
        QFETCH(double, mediumIcon);
        QFETCH(double, adaptive10);
        QFETCH(double, inset5);
        QFETCH(double, column);
        QCOMPARE(ResponsiveUtils::wp(10), wp10);
        QCOMPARE(ResponsiveUtils::hp(10), hp10);
        // sp is compared within 1e-4 because the expected factors are rounded to seven places; on
        // failure the actual value is printed.
        QVERIFY2(qAbs(ResponsiveUtils::sp(14) - sp14) < 1e-4, qPrintable(QString::number(ResponsiveUtils::sp(14))));
        QCOMPARE(ResponsiveUtils::mediumIcon(), mediumIcon);
        // Small and large icons and the corner radius are 4, 8 and 5 percent of the layout width,
        // so, like mediumIcon's 6 percent, they follow the column.
        QCOMPARE(ResponsiveUtils::smallIcon(), ResponsiveUtils::wp(4));
        QCOMPARE(ResponsiveUtils::largeIcon(), ResponsiveUtils::wp(8));
        QCOMPARE(ResponsiveUtils::borderRadius(), ResponsiveUtils::wp(5));
        QCOMPARE(ResponsiveUtils::getAdaptiveSpacing(10), adaptive10);
        QCOMPARE(ResponsiveUtils::sideInset(5), inset5);
        QCOMPARE(ResponsiveUtils::columnWidth(window.width()), column);
        // In every row the width between the two side insets equals the column less wp(5) on each
        // side; at 700 that is 700 - 2*62 = 576 = 640 - 2*32.
        QCOMPARE(window.width() - 2 * ResponsiveUtils::sideInset(5), column - 2 * ResponsiveUtils::wp(5));
    }

    void textScale_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("sp14");
        // The text scale applies after the 1.3 cap, so text can grow past it: 14 * 1.3 * 1.5 =
        // 27.3 at 1200.
        QTest::newRow("beyond the limit at 450") << QSizeF(450, 800) << 14 * 1.2238165 * 1.5;
        QTest::newRow("beyond the limit at 1200") << QSizeF(1200, 1000) << 14 * 1.3 * 1.5;
    }
    void textScale() {
        QFETCH(QSizeF, window);
        QFETCH(double, sp14);
        ResponsiveUtils::init(window, 1.5);
        QVERIFY2(qAbs(ResponsiveUtils::sp(14) - sp14) < 1e-4, qPrintable(QString::number(ResponsiveUtils::sp(14))));
        // The scale affects only text: wp(10) is still a tenth of the column.
        QCOMPARE(ResponsiveUtils::wp(10), ResponsiveUtils::columnWidth(window.width()) / 10);
    }

    void textFloors_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("nominal");
        QTest::addColumn<double>("sp");
        QTest::addColumn<double>("readable");
        // Factor 1.2238 at 450x800: 7 is 8.57 px, raised to the caption floor of 10.
        QTest::newRow("badge at 450") << QSizeF(450, 800) << 7.0 << 10.0 << 12.0;
        QTest::newRow("caption at 450 stays") << QSizeF(450, 800) << 10.0 << 12.238165 << 12.238165;
        // Factor 0.9457 at 350x650: 12 is 11.35 px, raised to 12.
        QTest::newRow("body at 350") << QSizeF(350, 650) << 12.0 << 12.0 << 12.0;
        // Factor 1.3 in wide windows.
        QTest::newRow("hint at 700") << QSizeF(700, 900) << 7.0 << 10.0 << 12.0;
        // 8.5 * 1.3 = 11.05 passes sp as it is, but readableSp raises it to 12.
        QTest::newRow("consent line at 1200") << QSizeF(1200, 1000) << 8.5 << 11.05 << 12.0;
        QTest::newRow("heading at 1200 stays") << QSizeF(1200, 1000) << 28.0 << 36.4 << 36.4;
    }
    // sp applies the factor and a floor that depends on the nominal size, and readableSp raises
    // the result to at least 12 in these rows while leaving larger values as sp gives them.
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
        // Horizontal sides use width units and vertical sides height units, and an unset side is
        // 0: wp(6) = 27 and hp(5) = 40 at 450 x 800.
        QTest::newRow("horizontal 6, bottom 5 leaves the top at 0")
            << ResponsiveUtils::Padding{.horizontal = 6.0, .bottom = 5.0} << QMarginsF(27, 0, 27, 40);
        // top 1 gives hp(1) = 8, while the bottom, which has no value of its own, takes vertical 2
        // as hp(2) = 16.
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

    void modalSizes_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("maxHeight");
        QTest::addColumn<double>("lineHeight");
        QTest::addColumn<double>("fontFactor");
        QTest::addColumn<QMarginsF>("buttonPadding");
        // Short windows, 650 and 600 high here, take line height 1.4 and button padding of wp(4)
        // and hp(3), giving 14 and 19.5. The others use 1.5, wp(5) and hp(4), for example 22.5 and
        // 32 at 450 x 800.
        QTest::newRow("narrow and short") << QSizeF(350, 650) << 350 * 0.92 << 650 * 0.95 << 1.4 << 0.95
                                          << QMarginsF(14, 0, 14, 19.5);
        QTest::newRow("below 400 wide") << QSizeF(380, 750) << 380 * 0.88 << 750 * 0.90 << 1.5 << 1.0
                                        << QMarginsF(19, 0, 19, 30);
        QTest::newRow("start size") << QSizeF(450, 800) << 450 * 0.85 << 800 * 0.85 << 1.5 << 1.05
                                    << QMarginsF(22.5, 0, 22.5, 32);
        QTest::newRow("tablet: the column's") << QSizeF(700, 900) << 640 * 0.85 << 900 * 0.85 << 1.5 << 1.05
                                              << QMarginsF(32, 0, 32, 36);
        QTest::newRow("desktop: taller with the window") << QSizeF(1200, 1000) << 640 * 0.85 << 1000 * 0.85 << 1.5
                                                         << 1.05 << QMarginsF(32, 0, 32, 40);
        // 600 * 0.85 by the units; raised to the 544 of the reference window.
        QTest::newRow("narrow tablet keeps its reference size")
            << QSizeF(600, 900) << 544.0 << 900 * 0.85 << 1.5 << 1.05 << QMarginsF(30, 0, 30, 36);
        // hp(95) = 570 by the units; the reference 765 is cut to the window.
        QTest::newRow("short tablet: within the window") << QSizeF(700, 600) << 544.0 << 568.0 << 1.4 << 1.05
                                                         << QMarginsF(25.6, 0, 25.6, 18);
    }
    void modalSizes() {
        QFETCH(QSizeF, window);
        ResponsiveUtils::init(window);
        QFETCH(double, width);
        QFETCH(double, maxHeight);
        QFETCH(double, lineHeight);
        QFETCH(double, fontFactor);
        QFETCH(QMarginsF, buttonPadding);
        QCOMPARE(ResponsiveUtils::getModalWidth(), width);
        QCOMPARE(ResponsiveUtils::getModalMaxHeight(), maxHeight);
        QCOMPARE(ResponsiveUtils::getModalLineHeight(), lineHeight);
        // Checked within 1e-9 rather than exactly, so rounding in the factor product does not fail
        // the row.
        QVERIFY(qAbs(ResponsiveUtils::getModalTitleFontSize() - ResponsiveUtils::readableSp(18) * fontFactor) < 1e-9);
        QCOMPARE(ResponsiveUtils::getModalButtonPadding(), buttonPadding);
    }

    // The disclosure dialog's inner measures by window: narrow (below 360 of layout width) and
    // short (below 700 high) windows take the tighter ones; wide windows those of the column.
    void modalMeasures_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("contentSide");
        QTest::addColumn<double>("messagePadding");
        QTest::addColumn<double>("legalPadding");
        QTest::addColumn<double>("buttonVertical");
        QTest::addColumn<double>("logo");
        QTest::addColumn<double>("buttonSpacing");
        // At 350 x 650, which is both narrow and short, the sides, message, legal padding and
        // spacing are 4, 3, 2 and 2 percent of 350 and the logo 20 percent. The button's vertical
        // padding is 2 percent of 650, which gives 13.
        QTest::newRow("narrow and short") << QSizeF(350, 650) << 14.0 << 10.5 << 7.0 << 13.0 << 70.0 << 7.0;
        // At 380, neither narrow nor short, the percentages are 5, 3.5, 2.5 and 3, and the
        // button's vertical padding is 2.5 percent of 750. The logo is 22 percent (83.6), against
        // 24 percent from 450 up.
        QTest::newRow("below 400 wide") << QSizeF(380, 750) << 19.0 << 13.3 << 9.5 << 18.75 << 83.6 << 11.4;
        QTest::newRow("start size") << QSizeF(450, 800) << 22.5 << 15.75 << 11.25 << 20.0 << 108.0 << 13.5;
        QTest::newRow("tablet: the column's") << QSizeF(700, 900) << 32.0 << 22.4 << 16.0 << 22.5 << 153.6 << 19.2;
        QTest::newRow("desktop: the column's") << QSizeF(1200, 1000) << 32.0 << 22.4 << 16.0 << 25.0 << 153.6
                                               << 19.2;
        QTest::newRow("narrow tablet") << QSizeF(600, 900) << 30.0 << 21.0 << 15.0 << 22.5 << 144.0 << 18.0;
        // The width measures come from the 640 column as at 700 x 900, but the short height drops
        // the button's vertical padding to 2 percent of 600, which is 12.
        QTest::newRow("short tablet") << QSizeF(700, 600) << 32.0 << 22.4 << 16.0 << 12.0 << 153.6 << 19.2;
    }
    void modalMeasures() {
        QFETCH(QSizeF, window);
        ResponsiveUtils::init(window);
        QFETCH(double, contentSide);
        QFETCH(double, messagePadding);
        QFETCH(double, legalPadding);
        QFETCH(double, buttonVertical);
        QFETCH(double, logo);
        QFETCH(double, buttonSpacing);
        QCOMPARE(ResponsiveUtils::getModalContentPadding(), QMarginsF(contentSide, 0, contentSide, 0));
        QCOMPARE(ResponsiveUtils::getModalMessagePadding(),
                 QMarginsF(messagePadding, messagePadding, messagePadding, messagePadding));
        QCOMPARE(ResponsiveUtils::getModalLegalPadding(), QMarginsF(legalPadding, legalPadding, legalPadding, legalPadding));
        QCOMPARE(ResponsiveUtils::getModalButtonVerticalPadding(), QMarginsF(0, buttonVertical, 0, buttonVertical));
        QCOMPARE(ResponsiveUtils::getModalLogoSize(), logo);
        QCOMPARE(ResponsiveUtils::getModalButtonSpacing(), buttonSpacing);
    }

    // Dialogs never shrink below their size at 700 x 900 in wide windows, within the window.
    void dialogSizes_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("dialog85");
        QTest::addColumn<double>("dialogHeight30");
        QTest::newRow("mobile: the window's") << QSizeF(450, 800) << 382.5 << 240.0;
        QTest::newRow("tablet 700") << QSizeF(700, 900) << 544.0 << 270.0;
        QTest::newRow("desktop 1200: taller") << QSizeF(1200, 1000) << 544.0 << 300.0;
        QTest::newRow("narrow tablet: as at 700") << QSizeF(600, 900) << 544.0 << 270.0;
        // 30 percent of 600 would be 180; the 700 x 900 reference gives 270, which stays within
        // the 568 the window allows.
        QTest::newRow("short tablet: as at 700") << QSizeF(700, 600) << 544.0 << 270.0;
    }
    void dialogSizes() {
        QFETCH(QSizeF, window);
        QFETCH(double, dialog85);
        QFETCH(double, dialogHeight30);
        ResponsiveUtils::init(window);
        QCOMPARE(ResponsiveUtils::dialogWp(85), dialog85);
        QCOMPARE(ResponsiveUtils::dialogHp(30), dialogHeight30);
        // Outside mobile the full dialog height stops 32 short of the window: 868 at 900 high and
        // 568 at 600.
        if (!ResponsiveUtils::isMobile())
            QCOMPARE(ResponsiveUtils::dialogHp(100), window.height() - 32);
    }

    void controlHeights_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("textScale");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("kept");
        // Outside mobile a control height is capped at 56 times the text scale, so 76 becomes 56.
        // Mobile windows such as 400 x 600 and 450 x 800 keep the height given.
        QTest::newRow("76 px field at 700") << QSizeF(700, 900) << 1.0 << 76.0 << 56.0;
        QTest::newRow("30 px button at 400x600 stays") << QSizeF(400, 600) << 1.0 << 30.0 << 30.0;
        QTest::newRow("86 px tab pill at 450 stays") << QSizeF(450, 800) << 1.0 << 86.0 << 86.0;
        QTest::newRow("50 px button at 1200 stays") << QSizeF(1200, 1000) << 1.0 << 50.0 << 50.0;
        QTest::newRow("84 px at 1200") << QSizeF(1200, 1000) << 1.0 << 84.0 << 56.0;
        QTest::newRow("84 px at 1200 at 175 % stays") << QSizeF(1200, 1000) << 1.75 << 84.0 << 84.0;
        // At scale 1.75 the cap is 56 * 1.75 = 98, so 84 stays and 120 becomes 98.
        QTest::newRow("120 px at 1200 at 175 %") << QSizeF(1200, 1000) << 1.75 << 120.0 << 98.0;
    }
    void controlHeights() {
        QFETCH(QSizeF, window);
        QFETCH(double, textScale);
        QFETCH(double, height);
        QFETCH(double, kept);
        ResponsiveUtils::init(window, textScale);
        QCOMPARE(ResponsiveUtils::controlHeight(height), kept);
    }
};

// Registers the Padding struct as a meta-type so that it can serve as a QTest column and be
// fetched with QFETCH.
Q_DECLARE_METATYPE(ResponsiveUtils::Padding)

QTEST_APPLESS_MAIN(ResponsiveUtilsTest)
#include "tst_responsiveutils.moc"
