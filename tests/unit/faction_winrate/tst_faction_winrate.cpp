// The liquid sphere's surface for win rates in and out of range and for
// inputs that are not numbers, the bob's reach, the wave's shape, the loops
// that drive it (and resume where they stopped), the figure's text, a painter
// that ignores equal or unusable inputs, and the card's sums at the ends of
// an int, and the chips' capitals set in the embedded Roboto Mono.
#include "core/theme/font_registry.h"
#include "presentation/screens/performance/performance_profile_widget/faction_winrate/faction_winrate.h"
#include "presentation/screens/performance/performance_profile_widget/faction_winrate/liquid_painter.h"

#include <QFontInfo>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>

using namespace quorvalis;

namespace {

// The values that break naive arithmetic: NaN fails every ordered comparison, infinity survives
// scaling, and the ends of int overflow on one more step.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr double kPi = std::numbers::pi;

} // namespace

class TestFactionWinrate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chipCapitalsAreRobotoMono()
    {
        // The embedded fonts must be registered before any font is resolved.
        QVERIFY(FontRegistry::registerAppFonts());
        // QFontInfo reports the font actually chosen, not the one asked for, so a silent fallback
        // to a system font would show up here.
        const QFontInfo label(FactionType::chipLabel(1).font());
        QVERIFY2(label.family().startsWith(QStringLiteral("Roboto Mono")), qPrintable(label.family()));
        QVERIFY(label.fixedPitch());
        // The figures stay Rajdhani.
        QVERIFY(QFontInfo(FactionType::chipValue(1).font()).family().startsWith(QStringLiteral("Rajdhani")));
    }

    void levelOfWinRate_data()
    {
        // `level` is a y coordinate counted from the top of the box: 0 is full and 200 is empty.
        QTest::addColumn<double>("percentage");
        QTest::addColumn<double>("bob");
        QTest::addColumn<double>("level");
        // A box 200 high: amplitude 7, so the bob reaches 2.8 either way.
        QTest::addRow("empty at the bottom") << 0.0 << 0.0 << 200.0;
        // 200 * (1 - 50 / 100) = 100.
        QTest::addRow("half at mid-height") << 50.0 << 0.0 << 100.0;
        QTest::addRow("full at the top") << 100.0 << 0.0 << 0.0;
        QTest::addRow("150 fills as 100") << 150.0 << 0.0 << 0.0;
        QTest::addRow("-5 as 0") << -5.0 << 0.0 << 200.0;
        QTest::addRow("NaN as 0") << kNaN << 0.0 << 200.0;
        // Infinity counts as 0 although the huge but finite 1e300 fills to 100: values that aren't
        // finite are replaced, finite ones are clamped.
        QTest::addRow("infinity as 0") << kInf << 0.0 << 200.0;
        QTest::addRow("-0 as 0") << -0.0 << 0.0 << 200.0;
        QTest::addRow("1e300 as 100") << 1e300 << 0.0 << 0.0;
        // 0.4 * 7 = 2.8, and y grows downwards, so bob +1 moves the surface from 100 to 102.8.
        QTest::addRow("bob +1 sinks 0.4 A") << 50.0 << 1.0 << 102.8;
        QTest::addRow("bob -1 rises 0.4 A") << 50.0 << -1.0 << 97.2;
        QTest::addRow("bob 5 as 1") << 50.0 << 5.0 << 102.8;
        QTest::addRow("bob NaN as 0") << 50.0 << kNaN << 100.0;
    }
    void levelOfWinRate()
    {
        QFETCH(double, percentage);
        QFETCH(double, bob);
        QFETCH(double, level);
        QCOMPARE(liquidAmplitude(200), 7.0);
        // An absolute tolerance, because the relative comparison of QCOMPARE is of no use next to
        // an expected 0.
        QVERIFY2(qAbs(liquidLevel(percentage, bob, 200) - level) < 1e-9,
            qPrintable(QString::number(liquidLevel(percentage, bob, 200))));
    }

    void waveIsOneSinePeriodTurnedByThePhase_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("phase");
        QTest::addColumn<double>("y");
        // A 100 x 200 box at 50 %: level 100, amplitude 7.
        QTest::addRow("x 0") << 0.0 << 0.0 << 100.0;
        // y = level + amplitude * sin(2 * pi * x / w + phase). At x = 25 of 100 the sine is 1, so
        // y = 100 + 7 = 107, which is the lowest point because y grows downwards.
        QTest::addRow("x w/4 lowest") << 25.0 << 0.0 << 107.0;
        QTest::addRow("x w/2") << 50.0 << 0.0 << 100.0;
        QTest::addRow("x 3w/4 highest") << 75.0 << 0.0 << 93.0;
        QTest::addRow("x w closes the period") << 100.0 << 0.0 << 100.0;
        // A phase of pi / 2 brings the point from w/4 to x = 0, so the wave travels left as the
        // phase grows.
        QTest::addRow("phase a quarter turn") << 0.0 << kPi / 2 << 107.0;
        QTest::addRow("phase NaN as 0") << 25.0 << kNaN << 107.0;
    }
    void waveIsOneSinePeriodTurnedByThePhase()
    {
        QFETCH(double, x);
        QFETCH(double, phase);
        QFETCH(double, y);
        QVERIFY(qAbs(liquidWaveY(x, 100, 200, 50, phase, 0) - y) < 1e-9);
    }

    void crestRunsEdgeToEdgeThroughWholeX()
    {
        // Points lie at 0, 1, ... 10 and at the right edge 10.5, which makes 12. Without the last
        // one the surface would stop half a pixel short.
        const QPolygonF crest = liquidCrest(10.5, 40, 50, 0, 0);
        QCOMPARE(crest.size(), 12);
        QCOMPARE(crest.first().x(), 0.0);
        QCOMPARE(crest[1].x(), 1.0);
        QCOMPARE(crest[10].x(), 10.0);
        QCOMPARE(crest.last().x(), 10.5);
        for (const QPointF &p : crest)
            QCOMPARE(p.y(), liquidWaveY(p.x(), 10.5, 40, 50, 0, 0));
        // With a whole width the edge is already the last step, so 0 to 10 gives 11 points and no
        // duplicate.
        QCOMPARE(liquidCrest(10, 40, 50, 0, 0).size(), 11);
        // A width of zero or NaN gives no points at all.
        QVERIFY(liquidCrest(0, 40, 50, 0, 0).isEmpty());
        QVERIFY(liquidCrest(kNaN, 40, 50, 0, 0).isEmpty());
    }

    void loopsTurnAndBobAndResume_data()
    {
        // `offset` is where the loop last stopped and `progress` how far it has run since, both in
        // turns. Their sum wraps at 1; as t it gives the phase 2 * pi * t and the bob -cos(2 * pi
        // * t).
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("phase");
        QTest::addColumn<double>("bob");
        QTest::addRow("start: unturned, at the bottom") << 0.0 << 0.0 << 0.0 << -1.0;
        QTest::addRow("a quarter: level") << 0.0 << 0.25 << kPi / 2 << 0.0;
        QTest::addRow("half: at the top") << 0.0 << 0.5 << kPi << 1.0;
        QTest::addRow("three quarters: level again") << 0.0 << 0.75 << 1.5 * kPi << 0.0;
        // 0.3 + 0.2 = 0.5, half a turn: phase pi and bob 1.
        QTest::addRow("resumed from 0.3") << 0.3 << 0.2 << kPi << 1.0;
        // 0.75 + 0.5 = 1.25 wraps to 0.25, so the phase is pi / 2 and not 2.5 * pi.
        QTest::addRow("past the end wraps") << 0.75 << 0.5 << kPi / 2 << 0.0;
        QTest::addRow("NaN as 0") << kNaN << kNaN << 0.0 << -1.0;
    }
    void loopsTurnAndBobAndResume()
    {
        QFETCH(double, offset);
        QFETCH(double, progress);
        QFETCH(double, phase);
        QFETCH(double, bob);
        QVERIFY(qAbs(liquidWavePhase(offset, progress) - phase) < 1e-9);
        QVERIFY(qAbs(liquidBobAt(offset, progress) - bob) < 1e-9);
    }

    void figureText_data()
    {
        QTest::addColumn<double>("percentage");
        QTest::addColumn<QString>("text");
        QTest::addRow("0") << 0.0 << "0%";
        QTest::addRow("49.5 rounds up") << 49.5 << "50%";
        QTest::addRow("99.4") << 99.4 << "99%";
        QTest::addRow("150 as 100") << 150.0 << "100%";
        QTest::addRow("-5 as 0") << -5.0 << "0%";
        // Negative zero must not print as "-0%".
        QTest::addRow("-0") << -0.0 << "0%";
        QTest::addRow("NaN") << kNaN << "0%";
        QTest::addRow("-1e300") << -1e300 << "0%";
    }
    void figureText()
    {
        QFETCH(double, percentage);
        QFETCH(QString, text);
        QCOMPARE(liquidFigureText(percentage), text);
    }

    void painterTakesOnlyChangedUsableInputs()
    {
        LiquidPainter painter;
        QSignalSpy changed(&painter, &LiquidPainter::liquidChanged);
        // Unusable inputs land on the values the painter already holds.
        painter.setPercentage(kNaN);
        // A new painter holds 0 for percentage, phase and bob. -5 clamps to 0 and NaN becomes 0,
        // so nothing changes and no signal is sent.
        painter.setPercentage(-5);
        painter.setPhase(kNaN);
        painter.setBob(kNaN);
        QCOMPARE(changed.count(), 0);
        // 150 is stored as 100 and sends the first signal; setting 100 afterwards changes nothing.
        // The comparison thus uses the clamped value, not the raw argument.
        painter.setPercentage(150);
        QCOMPARE(painter.percentage(), 100.0);
        painter.setPercentage(100);
        painter.setBob(-3);
        QCOMPARE(painter.bob(), -1.0);
        painter.setBob(-1);
        // White is already the top colour, so this sends nothing. The two signals came from 150
        // and from bob -3, stored as -1.
        painter.setTopColor(Qt::white);
        QCOMPARE(changed.count(), 2);
        painter.setPhase(1.5);
        painter.setBottomColor(Qt::red);
        QCOMPARE(changed.count(), 4);
    }

    void countsSumAtTheEndsOfAnInt_data()
    {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<int>("sum");
        QTest::addRow("none played") << QList<int> { 0, 0, 0, 0 } << 0;
        QTest::addRow("a season") << QList<int> { 61, 52, 48, 57 } << 218;
        // Sums stop at the ends of int. Plain int addition would overflow, which C++ leaves
        // undefined.
        QTest::addRow("four largest") << QList<int> { kIntMax, kIntMax, kIntMax, kIntMax } << kIntMax;
        QTest::addRow("just past the top") << QList<int> { kIntMax, 1, 0, 0 } << kIntMax;
        QTest::addRow("below the bottom") << QList<int> { kIntMin, -1, 0, 0 } << kIntMin;
        // kIntMax + kIntMin is -1, and adding 1 gives 0: values from both ends cancel exactly.
        QTest::addRow("ends cancel") << QList<int> { kIntMax, kIntMin, 1, 0 } << 0;
    }
    void countsSumAtTheEndsOfAnInt()
    {
        QFETCH(QList<int>, counts);
        QFETCH(int, sum);
        QCOMPARE(FactionWinrateQml::total(counts[0], counts[1], counts[2], counts[3]), sum);
        // The pair sum must follow the same clamping rule as the sum of four.
        QCOMPARE(FactionWinrateQml::matches(counts[0], counts[1]), factionCountSum({ counts[0], counts[1] }));
    }
};

// Fonts need a GUI application, so the guiless main won't do here.
QTEST_MAIN(TestFactionWinrate)
#include "tst_faction_winrate.moc"
