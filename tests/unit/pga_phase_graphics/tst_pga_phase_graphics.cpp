// The phase panels' graphic blocks as data and geometry: the vision bar's
// shares, slots and hatch, the participation and XP rings (texts, sweep,
// hostile progress texts), the difference bar's fill, the buyback markers'
// extents and cut shapes, the death classes with their hover texts and
// legend counts, the label lanes and track layout, and the timeline's hover
// when leaving one marker and entering another in either order.

#include "presentation/screens/pga_detail/phase_views/graphics/phase_buyback_timeline_model.h"
#include "presentation/screens/pga_detail/phase_views/graphics/phase_graphics.h"
#include "presentation/screens/pga_detail/phase_views/phase_blocks.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace quorvalis;

using Reals = QList<qreal>;
using Lanes = QList<std::optional<int>>;
using Times = QList<qint64>;
using Deaths = QList<PhaseDeath>;

// The test tables carry their columns through Qt's meta-type system, so a type named in addColumn
// and QFETCH has to be known to it. A new column type of this sort needs its own entry here.
Q_DECLARE_METATYPE(Lanes)
Q_DECLARE_METATYPE(Times)
Q_DECLARE_METATYPE(Deaths)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(BuybackDeathState)

namespace {

// NaN is unequal even to itself, so rows that feed it in compare the finite result or the text
// that comes out, never the NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
// An empty optional stands for a label that got no lane and is not shown. It differs from lane 0,
// which is a real place under the markers.
const std::optional<int> kHidden;

// Reads the kinds in the order of the block's segment list, so comparing the result checks the
// left-to-right order as well as which kinds are present.
QStringList kindsOf(const PhaseBlock &bar)
{
    QStringList kinds;
    for (const QVariant &segment : bar.prop(QStringLiteral("segments")).toList())
        kinds << segment.toMap().value(QStringLiteral("kind")).toString();
    return kinds;
}

// Handed to diffBar as its value formatter. It gives digits, grouping and a minus but no plus, so
// the leading "+" expected in the bar's texts has to come from diffBar itself.
QString fmtTwo(double value)
{
    return fmtTruncated(value);
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and fetches the columns by the names given there.
// The two must agree on name and type, or QFETCH aborts the test.
class TestPgaPhaseGraphics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows sit on both sides of the first separator, 999 against 1,000, and repeat it with a
    // minus, which must not count as a digit when the groups of three are cut.
    void fmtNGroupsAndSaturates_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::addRow("999") << qint64(999) << QStringLiteral("999");
        QTest::addRow("-999") << qint64(-999) << QStringLiteral("-999");
        QTest::addRow("1000") << qint64(1000) << QStringLiteral("1,000");
        QTest::addRow("-1000") << qint64(-1000) << QStringLiteral("-1,000");
        // The smallest qint64 has no positive counterpart, so a formatter that negates first and
        // then groups would overflow on this row.
        QTest::addRow("int64 min") << kMin << QStringLiteral("-9,223,372,036,854,775,808");
        QTest::addRow("int64 max") << kMax << QStringLiteral("9,223,372,036,854,775,807");
    }

    void fmtNGroupsAndSaturates()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(fmtN(n), text);
    }

    // Converting a double outside the range of qint64 is undefined in C++, so the limits have to
    // be applied before the cast. NaN has no nearest integer and shows as 0. The last case tells
    // truncation from flooring: -12345.9 gives -12,345, where a floor would give -12,346.
    void realsShownAsIntegersSaturate()
    {
        QCOMPARE(fmtTruncated(1e300), QStringLiteral("9,223,372,036,854,775,807"));
        QCOMPARE(fmtTruncated(-1e300), QStringLiteral("-9,223,372,036,854,775,808"));
        QCOMPARE(fmtTruncated(kNaN), QStringLiteral("0"));
        QCOMPARE(fmtTruncated(-12345.9), QStringLiteral("-12,345"));
    }

    // Widths are for a bar of 302 px and exclude the gaps. With 6 and 3 wards there is one gap, so
    // 300 px are split 2 to 1 into 200 and 100. A single kind has no gap and takes all 302, and
    // three kinds share 298. A kind with no wards gets neither a segment nor a gap.
    void visionBarShowsTheKindsWithWards_data()
    {
        QTest::addColumn<qint64>("observers");
        QTest::addColumn<qint64>("sentries");
        QTest::addColumn<qint64>("dewards");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<Reals>("widths");
        QTest::addRow("none") << qint64(0) << qint64(0) << qint64(0) << QStringList() << Reals();
        QTest::addRow("6 / 0 / 3") << qint64(6) << qint64(0) << qint64(3)
                                   << QStringList { QStringLiteral("observer"), QStringLiteral("dewarded") }
                                   << Reals { 200, 100 };
        QTest::addRow("0 / 4 / 0") << qint64(0) << qint64(4) << qint64(0) << QStringList { QStringLiteral("sentry") }
                                   << Reals { 302 };
        // The -5 must drop out before the total is formed: 1 and 2 then share 300 px as 100 and
        // 200. Summed in as it stands, it would make the total -2 and the shares meaningless.
        QTest::addRow("all, negative as none")
            << qint64(1) << qint64(-5) << qint64(2)
            << QStringList { QStringLiteral("observer"), QStringLiteral("dewarded") } << Reals { 100, 200 };
        QTest::addRow("three kinds") << qint64(1) << qint64(1) << qint64(1)
                                     << QStringList { QStringLiteral("observer"), QStringLiteral("sentry"),
                                            QStringLiteral("dewarded") }
                                     << Reals { 298.0 / 3, 298.0 / 3, 298.0 / 3 };
    }

    // Follows one bar from the counts to pixels: the block supplies the kinds, shares and colours,
    // and visionSegments turns those shares into spans. The empty text is expected on every row,
    // since the block carries it even when the empty flag is off.
    void visionBarShowsTheKindsWithWards()
    {
        QFETCH(qint64, observers);
        QFETCH(qint64, sentries);
        QFETCH(qint64, dewards);
        QFETCH(QStringList, kinds);
        QFETCH(Reals, widths);
        const PhaseBlock bar = PhaseBlocks::visionBar(observers, sentries, dewards);
        QCOMPARE(kindsOf(bar), kinds);
        QCOMPARE(bar.prop(QStringLiteral("empty")).toBool(), kinds.isEmpty());
        QCOMPARE(bar.text(QStringLiteral("emptyText")), QStringLiteral("No vision activity"));

        // The shares are collected in segment order because visionSegments returns its spans by
        // index, without naming a kind.
        Reals shares;
        for (const QVariant &segment : bar.prop(QStringLiteral("segments")).toList()) {
            const QVariantMap s = segment.toMap();
            shares << s.value(QStringLiteral("share")).toDouble();
            const bool dewarded = s.value(QStringLiteral("kind")) == QStringLiteral("dewarded");
            QCOMPARE(s.value(QStringLiteral("hatched")).toBool(), dewarded);
            QCOMPARE(s.value(QStringLiteral("textColor")).toString(),
                s.value(QStringLiteral("kind")) == QStringLiteral("observer") ? QStringLiteral("inkOnAccent")
                                                                              : QStringLiteral("deepBackground"));
        }
        // 302 px: one gap of 2 px before every segment but the first.
        const QList<PhaseGraphics::Span> spans = PhaseGraphics::visionSegments(shares, 302);
        QCOMPARE(spans.size(), widths.size());
        // Rebuilds each expected start from the widths before it plus the gap. For 200 and 100 px
        // the second span must start at 202.
        qreal x = 0;
        for (qsizetype i = 0; i < spans.size(); ++i) {
            QCOMPARE(spans.at(i).x, x);
            QVERIFY(qAbs(spans.at(i).width - widths.at(i)) < 1e-9);
            x += spans.at(i).width + PhaseGraphics::kVisionGap;
        }
        // The last span has to end at the bar's right edge, so neither a trailing gap nor rounding
        // may leave a strip uncovered: 202 + 100 = 302.
        if (!spans.isEmpty())
            QVERIFY(qAbs(spans.last().x + spans.last().width - 302) < 1e-9);
    }

    // A stripe runs from (x, height) up to (x + height, 0), a 45-degree rise. Starting at x =
    // -height is what covers the top-left corner, as a stripe starting at 0 would already lean
    // away from it. The painter has to clip, because the last stripe here ends at x = 25 in a box
    // 20 wide.
    void hatchStripesRiseEveryFivePixels()
    {
        const QList<QLineF> lines = PhaseGraphics::hatchStripes(20, 10);
        // x = -10, -5, 0, 5, 10, 15.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.first(), QLineF(-10, 10, 0, 0));
        QCOMPARE(lines.last(), QLineF(15, 10, 25, 0));
        // A box with no width gives no stripes, although the stripes left of zero could be counted
        // for it.
        QVERIFY(PhaseGraphics::hatchStripes(0, 10).isEmpty());
        // Stepping by 5 px never reaches an infinite width, so the number of stripes must be
        // bounded. The test asks only that the call ends with fewer than 300000 lines, not for an
        // exact count.
        QVERIFY(PhaseGraphics::hatchStripes(kInf, 10).size() < 300000);
    }

    // Text and sweep are derived separately from the percentage. 62.5 is rounded to "63%" for the
    // text, while the sweep uses the unrounded value: 62.5 x 3.6 = 225 degrees, where 63 would
    // give 226.8. Values are held to 0..100 for both, and an absent or NaN value shows a dash with
    // no arc.
    void participationRingTextAndSweep_data()
    {
        QTest::addColumn<std::optional<double>>("percent");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("sweep");
        QTest::addRow("absent") << std::optional<double>() << QStringLiteral("\u2014") << 0.0;
        QTest::addRow("NaN") << std::optional<double>(kNaN) << QStringLiteral("\u2014") << 0.0;
        QTest::addRow("62.5") << std::optional<double>(62.5) << QStringLiteral("63%") << 225.0;
        QTest::addRow("140") << std::optional<double>(140) << QStringLiteral("100%") << 360.0;
        QTest::addRow("-5") << std::optional<double>(-5) << QStringLiteral("0%") << 0.0;
        QTest::addRow("1e300") << std::optional<double>(1e300) << QStringLiteral("100%") << 360.0;
        QTest::addRow("half rounds away from zero") << std::optional<double>(0.5) << QStringLiteral("1%") << 1.8;
    }

    // The block's own percent and stroke are passed on to the geometry, so this covers the values
    // the block hands over as well as the arithmetic.
    void participationRingTextAndSweep()
    {
        QFETCH(std::optional<double>, percent);
        QFETCH(QString, text);
        QFETCH(qreal, sweep);
        const PhaseBlock ring = PhaseBlocks::participationRing(percent);
        QCOMPARE(ring.text(QStringLiteral("text")), text);
        const PhaseGraphics::RingGeometry g = PhaseGraphics::ring(
            72, 72, ring.prop(QStringLiteral("percent")).toDouble(), ring.prop(QStringLiteral("stroke")).toDouble());
        QCOMPARE(g.centre, QPointF(36, 36));
        // The radius runs to the middle of the stroke, which keeps the whole stroke within the
        // box: (72 - 7) / 2 = 32.5. A change to the block's stroke moves this number.
        QCOMPARE(g.radius, 32.5);
        QVERIFY(qAbs(g.sweep - sweep) < 1e-9);
    }

    // The painter is fed unclamped values too (the XP ring's -100..100):
    // no sweep goes past one turn, and nothing that is not a number turns.
    void ringSweepIsCappedAtOneTurn_data()
    {
        // The sign sets the direction of the turn, so -25 gives -90 degrees and the cap applies at
        // both -360 and 360. Infinity is not treated as a very large percentage: it gives no
        // sweep, just as NaN does, while the finite -1e300 is capped.
        QTest::addColumn<qreal>("percent");
        QTest::addColumn<qreal>("sweep");
        QTest::addRow("-25") << -25.0 << -90.0;
        QTest::addRow("250") << 250.0 << 360.0;
        QTest::addRow("-1e300") << -1e300 << -360.0;
        QTest::addRow("inf") << kInf << 0.0;
        QTest::addRow("NaN") << kNaN << 0.0;
    }

    void ringSweepIsCappedAtOneTurn()
    {
        QFETCH(qreal, percent);
        QFETCH(qreal, sweep);
        QCOMPARE(PhaseGraphics::ring(76, 76, percent, 6).sweep, sweep);
        // The radius follows the width alone: (76 - 6) / 2 = 35 even in a box only 40 high, where
        // the shorter side would give 17.
        QCOMPARE(PhaseGraphics::ring(76, 40, percent, 6).radius, 35.0);
    }

    // Joins each row's label, value and colour into one string, so a single comparison covers the
    // order of the rows as well. The missing first argument reaches the nested ring as a dash. The
    // largest qint64 is expected without separators: these rows do not group digits as fmtN does.
    void kpCardRowsByColour()
    {
        const PhaseBlock card = PhaseBlocks::kpCard(std::nullopt, 7, 3, kMax);
        QCOMPARE(card.prop(QStringLiteral("ring")).toMap().value(QStringLiteral("text")).toString(),
            QStringLiteral("\u2014"));
        QStringList rows;
        for (const QVariant &row : card.prop(QStringLiteral("rows")).toList()) {
            const QVariantMap r = row.toMap();
            rows << r.value(QStringLiteral("label")).toString() + u' ' + r.value(QStringLiteral("value")).toString()
                    + u' ' + r.value(QStringLiteral("color")).toString();
        }
        QCOMPARE(rows,
            QStringList({ QStringLiteral("KILLS 7 good"), QStringLiteral("DEATHS 3 bad"),
                QStringLiteral("ASSISTS 9223372036854775807 primary") }));
    }

    // The percentage is the first number over the second, times 100: 350/600 gives 350 / 6, about
    // 58.33. The line repeats the given text unchanged, blanks included, even when it cannot be
    // parsed, so a bad value empties the ring but stays readable beside it.
    void levelProgressParses_data()
    {
        QTest::addColumn<std::optional<QString>>("progress");
        QTest::addColumn<qreal>("percent");
        QTest::addColumn<QString>("line");
        QTest::addRow("350/600") << std::optional<QString>(QStringLiteral("350/600")) << 350.0 / 6
                                 << QStringLiteral("350/600 to next");
        QTest::addRow("blanks") << std::optional<QString>(QStringLiteral(" 350 / 600 ")) << 350.0 / 6
                                << QStringLiteral(" 350 / 600  to next");
        QTest::addRow("700/600 full") << std::optional<QString>(QStringLiteral("700/600")) << 100.0
                                      << QStringLiteral("700/600 to next");
        // A zero divisor must be caught before dividing, since 0/0 would yield NaN. The text is
        // still shown, because only the ring depends on the ratio.
        QTest::addRow("0/0") << std::optional<QString>(QStringLiteral("0/0")) << 0.0 << QStringLiteral("0/0 to next");
        QTest::addRow("abc") << std::optional<QString>(QStringLiteral("abc")) << 0.0 << QStringLiteral("abc to next");
        QTest::addRow("a/b") << std::optional<QString>(QStringLiteral("a/600")) << 0.0
                             << QStringLiteral("a/600 to next");
        // Overflowing text is not a finite number: it counts as 0.
        QTest::addRow("-1e999/1") << std::optional<QString>(QStringLiteral("-1e999/1")) << 0.0
                                  << QStringLiteral("-1e999/1 to next");
        // Here the overflow is in the divisor. Counted as 0, it leads to the same result as a zero
        // divisor, an empty ring.
        QTest::addRow("1/1e999") << std::optional<QString>(QStringLiteral("1/1e999")) << 0.0
                                 << QStringLiteral("1/1e999 to next");
        QTest::addRow("inf/1") << std::optional<QString>(QStringLiteral("inf/1")) << 0.0
                               << QStringLiteral("inf/1 to next");
        // No lower bound, but never past one turn: as -600/600 draws.
        QTest::addRow("-1e300/1") << std::optional<QString>(QStringLiteral("-1e300/1")) << -100.0
                                  << QStringLiteral("-1e300/1 to next");
        // A ratio past any real is still one turn, as -1e300/1 is.
        QTest::addRow("-1e300/1e-300") << std::optional<QString>(QStringLiteral("-1e300/1e-300")) << -100.0
                                       << QStringLiteral("-1e300/1e-300 to next");
        QTest::addRow("-150/600") << std::optional<QString>(QStringLiteral("-150/600")) << -25.0
                                  << QStringLiteral("-150/600 to next");
        // Both numbers are finite, but their quotient overflows a double to infinity. It has to be
        // capped to 100 before it reaches the ring geometry, which would draw nothing for
        // infinity.
        QTest::addRow("1e300/1e-300") << std::optional<QString>(QStringLiteral("1e300/1e-300")) << 100.0
                                      << QStringLiteral("1e300/1e-300 to next");
        // An empty text and an absent one are treated alike: no " to next" is added, so the line
        // stays empty and is hidden.
        QTest::addRow("empty") << std::optional<QString>(QString()) << 0.0 << QString();
        QTest::addRow("absent") << std::optional<QString>() << 0.0 << QString();
    }

    void levelProgressParses()
    {
        QFETCH(std::optional<QString>, progress);
        QFETCH(qreal, percent);
        QFETCH(QString, line);
        const PhaseBlock block = PhaseBlocks::levelBlock(7, 2150, progress);
        // An absolute tolerance is used because values such as 350 / 6 have no exact binary form.
        QVERIFY(qAbs(block.prop(QStringLiteral("ringPercent")).toDouble() - percent) < 1e-9);
        // The table has no column for visibility: the line is shown exactly when its expected text
        // is not empty.
        QCOMPARE(block.prop(QStringLiteral("showProgress")).toBool(), !line.isEmpty());
        QCOMPARE(block.text(QStringLiteral("progress")), line);
        // Carries the percentage on to the drawn arc, negative ones included: -25 becomes -90
        // degrees, and 350 / 6 becomes 210.
        QCOMPARE(
            PhaseGraphics::ring(76, 76, block.prop(QStringLiteral("ringPercent")).toDouble(), 6).sweep, percent * 3.6);
    }

    // A missing level and missing XP differ: the level shows a dash, the XP counts as 0. The XP
    // text is grouped over the whole qint64 range, as the smallest value checks.
    void levelBlockTexts()
    {
        const PhaseBlock absent = PhaseBlocks::levelBlock(std::nullopt, std::nullopt, std::nullopt);
        QCOMPARE(absent.text(QStringLiteral("level")), QStringLiteral("\u2014"));
        QCOMPARE(absent.text(QStringLiteral("xp")), QStringLiteral("0 XP"));
        QCOMPARE(absent.text(QStringLiteral("label")), QStringLiteral("LEVEL @ 10 MIN"));
        const PhaseBlock given = PhaseBlocks::levelBlock(9, 12345, QStringLiteral("350/600"));
        QCOMPARE(given.text(QStringLiteral("level")), QStringLiteral("9"));
        QCOMPARE(given.text(QStringLiteral("xp")), QStringLiteral("12,345 XP"));
        QCOMPARE(PhaseBlocks::levelBlock(1, kMin, std::nullopt).text(QStringLiteral("xp")),
            QStringLiteral("-9,223,372,036,854,775,808 XP"));
    }

    // The fill is |value| / max of half the bar, to the right of the centre for a positive value
    // and to the left for a negative one. On 200 px, 750 of 1500 covers 50 px from x = 100, and
    // -300 of 1500 covers 20 px from x = 80 up to the centre.
    void diffBarFillsFromTheCentre_data()
    {
        QTest::addColumn<qreal>("value");
        QTest::addColumn<qreal>("max");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<qreal>("fillX");
        QTest::addColumn<qreal>("fillWidth");
        // On a 200-px bar: half is 100.
        QTest::addRow("750 of 1500") << 750.0 << 1500.0 << QStringLiteral("+750") << QStringLiteral("good") << 100.0
                                     << 50.0;
        // Only the fill is limited to its half of the bar. The text keeps the real -3,000, so the
        // number still tells how far past the maximum it is.
        QTest::addRow("-3000 of 1500") << -3000.0 << 1500.0 << QStringLiteral("-3,000") << QStringLiteral("bad") << 0.0
                                       << 100.0;
        QTest::addRow("-300 of 1500") << -300.0 << 1500.0 << QStringLiteral("-300") << QStringLiteral("bad") << 80.0
                                      << 20.0;
        QTest::addRow("0") << 0.0 << 1500.0 << QStringLiteral("0") << QStringLiteral("body") << 100.0 << 0.0;
        // With a maximum of 0 there is no scale to divide by, so nothing is filled. Text and tone
        // do not depend on the maximum and stay "+750" and good.
        QTest::addRow("max 0") << 750.0 << 0.0 << QStringLiteral("+750") << QStringLiteral("good") << 100.0 << 0.0;
        // NaN is neither above nor below zero, so it gets the neutral tone, no sign and no fill,
        // exactly like 0.
        QTest::addRow("NaN") << kNaN << 1500.0 << QStringLiteral("0") << QStringLiteral("body") << 100.0 << 0.0;
        QTest::addRow("1e300") << 1e300 << 300.0 << QStringLiteral("+9,223,372,036,854,775,807")
                               << QStringLiteral("good") << 100.0 << 100.0;
    }

    void diffBarFillsFromTheCentre()
    {
        QFETCH(qreal, value);
        QFETCH(qreal, max);
        QFETCH(QString, text);
        QFETCH(QString, tone);
        QFETCH(qreal, fillX);
        QFETCH(qreal, fillWidth);
        const PhaseBlock bar = PhaseBlocks::diffBar(QStringLiteral("Gold diff"), value, max, fmtTwo);
        QCOMPARE(bar.text(QStringLiteral("label")), QStringLiteral("GOLD DIFF"));
        QCOMPARE(bar.text(QStringLiteral("valueText")), text);
        QCOMPARE(bar.text(QStringLiteral("toneColor")), tone);
        // The fraction is the only thing handed from the block to the geometry, so it has to carry
        // the sign that picks the side.
        const PhaseGraphics::Span fill = PhaseGraphics::diffFill(200, bar.prop(QStringLiteral("fraction")).toDouble());
        QCOMPARE(fill.width, fillWidth);
        // A fill of zero width paints nothing, so its position is compared only when there is
        // something to see.
        if (fillWidth > 0)
            QCOMPARE(fill.x, fillX);
        QCOMPARE(PhaseGraphics::diffCentreLine(200), 99.5);
    }

    // Extents are for a marker size of 10. An outline adds 2 px on each side, giving 14. A used
    // death takes 17 with or without the outline, as the ring around it reaches further out than
    // the outline would.
    void markerExtentsAndCuts_data()
    {
        QTest::addColumn<BuybackDeathState>("state");
        QTest::addColumn<bool>("outlined");
        QTest::addColumn<qreal>("extent");
        QTest::addRow("ready plain") << BuybackDeathState::ready << false << 10.0;
        QTest::addRow("exposed plain") << BuybackDeathState::exposed << false << 10.0;
        QTest::addRow("ready outlined") << BuybackDeathState::ready << true << 14.0;
        QTest::addRow("exposed outlined") << BuybackDeathState::exposed << true << 14.0;
        QTest::addRow("used plain") << BuybackDeathState::used << false << 17.0;
        QTest::addRow("used outlined") << BuybackDeathState::used << true << 17.0;
    }

    void markerExtentsAndCuts()
    {
        QFETCH(BuybackDeathState, state);
        QFETCH(bool, outlined);
        QFETCH(qreal, extent);
        QCOMPARE(PhaseGraphics::markerExtent(state, 10, outlined), extent);

        // The layers grow from the 10-px square centred in the marker's box.
        const QRectF area(0, 0, extent, extent);
        // The shapes are placed from the centre of the box, not from its corner, so the fill is 10
        // px wide in a box of 10, 14 or 17 alike. In the box of 10 the outline and ring paths
        // reach past its edges.
        const qreal c = extent / 2;
        using PhaseGraphics::MarkerCut;
        QCOMPARE(PhaseGraphics::markerShape(MarkerCut::fill, area, 10).boundingRect(), QRectF(c - 5, c - 5, 10, 10));
        QCOMPARE(PhaseGraphics::markerShape(MarkerCut::outline, area, 10).boundingRect(), QRectF(c - 7, c - 7, 14, 14));
        // The ring's path spans 15.5 px, which in the 17-px box of a used marker leaves 0.75 px
        // free on each side.
        QCOMPARE(PhaseGraphics::markerShape(MarkerCut::ring, area, 10).boundingRect(),
            QRectF(c - 7.75, c - 7.75, 15.5, 15.5));
        // Top-left and bottom-right corners cut, the other two square: a cut
        // 2 px along the top and 2 x tan 61 degrees down the side.
        const QPainterPath fill = PhaseGraphics::markerShape(MarkerCut::fill, area, 10);
        // Probe points lie a little inside the square, since a point exactly on the edge would
        // make contains() depend on rounding. The cut leaves the side at 2 x tan 61 degrees, about
        // 3.61 px down, so 0.3 px in from the left, 3.7 down is inside the shape.
        const QPointF topLeft(c - 5, c - 5);
        QVERIFY(!fill.contains(topLeft + QPointF(0.3, 0.3)));
        QVERIFY(fill.contains(topLeft + QPointF(2.2, 0.3)));
        QVERIFY(fill.contains(topLeft + QPointF(0.3, 3.7)));
        // This point pins the angle. At 0.3 px from the left the cut lies at about 3.61 x (1 -
        // 0.15) = 3.07 px, so 2.5 is still cut away. A 45-degree cut of 2 px would lie at 1.7
        // there and leave the point inside.
        QVERIFY(!fill.contains(topLeft + QPointF(0.3, 2.5)));
        QVERIFY(fill.contains(QPointF(c + 4.7, c - 4.7)));
        QVERIFY(!fill.contains(QPointF(c + 4.7, c + 4.7)));
        QVERIFY(fill.contains(QPointF(c - 4.7, c + 4.7)));
    }

    // Having bought back outranks everything else: with the used flag set the class is used,
    // whether or not the other flag is. Only without it does the first flag decide between ready
    // and exposed. This keeps each death in exactly one class.
    void deathsAreClassedOnce_data()
    {
        QTest::addColumn<bool>("had");
        QTest::addColumn<bool>("used");
        QTest::addColumn<BuybackDeathState>("state");
        QTest::addColumn<QString>("hover");
        QTest::addColumn<QString>("color");
        QTest::addRow("ready") << true << false << BuybackDeathState::ready
                               << QStringLiteral("34:05 \u00B7 died with buyback ready") << QStringLiteral("good");
        QTest::addRow("exposed") << false << false << BuybackDeathState::exposed
                                 << QStringLiteral("34:05 \u00B7 died without buyback gold") << QStringLiteral("bad");
        QTest::addRow("used without gold")
            << false << true << BuybackDeathState::used << QStringLiteral("34:05 \u00B7 died and bought back")
            << QStringLiteral("accent");
        QTest::addRow("both") << true << true << BuybackDeathState::used
                              << QStringLiteral("34:05 \u00B7 died and bought back") << QStringLiteral("accent");
    }

    void deathsAreClassedOnce()
    {
        QFETCH(bool, had);
        QFETCH(bool, used);
        QFETCH(BuybackDeathState, state);
        QFETCH(QString, hover);
        QFETCH(QString, color);
        // The time is in seconds: 2045 = 34 x 60 + 5, shown as 34:05. The two flags follow in the
        // order had, used, and swapping them would still compile.
        const PhaseDeath death { 2045, had, used };
        QCOMPARE(PhaseBlocks::deathState(death), state);
        QCOMPARE(PhaseBlocks::buybackHoverText(death), hover);
        // Taking the entry with value(0) instead of at(0) means an empty list yields an empty map,
        // so the comparisons below fail normally instead of ending the run.
        const QVariantMap entry = PhaseBlocks::buybackTimeline({ death }, 1800, 3600)
                                      .prop(QStringLiteral("deaths"))
                                      .toList()
                                      .value(0)
                                      .toMap();
        QCOMPARE(entry.value(QStringLiteral("hoverText")).toString(), hover);
        QCOMPARE(entry.value(QStringLiteral("color")).toString(), color);
        // The ring is reserved for used deaths, in step with the larger extent that markerExtent
        // gives them.
        QCOMPARE(entry.value(QStringLiteral("ring")).toBool(), state == BuybackDeathState::used);
        QCOMPARE(entry.value(QStringLiteral("timeText")).toString(), QStringLiteral("34:05"));
    }

    // The counts are texts in the order ready, exposed, used, and a class without deaths still
    // shows "0".
    void legendCountsEachClass_data()
    {
        QTest::addColumn<Deaths>("deaths");
        QTest::addColumn<QStringList>("counts");
        QTest::addColumn<bool>("usedMarker");
        QTest::addRow("ready, ready, exposed")
            << Deaths { { 1900, true, false }, { 2000, true, false }, { 2100, false, false } }
            << QStringList { QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0") } << false;
        QTest::addRow("one used") << Deaths { { 1900, false, true } }
                                  << QStringList { QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1") }
                                  << true;
    }

    // The same counts are checked twice, as the legend's named texts and inside its entries,
    // because both are exposed and must not drift apart.
    void legendCountsEachClass()
    {
        QFETCH(Deaths, deaths);
        QFETCH(QStringList, counts);
        QFETCH(bool, usedMarker);
        const PhaseBlock legend = PhaseBlocks::buybackLegend(deaths);
        QCOMPARE(QStringList({ legend.text(QStringLiteral("ready")), legend.text(QStringLiteral("exposed")),
                     legend.text(QStringLiteral("used")) }),
            counts);
        const QVariantList entries = legend.prop(QStringLiteral("entries")).toList();
        QCOMPARE(entries.size(), 3);
        const QStringList keys { QStringLiteral("bb-legend-ready"), QStringLiteral("bb-legend-exposed"),
            QStringLiteral("bb-legend-used") };
        const QStringList labels { QStringLiteral("Buyback ready"), QStringLiteral("No buyback"),
            QStringLiteral("used") };
        for (int i = 0; i < 3; ++i) {
            const QVariantMap entry = entries.at(i).toMap();
            QCOMPARE(entry.value(QStringLiteral("key")).toString(), keys.at(i));
            QCOMPARE(entry.value(QStringLiteral("label")).toString(), labels.at(i));
            QCOMPARE(entry.value(QStringLiteral("count")).toString(), counts.at(i));
            // The ready and exposed entries keep their marker even at a count of 0. The used entry
            // shows one only when at least one death was bought back.
            QCOMPARE(entry.value(QStringLiteral("showMarker")).toBool(), i < 2 || usedMarker);
        }
        // Timeline and legend are built from the same deaths, and the order of the children is
        // fixed: the timeline comes first.
        const PhaseBlock readiness = PhaseBlocks::buybackReadiness(deaths, 1800, 3600);
        QCOMPARE(readiness.children.size(), 2);
        QCOMPARE(readiness.children.at(0).kind, QStringLiteral("buybackTimeline"));
        QCOMPARE(readiness.children.at(1).kind, QStringLiteral("buybackLegend"));
    }

    // A label is centred on its marker and then pushed back inside the track. For a width of 30, x
    // = 5 would start at -10 and is held at 0, and x = 590 would start at 575 and is held at 600 -
    // 30 = 570.
    void labelLeftStaysInside()
    {
        QCOMPARE(PhaseGraphics::buybackLabelLeft(300, 30, 600), 285.0);
        QCOMPARE(PhaseGraphics::buybackLabelLeft(5, 30, 600), 0.0);
        QCOMPARE(PhaseGraphics::buybackLabelLeft(590, 30, 600), 570.0);
        // Wider than the track: at its left edge.
        QCOMPARE(PhaseGraphics::buybackLabelLeft(300, 900, 600), 0.0);
    }

    // Lane 0 lies below the markers and is tried first, lane 1 above them. The first and last
    // labels by position are served before those between, which take what room is left or are
    // hidden.
    void labelLanes_data()
    {
        QTest::addColumn<Reals>("xs");
        QTest::addColumn<Reals>("widths");
        QTest::addColumn<Lanes>("lanes");
        QTest::addRow("none") << Reals() << Reals() << Lanes();
        QTest::addRow("single") << Reals { 300 } << Reals { 30 } << Lanes { 0 };
        QTest::addRow("apart") << Reals { 20, 300, 590 } << Reals { 30, 30, 30 } << Lanes { 0, 0, 0 };
        QTest::addRow("same-second pair") << Reals { 300, 300 } << Reals { 30, 30 } << Lanes { 0, 1 };
        // The first label takes the lower lane and the last one the upper, so the middle one finds
        // both taken. Served from left to right instead, the last would be the hidden one.
        QTest::addRow("same-second triple")
            << Reals { 300, 300, 300 } << Reals { 30, 30, 30 } << Lanes { 0, kHidden, 1 };
        // Ordered by position, equal ones in log order.
        QTest::addRow("log order is not position order")
            << Reals { 590, 20, 300 } << Reals { 30, 30, 30 } << Lanes { 0, 0, 0 };
        QTest::addRow("middle goes up when the lower lane is taken")
            << Reals { 100, 120, 400 } << Reals { 30, 30, 30 } << Lanes { 0, 1, 0 };
        // 6 px between two labels of one lane is enough, 5 is not.
        QTest::addRow("6 px apart") << Reals { 100, 136 } << Reals { 30, 30 } << Lanes { 0, 0 };
        QTest::addRow("5 px apart") << Reals { 100, 135 } << Reals { 30, 30 } << Lanes { 0, 1 };
        // The labels span 85 to 115, 95 to 125 and 105 to 135. The second overlaps the first and
        // goes up, the third overlaps both and is hidden. The one at 400 is clear of them all and
        // keeps the lower lane.
        QTest::addRow("crowded middle hidden")
            << Reals { 100, 110, 120, 400 } << Reals { 30, 30, 30, 30 } << Lanes { 0, 1, kHidden, 0 };
    }

    void labelLanes()
    {
        QFETCH(Reals, xs);
        QFETCH(Reals, widths);
        QFETCH(Lanes, lanes);
        QCOMPARE(PhaseGraphics::buybackLabelLanes(xs, widths, 600), lanes);
    }

    // A position is the share of the axis that has passed, times the 600 px: 1860 lies 60 of 1800
    // seconds in, at 20 px. The offset is the room kept above the markers, 14 px of label plus 2
    // px of gap, and is 0 while no label is in the upper lane.
    void trackLayout_data()
    {
        QTest::addColumn<Times>("times");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<Reals>("xs");
        QTest::addColumn<Lanes>("lanes");
        QTest::addColumn<qreal>("offset");
        QTest::addRow("31:00, 45:00, 59:30") << Times { 1860, 2700, 3570 } << qint64(1800) << qint64(3600)
                                             << Reals { 20, 300, 590 } << Lanes { 0, 0, 0 } << 0.0;
        QTest::addRow("same second") << Times { 2700, 2700 } << qint64(1800) << qint64(3600) << Reals { 300, 300 }
                                     << Lanes { 0, 1 } << 16.0;
        QTest::addRow("three at one second") << Times { 2700, 2700, 2700 } << qint64(1800) << qint64(3600)
                                             << Reals { 300, 300, 300 } << Lanes { 0, kHidden, 1 } << 16.0;
        // Deaths outside the axis stay on the track, held at its nearest end, so no marker is lost
        // or drawn outside.
        QTest::addRow("outside the axis")
            << Times { 1500, 4000 } << qint64(1800) << qint64(3600) << Reals { 0, 600 } << Lanes { 0, 0 } << 0.0;
        // An axis of no length must not divide by zero. The start still maps to 0, and a death one
        // second later already lands at the far end.
        QTest::addRow("end at start") << Times { 1800, 1801 } << qint64(1800) << qint64(1800) << Reals { 0, 600 }
                                      << Lanes { 0, 0 } << 0.0;
        QTest::addRow("end before start")
            << Times { 1700 } << qint64(1800) << qint64(1700) << Reals { 0 } << Lanes { 0 } << 0.0;
        // The span from the smallest to the largest qint64 does not fit in a qint64, so
        // subtracting the two as they stand would overflow. Both ends must still land exactly at 0
        // and 600.
        QTest::addRow("int64 ends") << Times { kMin, kMax } << kMin << kMax << Reals { 0, 600 } << Lanes { 0, 0 }
                                    << 0.0;
    }

    void trackLayout()
    {
        QFETCH(Times, times);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(Reals, xs);
        QFETCH(Lanes, lanes);
        QFETCH(qreal, offset);
        // Parentheses are needed here: they make one width of 30 per death, where braces would be
        // read as a list of elements.
        const Reals widths(times.size(), 30);
        const PhaseGraphics::TimelineLayout layout = PhaseGraphics::buybackTrack(times, start, end, 600, widths, 14);
        QCOMPARE(layout.labels.size(), times.size());
        for (qsizetype i = 0; i < times.size(); ++i) {
            const PhaseGraphics::TimelineLabel &label = layout.labels.at(i);
            QCOMPARE(label.markerX, xs.at(i));
            QCOMPARE(label.lane, lanes.at(i));
            QCOMPARE(label.labelLeft, PhaseGraphics::buybackLabelLeft(xs.at(i), 30, 600));
            // Upper labels end 2 px over the marker boxes, lower ones start
            // 2 px under them.
            QCOMPARE(label.labelTop, label.lane == 1 ? 0.0 : offset + 20);
        }
        QCOMPARE(layout.laneOffset, offset);
        QCOMPARE(layout.trackCentre, offset + 9);
        // Adds up as the upper room, the 18-px marker box with its 2-px gap, and the lower label:
        // 34 px without an upper lane, 16 + 20 + 14 = 50 with one. The lower label's height counts
        // in either case.
        QCOMPARE(layout.height, 14 + offset + 20);
    }

    // No call asks for a layout: the getters have to reflect whatever the setters were given last.
    // The numbers match the track layout for the same times, with the last label held at 570 to
    // stay inside 600 px.
    void timelineModelLaysOutOnRead()
    {
        PhaseBuybackTimelineModel model;
        model.setDeaths(PhaseBlocks::buybackTimeline(
            { { 1860, true, false }, { 2700, false, false }, { 3570, false, true } }, 1800, 3600)
                            .prop(QStringLiteral("deaths"))
                            .toList());
        model.setTrackWidth(600);
        model.setLabelWidths({ 30, 30, 30 });
        model.setLabelHeight(14);
        QCOMPARE(model.count(), 3);
        QCOMPARE(model.markerX(0), 20.0);
        QCOMPARE(model.markerX(2), 590.0);
        QCOMPARE(model.labelLeft(2), 570.0);
        QCOMPARE(model.lane(1), 0);
        QCOMPARE(model.areaHeight(), 34.0);
        // An index past the last death is answered with -1 and not with a failed access.
        QCOMPARE(model.lane(7), -1);
        // The revision has to grow when the geometry changes, as this is how a reader learns that
        // positions it fetched earlier are out of date. Halving the track halves the marker's
        // position from 590 to 295.
        const int revision = model.revision();
        model.setTrackWidth(300);
        QVERIFY(model.revision() > revision);
        QCOMPARE(model.markerX(2), 295.0);
    }

    // Each marker's hover arrives after the frame; leaving A and entering B
    // land together in either order, and only B's card is left.
    void hoverMovesStraightToTheNextMarker_data()
    {
        QTest::addColumn<bool>("exitFirst");
        QTest::addRow("exit A, enter B") << true;
        QTest::addRow("enter B, exit A") << false;
    }

    void hoverMovesStraightToTheNextMarker()
    {
        QFETCH(bool, exitFirst);
        PhaseBuybackTimelineModel model;
        model.setDeaths(PhaseBlocks::buybackTimeline({ { 1900, true, false }, { 2000, true, false } }, 1800, 3600)
                            .prop(QStringLiteral("deaths"))
                            .toList());
        // The rectangle belongs to the marker being entered and is kept as the tip's bounds. The
        // second marker gets a different one below, so bounds left over from the first would show.
        model.enter(0, QRectF(-100, -50, 600, 400));
        QCOMPARE(model.hovered(), 0);
        QVERIFY(model.cardShown());
        QList<int> seen;
        // Records the hovered index at the moment of each signal. This proves that the last
        // notification already carries the final state, which reading the model afterwards could
        // not show.
        connect(&model, &PhaseBuybackTimelineModel::hoveredChanged, &model, [&] { seen << model.hovered(); });
        // In the first order the card is hidden and shown again. In the second the new marker
        // replaces the old one at once, and the late exit of marker 0 must be ignored because it
        // is no longer the hovered one.
        if (exitFirst) {
            model.exit(0);
            model.enter(1, QRectF(-200, -50, 600, 400));
        } else {
            model.enter(1, QRectF(-200, -50, 600, 400));
            model.exit(0);
        }
        QCOMPARE(model.hovered(), 1);
        QCOMPARE(model.tipBounds(), QRectF(-200, -50, 600, 400));
        QCOMPARE(seen.last(), 1);
        // A stale exit changes nothing; the card's own exit hides it.
        model.exit(0);
        QCOMPARE(model.hovered(), 1);
        model.exit(1);
        QVERIFY(!model.cardShown());
        // A rebuild with fewer deaths than the hovered index shows no card.
        model.enter(1, {});
        model.setDeaths(model.deaths().mid(0, 1));
        QVERIFY(!model.cardShown());
    }
};

// Starts only a QCoreApplication, so the tests run without a display. They must therefore keep to
// data and plain geometry: anything that measures text with fonts needs a GUI application, and
// label widths are passed in as numbers. The moc include that follows is required because the
// class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestPgaPhaseGraphics)
#include "tst_pga_phase_graphics.moc"
