#include "app/utils/responsiveutils.h"
#include "app/views/responsivestate.h"
#include "platform/textscalesource.h"

#include <QtTest>

namespace {
// A system whose text size the test sets, reporting each change as Windows does.
class FakeTextScaleSource : public TextScaleSource {
public:
    double value = 1.0;
    double scale() const override { return value; }
    void report(double next) {
        value = next;
        emit changed();
    }
};
} // namespace

// The system's text scale reaches the sizing: read from the stored percent, taken at start
// and again when the system reports a change of its settings.
class SystemTextScaleTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ResponsiveState::instance()->setTextScale(1.0); }

    void fromPercent_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("scale");
        QTest::newRow("absent") << QVariant() << 1.0;
        QTest::newRow("100") << QVariant(100) << 1.0;
        QTest::newRow("150") << QVariant(150) << 1.5;
        QTest::newRow("225, the largest Windows offers") << QVariant(225) << 2.25;
        QTest::newRow("as text, as a registry read may give it") << QVariant(QStringLiteral("125")) << 1.25;
        QTest::newRow("below 100") << QVariant(50) << 1.0;
        QTest::newRow("beyond 225") << QVariant(900) << 1.0;
        QTest::newRow("garbage") << QVariant(QStringLiteral("big")) << 1.0;
    }
    void fromPercent() {
        QFETCH(QVariant, stored);
        QFETCH(double, scale);
        QCOMPARE(TextScaleSource::fromPercent(stored), scale);
    }

    void followsTheSystemAtStartAndOnChange() {
        ResponsiveState &state = *ResponsiveState::instance();
        state.setWindowSize(450, 800);
        const double plain = ResponsiveUtils::sp(14);

        FakeTextScaleSource system;
        system.value = 1.5;
        state.followTextScale(system);
        QCOMPARE(state.textScale(), 1.5);
        QCOMPARE(ResponsiveUtils::sp(14), plain * 1.5);

        QSignalSpy changed(&state, &ResponsiveState::changed);
        system.report(1.25);
        QCOMPARE(state.textScale(), 1.25);
        QCOMPARE(changed.count(), 1);
        system.report(1.25);
        QCOMPARE(changed.count(), 1);
    }

    void scaleMultipliesAfterTheFloor() {
        // At 350 x 650 the factor is 0.9457: 12 would be 11.35 px and 8 would be 7.57 px,
        // raised to 12 and 10, then scaled.
        ResponsiveState &state = *ResponsiveState::instance();
        state.setWindowSize(350, 650);
        FakeTextScaleSource system;
        system.value = 1.5;
        state.followTextScale(system);
        QCOMPARE(ResponsiveUtils::sp(12), 18.0);
        QCOMPARE(ResponsiveUtils::sp(8), 15.0);
    }
};

QTEST_GUILESS_MAIN(SystemTextScaleTest)
#include "tst_systemtextscale.moc"
