// The all-stats wheel without a canvas: sectors per run of one category,
// tips on the ring scale, the dashed ring at score 5, what a focus dims and
// rings, the accessibility nodes outside the names; and the painter's rules
// for what a change works out again and when the polygon's glow is blurred.
#include "core/theme/font_registry.h"
#include "presentation/screens/performance/role_insights/all_stats/ri_all_stats_radar.h"
#include "presentation/screens/performance/role_insights/all_stats/ri_all_stats_web_painter.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>

using namespace quorvalis;

// Lets a std::optional<QString> travel through QVariant, which is how addColumn and QFETCH carry
// the focus cells of focusDimsTheRest. The macro specialises a Qt template, so it stands at global
// scope, outside the namespaces.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a stat that has data and whose label equals its key. The short label is the first three
// characters in capitals, so "gpm" becomes "GPM" and "net_worth" becomes "NET";
// labelsTakeTheVerdictColour relies on this. Without a verdict argument the stat carries none.
RiStat stat(const QString &key, RiCategory category, double score = 5, std::optional<RiVerdict> verdict = std::nullopt)
{
    RiStat s;
    s.key = key;
    s.label = key;
    s.shortLabel = key.left(3).toUpper();
    s.category = category;
    s.score = score;
    s.verdict = verdict;
    s.hasData = true;
    return s;
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// The same direction whatever turns lie between.
bool sameAngle(double a, double b)
{
    // std::remainder folds the difference into -pi to pi, so 3 pi / 2 against -pi / 2 gives 2 pi
    // and then 0. The result cannot tell no turn from a full turn, so a sweep has to be measured
    // by plain subtraction.
    const double d = std::remainder(a - b, 2 * kPi);
    return std::abs(d) < 1e-9;
}

// Each call allocates a new shared vector, even for equal contents. The painter case depends on
// that: it passes one list twice to get no change, then calls this again to get a change.
RiStatList listOf(RiStatVector stats)
{
    return RiStatList(std::make_shared<const RiStatVector>(std::move(stats)));
}

} // namespace

// The cases share one const fixture, and a case that needs another score changes its own copy, so
// no case depends on the order of the run. Geometry comes first and is handed, with the same
// stats, to the wheel, player, tip and node functions. Index i therefore means the same spoke in
// tips, dots, labels and opacities, while sectors and nodes are indexed by run.
class TestRiAllStatsRadar : public QObject
{
    Q_OBJECT

    // Economy twice, survival, economy again: three sectors on a 300 wheel
    // (R = 100 about (150, 150)).
    const RiStatVector m_alternating { stat("gpm", RiCategory::economy, 0), stat("xpm", RiCategory::economy, 10),
        stat("deaths", RiCategory::survival, 5, RiVerdict::areaToImprove),
        stat("net_worth", RiCategory::economy, 7.5, RiVerdict::strength) };

private Q_SLOTS:
    // Runs before the other cases, and a failure here stops them all. The label font and the glyph
    // boxes checked below come from the registered fonts.
    void initTestCase() { QVERIFY(FontRegistry::registerAppFonts()); }

    // Four stats give a step of pi / 2. The spokes point at pi/4, 3pi/4, -3pi/4 and -pi/4, and a
    // sector reaches half a step beyond its outer spokes: 0 to pi for the first two, pi to 3pi/2
    // for survival, 3pi/2 to 2 pi for the last. The two economy runs stay apart because survival
    // lies between them.
    void runsOfOneCategoryMakeTheSectors()
    {
        const RiRadarGeometry geometry = riAllStatsGeometry(m_alternating, 300);
        QCOMPARE(geometry.count, 4);
        const RiRadarWheel wheel = riRadarWheel(m_alternating, geometry, 1, std::nullopt);
        QCOMPARE(int(wheel.sectors.size()), 3);
        const RiCategory expected[] = { RiCategory::economy, RiCategory::survival, RiCategory::economy };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(wheel.sectors[size_t(i)].category, expected[i]);
            QCOMPARE(wheel.sectors[size_t(i)].color, RiRadar::categoryColor(expected[i]));
        }
        // The second run's first spoke sits half a step anticlockwise of
        // straight up, so the one-spoke survival sector ends at the top.
        const RiRadarSector &survival = wheel.sectors[1];
        QVERIFY(sameAngle(survival.endAngle, -kPi / 2));
        QVERIFY(sameAngle(survival.startAngle, -kPi));
        // Sectors tile the circle; each starts where the last one ended.
        QVERIFY(sameAngle(wheel.sectors[0].endAngle, wheel.sectors[1].startAngle));
        // The last sector closes the circle. sameAngle ignores whole turns, so the added 2 pi only
        // shows that the end lies one turn further on.
        QVERIFY(sameAngle(wheel.sectors[2].endAngle, wheel.sectors[0].startAngle + 2 * kPi));
        QCOMPARE(wheel.sectors[0].rimRadius, 138.0);
        QCOMPARE(wheel.sectors[0].nameRadius, 138.0 + 8.5);
        QCOMPARE(wheel.sectors[0].rimWidth, 5.0);
        // The cut at a sector's start reaches from the hub past the rim.
        QCOMPARE(distance(wheel.sectors[1].separator.p1(), wheel.centre), 30.0);
        // The cut ends 1 beyond the rim's outer edge: 138 for the middle of the rim, 2.5 for half
        // its width of 5, and 1 more, which makes 141.5.
        QVERIFY(qFuzzyCompare(distance(wheel.sectors[1].separator.p2(), wheel.centre), 138.0 + 2.5 + 1));

        // The fill lies between the hub ring and the rim, inside its angles.
        const QPainterPath &fill = survival.fill;
        const double middle = survival.middleAngle();
        // Turns a radius and an angle into a point on the wheel. Screen y grows downwards, so
        // angles grow clockwise and -pi / 2 is straight up.
        const auto at = [&](double r, double a) { return wheel.centre + QPointF(std::cos(a), std::sin(a)) * r; };
        // Four probes against a fill that runs from radius 30 to 138: 80 is inside, 20 falls in
        // the hub, 145 lies past the rim, and the last has a good radius but sits on the opposite
        // side of the wheel.
        QVERIFY(fill.contains(at(80, middle)));
        QVERIFY(!fill.contains(at(20, middle)));
        QVERIFY(!fill.contains(at(145, middle)));
        QVERIFY(!fill.contains(at(80, middle + kPi)));
    }

    void oneStatIsOneFullSectorAndNoneIsNothing()
    {
        const RiStatVector one { stat("gpm", RiCategory::heroImpact, 4) };
        RiRadarGeometry geometry = riAllStatsGeometry(one, 300);
        const RiRadarWheel wheel = riRadarWheel(one, geometry, 1, std::nullopt);
        QCOMPARE(int(wheel.sectors.size()), 1);
        // The sweep is subtracted here because sameAngle would also accept a sector of no width at
        // all.
        QVERIFY(qFuzzyCompare(wheel.sectors[0].endAngle - wheel.sectors[0].startAngle, 2 * kPi));
        const RiRadarPlayer player = riRadarPlayer(one, geometry, 1, std::nullopt);
        QCOMPARE(player.polygon.size(), 1);
        QCOMPARE(int(player.dots.size()), 1);

        geometry = riAllStatsGeometry({}, 300);
        // An empty list still counts as one spoke, which keeps an angle step of 2 pi / count
        // finite. The functions below therefore have to look at the stats themselves, and not at
        // the count, to return nothing.
        QCOMPARE(geometry.count, 1);
        QVERIFY(riRadarWheel({}, geometry, 1, std::nullopt).sectors.empty());
        QVERIFY(riRadarWheel({}, geometry, 1, std::nullopt).rings.empty());
        QVERIFY(riRadarPlayer({}, geometry, 1, std::nullopt).dots.empty());
        QVERIFY(riRadarTips({}, geometry).empty());
        QVERIFY(riRadarSectorNodes({}, geometry, 1).empty());
    }

    // The radius is 30 + 7 x score on a 300 wheel, with the score held to 0 to 10 first: 5 gives
    // 30 + 35 = 65. Neither huge finite scores nor NaN may push a tip into the hub or past the
    // outer ring.
    void tipsSitOnTheRingScale_data()
    {
        QTest::addColumn<double>("score");
        QTest::addColumn<double>("radius");
        QTest::newRow("0 on the hub") << 0.0 << 30.0;
        QTest::newRow("5 on the dashed ring") << 5.0 << 65.0;
        QTest::newRow("10 on the outer ring") << 10.0 << 100.0;
        QTest::newRow("NaN as 0") << kNaN << 30.0;
        QTest::newRow("1e300 held at 10") << 1e300 << 100.0;
        QTest::newRow("-1e300 held at 0") << -1e300 << 30.0;
    }
    void tipsSitOnTheRingScale()
    {
        QFETCH(double, score);
        QFETCH(double, radius);
        RiStatVector stats = m_alternating;
        // Replaces the score of spoke 2 in a copy, so the shared fixture keeps its values for the
        // other cases.
        stats[2].score = score;
        const RiRadarGeometry geometry = riAllStatsGeometry(stats, 300);
        const std::vector<QPointF> tips = riRadarTips(stats, geometry);
        QVERIFY(qFuzzyCompare(distance(tips[2], geometry.center()), radius));
        const RiRadarPlayer player = riRadarPlayer(stats, geometry, 1, std::nullopt);
        QCOMPARE(player.polygon.size(), 4);
        // The polygon's corner and the dot must be exactly the tip that riRadarTips reports, or
        // whatever is placed by the tips would drift from the drawing.
        QCOMPARE(player.polygon[2], tips[2]);
        QCOMPARE(player.dots[2].centre, tips[2]);
    }

    void tenRingsTheFifthDashed()
    {
        const RiRadarGeometry geometry = riAllStatsGeometry(m_alternating, 300);
        const RiRadarWheel wheel = riRadarWheel(m_alternating, geometry, 1, std::nullopt);
        QCOMPARE(int(wheel.rings.size()), 10);
        for (int j = 1; j <= 10; ++j) {
            // Ring j stands where a score of j puts its tip: ring 1 at 37, ring 5 at 65, ring 10
            // at 100. The hub's edge at 30 is score 0 and gets no ring of its own.
            QVERIFY(qFuzzyCompare(wheel.rings[size_t(j - 1)].radius, 30 + 7.0 * j));
            QCOMPARE(wheel.rings[size_t(j - 1)].dashed, j == 5);
        }
        QCOMPARE(int(wheel.spokes.size()), 4);
        // A spoke starts at the hub's edge and not at the centre, so its length is 100 - 30 = 70.
        QVERIFY(qFuzzyCompare(wheel.spokes[0].length(), 70.0));
    }

    void focusDimsTheRest_data()
    {
        QTest::addColumn<std::optional<QString>>("focus");
        QTest::addColumn<QList<double>>("opacities");
        QTest::addColumn<int>("ringed");
        QTest::newRow("none") << std::optional<QString>() << QList<double> { 1, 1, 1, 1 } << -1;
        QTest::newRow("deaths") << std::optional<QString>("deaths") << QList<double> { 0.3, 0.3, 1, 0.3 } << 2;
        // A focus that matches no stat still dims everything and rings nothing; it is not treated
        // as having no focus. The ringed column uses -1 for no ring, which no index in the loop
        // equals.
        QTest::newRow("unknown key") << std::optional<QString>("gone") << QList<double> { 0.3, 0.3, 0.3, 0.3 } << -1;
    }
    void focusDimsTheRest()
    {
        QFETCH(std::optional<QString>, focus);
        QFETCH(QList<double>, opacities);
        QFETCH(int, ringed);
        const double scale = 1.5;
        const RiRadarGeometry geometry = riAllStatsGeometry(m_alternating, 300);
        const RiRadarWheel wheel = riRadarWheel(m_alternating, geometry, scale, focus);
        const RiRadarPlayer player = riRadarPlayer(m_alternating, geometry, scale, focus);
        QCOMPARE(int(wheel.labels.size()), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(wheel.labels[size_t(i)].opacity, opacities[i]);
            QCOMPARE(player.dots[size_t(i)].opacity, opacities[i]);
            const bool isRinged = i == ringed;
            QCOMPARE(player.dots[size_t(i)].ringRadius.has_value(), isRinged);
            // At scale 1.5 a plain dot has radius 4.8. The focused one grows to 4.8 x 1.4 = 6.72,
            // and its ring lies 5.25 further out, at 11.97.
            QVERIFY(qFuzzyCompare(player.dots[size_t(i)].radius, 3.2 * scale * (isRinged ? 1.4 : 1.0)));
            if (isRinged)
                QVERIFY(qFuzzyCompare(*player.dots[size_t(i)].ringRadius, 3.2 * scale * 1.4 + 3.5 * scale));
        }
        QCOMPARE(player.strokeWidth, 2.2 * scale);
        QCOMPARE(player.ringWidth, 1.5 * scale);
    }

    void labelsTakeTheVerdictColour()
    {
        const RiRadarGeometry geometry = riAllStatsGeometry(m_alternating, 300);
        const RiRadarWheel wheel = riRadarWheel(m_alternating, geometry, 1, std::nullopt);
        QCOMPARE(wheel.labels[0].text, QStringLiteral("GPM"));
        QCOMPARE(wheel.labels[0].color.rgba(), QRgb(0xFF7088A8));
        QCOMPARE(wheel.labels[2].color.rgba(), QRgb(0xFFFF4D4D));
        QCOMPARE(wheel.labels[3].color.rgba(), QRgb(0xFF44D37A));
        // No stat in the fixture is inconsistent, so this colour is asked for directly instead of
        // being read from a label.
        QCOMPARE(RiRadar::verdictColor(RiVerdict::inconsistent).rgba(), QRgb(0xFFF5C542));
        QVERIFY(!wheel.labels[0].rect.isEmpty());
        // The label font: Rajdhani 12 x scale, letter spacing of one scale.
        QCOMPARE(wheel.labelFont.pixelSize(), 12);
        QCOMPARE(wheel.labelFont.letterSpacing(), 1.0);
    }

    void greensAreSharedAndUtilityNamed()
    {
        QCOMPARE(RiRadar::categoryColor(RiCategory::objectiveImpact).rgba(), QRgb(0xFF5ABF85));
        QCOMPARE(RiRadar::categoryColor(RiCategory::supportContribution).rgba(), QRgb(0xFF5ABF85));
        // The two stats differ in category, so each makes a sector and a node. The support node's
        // key keeps the category's own name while its label reads "Utility", so a lookup by key
        // does not depend on the shown wording.
        const RiStatVector stats { stat("a", RiCategory::supportContribution), stat("b", RiCategory::otherStats) };
        const std::vector<RiRadarSectorNode> nodes = riRadarSectorNodes(stats, riAllStatsGeometry(stats, 300), 2);
        QCOMPARE(int(nodes.size()), 2);
        QCOMPARE(nodes[0].key, QStringLiteral("web-sector-supportContribution"));
        QCOMPARE(nodes[0].label, QStringLiteral("Utility"));
        QCOMPARE(nodes[1].key, QStringLiteral("web-sector-otherStats"));
        QCOMPARE(nodes[1].label, QStringLiteral("Other Stats"));
    }

    void sectorNodesStandOutsideTheNames()
    {
        const RiRadarGeometry geometry = riAllStatsGeometry(m_alternating, 300);
        const std::vector<RiRadarSectorNode> nodes = riRadarSectorNodes(m_alternating, geometry, 1.5);
        QCOMPARE(int(nodes.size()), 3);
        QCOMPARE(nodes[1].key, QStringLiteral("web-sector-survival"));
        QCOMPARE(nodes[1].label, QStringLiteral("Survival"));
        QCOMPARE(nodes[1].rect.size(), QSizeF(42, 42));
        // Survival spans from -pi to -pi/2: its node lies up and to the left.
        const QPointF centre = nodes[1].rect.center();
        // The node's centre lies 16.5 beyond the rim radius of 138, which is 11 for each unit of
        // scale at 1.5. That makes 154.5 from the middle of the wheel.
        QVERIFY(qFuzzyCompare(distance(centre, geometry.center()), 138 + 16.5));
        // The sector's middle angle is -3pi/4, where cosine and sine are equal, so both offsets
        // are about -109.2. Equal offsets would also hold at the lower right, hence the check on
        // the sign that follows.
        QVERIFY(qFuzzyCompare(centre.x() - 150, centre.y() - 150));
        QVERIFY(centre.x() < 150);
    }

    void painterWorksOutOnlyWhatChanged()
    {
        RiAllStatsWebPainter painter;
        painter.setWebSize(300);
        // The spy is attached after the size is set, so its count starts with the first setStats.
        QSignalSpy tips(&painter, &RiAllStatsWebPainter::tipsChanged);
        const RiStatList list = listOf(m_alternating);
        painter.setStats(list);
        QCOMPARE(tips.count(), 1);
        QCOMPARE(painter.tips().size(), 4);
        QCOMPARE(painter.sectorNodes().size(), 3);
        // The later checks compare against this count, because the number of builds made while
        // setting up is not what the case is about.
        const int builds = painter.sectorNodeBuilds();

        // The same list again changes nothing; focus alone keeps the nodes.
        painter.setStats(list);
        painter.setFocusKey(QStringLiteral("deaths"));
        QCOMPARE(tips.count(), 1);
        QCOMPARE(painter.sectorNodeBuilds(), builds);
        painter.setWebScale(1.5);
        QCOMPARE(painter.sectorNodeBuilds(), builds + 1);
        // Equal contents in a new list count as new stats.
        painter.setStats(listOf(m_alternating));
        // The count goes from 1 straight to 2, which also shows that the change of scale above
        // moved no tips: they depend on the stats and the size, while the nodes depend on the
        // scale as well.
        QCOMPARE(tips.count(), 2);
        QCOMPARE(painter.sectorNodeBuilds(), builds + 2);

        // Only the wheel layer has nodes.
        painter.setWebLayer(RiAllStatsWebPainter::Layer::Player);
        QVERIFY(painter.sectorNodes().isEmpty());
        painter.setStats(RiStatList());
        QVERIFY(painter.tips().isEmpty());
    }

    // Blurring is the costly step, so it must not be repeated when the focus alone moves. The case
    // counts real paints, since setting a property without painting would not show whether the
    // blur was kept.
    void glowIsBlurredOncePerStatsSizeAndScale()
    {
        RiAllStatsWebPainter painter;
        painter.setWebLayer(RiAllStatsWebPainter::Layer::Player);
        painter.setWebSize(300);
        painter.setStats(listOf(m_alternating));
        QImage canvas(300, 300, QImage::Format_ARGB32_Premultiplied);
        // Black is filled in again each time, so the pixel read at the end comes from the last
        // paint alone. The QPainter ends with the lambda, before the canvas is used again.
        const auto paintOnce = [&] {
            canvas.fill(Qt::black);
            QPainter p(&canvas);
            painter.paint(&p);
        };
        paintOnce();
        QCOMPARE(painter.glowRenders(), 1);
        for (const char *focus : { "gpm", "deaths", "" }) {
            painter.setFocusKey(QString::fromLatin1(focus));
            paintOnce();
        }
        QCOMPARE(painter.glowRenders(), 1);
        // One paint before the loop and three inside it: the focus changes did repaint, and only
        // the blur was reused.
        QCOMPARE(painter.paintCount(), 4);
        painter.setWebScale(1.4);
        paintOnce();
        QCOMPARE(painter.glowRenders(), 2);
        // Score 10's dot (spoke 1) is drawn: its centre is the line colour.
        const QPointF tip = riRadarTips(m_alternating, riAllStatsGeometry(m_alternating, 300))[1];
        // Spoke 1 points at 3pi/4, so its tip is near (79.3, 220.7) and rounds to pixel (79, 221).
        // The dot's radius at scale 1.4 is 4.48, so rounding by less than a pixel stays well
        // inside it.
        QCOMPARE(canvas.pixelColor(tip.toPoint()).rgb(), QColor::fromRgba(RiRadar::playerColor).rgb());
    }

    void hostileInputsStayFinite()
    {
        RiStatVector many;
        for (int i = 0; i < 10000; ++i) {
            // Scores alternate between NaN and 1e300, and the category moves on with every stat,
            // so the wheel is cut into many short runs instead of a few long ones.
            RiStat s = stat(QString::number(i), kRiCategories[size_t(i % 6)], i % 2 ? 1e300 : kNaN);
            // The first label is 100000 letters long and the others have one, which puts a single
            // extreme text next to a great many small ones.
            s.shortLabel = QString(i == 0 ? 100000 : 1, u'W');
            many.push_back(std::move(s));
        }
        RiAllStatsWebPainter painter;
        painter.setWebSize(std::numeric_limits<double>::infinity());
        // A size or scale that is not finite reads back as 0. Usable values are set afterwards, so
        // the paints below work on a real wheel with the hostile stats.
        QCOMPARE(painter.webSize(), 0.0);
        painter.setWebSize(680);
        painter.setWebScale(kNaN);
        QCOMPARE(painter.webScale(), 0.0);
        painter.setWebScale(1.4733);
        painter.setStats(listOf(many));
        QCOMPARE(painter.tips().size(), 10000);
        for (const QVariant &tip : painter.tips()) {
            const QVariantMap map = tip.toMap();
            QVERIFY(std::isfinite(map.value("x").toDouble()) && std::isfinite(map.value("y").toDouble()));
        }
        QImage canvas(680, 680, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::black);
        for (const auto layer : { RiAllStatsWebPainter::Layer::Wheel, RiAllStatsWebPainter::Layer::Player }) {
            painter.setWebLayer(layer);
            // The painter lives for one turn of the loop, because a QImage can be painted by only
            // one active QPainter at a time.
            QPainter p(&canvas);
            painter.paint(&p);
        }
        QCOMPARE(painter.paintCount(), 2);
    }
};

// Supplies main with the application object that fonts need. The .moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestRiAllStatsRadar)
#include "tst_ri_all_stats_radar.moc"
