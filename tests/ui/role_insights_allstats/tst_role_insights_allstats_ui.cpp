// The all-stats view on a real (virtual X) display with OpenGL, as the panel
// lays it out at the two design window sizes and the Small, Normal and
// Largest interface sizes: a pinned stat with its dock (tag, score, shares
// and ticks) and, with no focus, the role summary. Pixel probes find each
// sector's hue on its rim mid-sector and the unfocused points dimmed while
// a stat is focused. The pointer contract: a point or a chip reports its key
// on entry and "" on exit, a chip tap pins. Hostile stats (10,000 of them,
// 1e300 and NaN scores, 100,000-character labels) draw without a crash or a
// binding loop. Screenshots go to build/screenshots.
#include "core/services/ui_scale/ui_scale_controller.h"
#include "core/theme/font_registry.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/performance/role_insights/all_stats/ri_all_stats_radar.h"
#include "presentation/screens/performance/role_insights/all_stats/ri_all_stats_web_painter.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "support/log_capture.h"
#include "ui/controls/sheet_probe.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

// Loads a QML sheet into a real window, drives it by setting properties and sending mouse events,
// then checks item properties, painter geometry and grabbed pixels. Each test calls load first,
// which builds a new view and sets the stats on it; the lookups, shoot and onScreen all work on
// that view. The interface scale controller is made once for the whole run and shared, while the
// view is dropped after each test. Expected sector colours and positions are computed again from
// the loaded stats, so they follow the painter's real size instead of fixed coordinates.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

// Builds a stat that has data. Good and bad are percentages given independently of the tags, so a
// test can pick shares that the tag counts would not produce.
RiStat stat(const QString &key, RiCategory category, double score, std::optional<RiVerdict> verdict,
    RiTagCounts tags = {}, qint64 good = 50, qint64 bad = 20)
{
    RiStat s;
    s.key = key;
    s.label = riStatLabel(key);
    s.shortLabel = riStatShortLabel(key);
    s.category = category;
    s.score = score;
    s.verdict = verdict;
    s.tags = tags;
    // The number of games is the sum of the four tag counts, so the gpm stat with { 1, 3, 4, 4 }
    // has 12.
    s.n = tags.standout + tags.solid + tags.opportunity + tags.critical;
    s.goodPct = good;
    s.badPct = bad;
    s.hasData = true;
    return s;
}

// A soft support's sheet: five categories, every kind of verdict, a stat
// without a verdict and a placeholder without data.
RiStatList softSupport()
{
    // Several tests depend on this list's content and order. The summary text counts 4 strengths,
    // 2 areas to improve and 1 inconsistent stat among the 9, and the dimming test expects assists
    // at index 2. Adding, removing or moving a stat means updating those expectations.
    RiStatVector stats {
        stat("gpm", RiCategory::economy, 4.2, RiVerdict::areaToImprove, { 1, 3, 4, 4 }, 20, 60),
        stat("xpm", RiCategory::economy, 5.6, std::nullopt, { 2, 6, 3, 1 }),
        stat("assists", RiCategory::heroImpact, 8.1, RiVerdict::strength, { 6, 4, 1, 1 }, 70, 10),
        stat("hero_damage", RiCategory::heroImpact, 5.0, RiVerdict::inconsistent, { 4, 1, 2, 5 }, 40, 40),
        stat("stuns", RiCategory::heroImpact, 6.4, RiVerdict::strength, { 3, 5, 3, 1 }),
        stat("deaths", RiCategory::survival, 7.3, RiVerdict::strength, { 1, 1, 1, 1 }, 60, 50),
        stat("observer_wards_placed", RiCategory::supportContribution, 9.0, RiVerdict::strength, { 7, 4, 1, 0 }, 80, 5),
        stat("camps_stacked", RiCategory::supportContribution, 3.5, RiVerdict::areaToImprove, { 0, 2, 5, 5 }, 10, 70),
        RiStat::noData(RiCategory::supportContribution, "smokes_used", "Smokes used", "SMK"),
    };
    return RiStatList(std::make_shared<const RiStatVector>(std::move(stats)));
}

// Sum of the absolute red, green and blue differences, from 0 for equal colours to 765 for black
// against white; alpha is ignored. For example, (68, 211, 122) against (64, 208, 128) gives 4 + 3
// + 6 = 13.
int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

class TestRoleInsightsAllStatsUi : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase and kept between tests, so load has to choose the interface size
    // each time instead of relying on what the previous test left.
    std::unique_ptr<UiScaleController> m_uiScale;
    // Owns the window and the item tree. Item pointers from the lookups below die with it and must
    // not be kept past a test.
    std::unique_ptr<QQuickView> m_view;
    // The list last given to load, kept so that sectorHueMidSector can compute the expected wheel
    // from the same data the view was given.
    RiStatList m_stats;

    QQuickItem *root() const { return m_view->rootObject(); }
    QQuickItem *view() const { return item("allstats-view"); }
    QQuickItem *item(const char *name) const { return find(root(), name); }
    // Never returns null: a missing item ends the whole run through qFatal with its name, which is
    // why callers use the result unchecked.
    static QQuickItem *find(QQuickItem *in, const char *name)
    {
        QQuickItem *found = sheet_probe::findItem(in, QString::fromLatin1(name));
        if (!found)
            qFatal("no item %s", name);
        return found;
    }
    // Every visible item of that name under `in`.
    static void collect(QQuickItem *in, const char *name, QList<QQuickItem *> &found)
    {
        // Walks depth first and appends to `found`. A hidden child is skipped with its whole
        // subtree, and a match is still searched for further matches. The result follows the item
        // tree, not the screen, so callers that care about position must sort it.
        for (QQuickItem *child : in->childItems()) {
            if (!child->isVisible())
                continue;
            if (child->objectName() == QLatin1String(name))
                found << child;
            collect(child, name, found);
        }
    }
    // An item without a text property yields an empty string here rather than an error, while a
    // missing item is fatal in find.
    static QString textOf(QQuickItem *in, const char *name) { return find(in, name)->property("text").toString(); }
    RiAllStatsWebPainter *layer(const char *name) const
    {
        // The cast fails if the named item is of another type, and that too ends the run, so
        // callers may dereference the painter directly.
        auto *painter = qobject_cast<RiAllStatsWebPainter *>(item(name));
        if (!painter)
            qFatal("no painter %s", name);
        return painter;
    }

    void load(QSize window, double interfaceSize, const RiStatList &stats)
    {
        m_view = std::make_unique<QQuickView>();
        // The engine has to be configured before setSource, because the sheet is compiled and
        // created there.
        configureQmlEngine(*m_view->engine());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(window);
        // The size must be chosen before the next line asks for the zoom, which depends on both
        // the window and the chosen interface size.
        m_uiScale->choose(interfaceSize);
        const double zoom = m_uiScale->zoomForWindow(window.width(), window.height());
        // Initial properties take effect only if they are set before the source, so the sheet is
        // built at its final zoom instead of being rescaled afterwards.
        m_view->setInitialProperties({ { "zoom", zoom } });
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_ALLSTATS_SHEET_QML)));
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_stats = stats;
        // Set before show, so the first exposed frame already has the stats.
        view()->setProperty("stats", QVariant::fromValue(stats));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // The pixel probes are meant for the OpenGL renderer. If Qt picked another backend, such
        // as the software one, this fails at once instead of leaving odd colours to explain later.
        QCOMPARE(m_view->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        // The root follows the window through SizeRootObjectToView, but the resize may arrive
        // later, hence the retry; the fixed wait after it gives layout and painting time to
        // finish.
        QTRY_COMPARE(root()->width(), qreal(window.width()));
        QTest::qWait(150);
    }

    QImage shoot(const QString &name)
    {
        // Property changes reach the screen only with a later frame, so the grab waits for one to
        // be drawn.
        QTest::qWait(80);
        const QImage image = m_view->grabWindow();
        image.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/role_insights_allstats_") + name + QStringLiteral(".png"));
        return image;
    }

    // Where a wheel point (in the painter's coordinates) lies in the window.
    QPointF onScreen(QPointF local) const { return layer("ri-radar-wheel")->mapToScene(local); }

private Q_SLOTS:
    void initTestCase()
    {
        // Fonts are registered before any view exists, since text widths and thus the layout
        // depend on them.
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
        m_uiScale = std::make_unique<UiScaleController>();
    }

    void init()
    {
        // The motion environment is a process-wide singleton, so its state is set again before
        // each test instead of being assumed.
        auto &env = MotionEnvironment::instance();
        env.setForeground(true);
        env.setTickersEnabled(true);
        // Held still, so the reveals rest and the core stands at its still
        // breath when a frame is probed.
        env.setReduced(true);
    }

    // Runs after each test, failed ones included, so no window is left to take the next test's
    // mouse events.
    void cleanup() { m_view.reset(); }

    void pinnedDockAndRoleSummary_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("interfaceSize");
        // Two windows by three interface sizes give six rows, named like "1440x900 small".
        for (const QSize window : { QSize(1440, 900), QSize(1280, 800) }) {
            for (const auto &[size, label] :
                { std::pair(0.9, "small"), std::pair(1.0, "normal"), std::pair(1.5, "largest") }) {
                QTest::addRow("%dx%d %s", window.width(), window.height(), label) << window << size;
            }
        }
    }
    void pinnedDockAndRoleSummary()
    {
        QFETCH(QSize, window);
        QFETCH(double, interfaceSize);
        // The capture starts before load so that binding loops reported while the sheet is being
        // created are counted as well.
        test::LogCapture log;
        load(window, interfaceSize, softSupport());
        // Part of the screenshot names. The size is printed in its short form, so 1.0 gives
        // "1440x900_1" and 0.9 gives "1440x900_0.9".
        const QString tag = QStringLiteral("%1x%2_%3").arg(window.width()).arg(window.height()).arg(interfaceSize);

        // The side column stands right of the wheel, at most 448 wide.
        QQuickItem *radar = item("ri-allstats-radar");
        QQuickItem *side = item("ri-allstats-side");
        QVERIFY(side->width() <= 448 && side->width() > 200);
        QVERIFY(sheet_probe::sceneRect(side).left() > sheet_probe::sceneRect(radar).right());
        QVERIFY(radar->width() >= 330 && radar->width() <= 680);

        // Present categories only, in declared order, each with its chips.
        QList<QQuickItem *> labels;
        collect(item("ri-allstats-groups"), "ri-rail-group-label", labels);
        // Labels are ordered by their height in the window, so the comparison below tests what the
        // user sees and not the order in which items were created.
        std::sort(labels.begin(), labels.end(),
            [](QQuickItem *a, QQuickItem *b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
        QStringList groups;
        for (QQuickItem *label : labels)
            groups << label->property("text").toString();
        QCOMPARE(groups, (QStringList { "Economy", "Hero Impact", "Survival", "Utility" }));

        // The pin is set as a property here; the tap that asks for one is tested in
        // pointerReportsKeysAndChipTapsPin.
        view()->setProperty("pinnedKey", QStringLiteral("deaths"));
        QTest::qWait(50);
        QQuickItem *dock = item("ri-allstats-dock");
        QCOMPARE(textOf(dock, "ri-dock-tag"), QStringLiteral("Consistent strength"));
        QCOMPARE(textOf(dock, "ri-dock-score"), QStringLiteral("7.3"));
        // Shares 0, 1 and 2 are good, neutral and bad. The deaths stat has 60 good and 50 bad,
        // together 110, so the neutral remainder must show as 0% and not as -10%.
        QCOMPARE(textOf(find(dock, "ri-share-0"), "ri-share-percent"), QStringLiteral("60%"));
        QCOMPARE(textOf(find(dock, "ri-share-1"), "ri-share-percent"), QStringLiteral("0%"));
        QCOMPARE(textOf(find(dock, "ri-share-2"), "ri-share-percent"), QStringLiteral("50%"));
        // 60 : 50, the empty neutral share left out.
        QQuickItem *bar = find(dock, "ri-share-row");
        QList<qreal> widths;
        // Only segments are measured, as the row may hold other children, such as a repeater.
        for (QQuickItem *child : bar->childItems()) {
            if (child->objectName() == u"ri-share-segment")
                widths << child->width();
        }
        QCOMPARE(widths.size(), 2);
        // Comparing the ratio, here 1.2, keeps the check independent of the bar's width at each
        // window and interface size.
        QVERIFY(qAbs(widths[0] / widths[1] - 60.0 / 50.0) < 0.01);
        QQuickItem *flow = find(dock, "ri-tick-flow");
        QStringList ticks;
        for (QQuickItem *child : flow->childItems()) {
            // Ticks are told from the flow's other children by their width of exactly 9, so
            // changing the tick width in the QML leaves this list empty.
            if (child->width() == 9)
                ticks << child->property("color").value<QColor>().name();
        }
        // "deaths" with one game of each tag: standout, critical, solid, opportunity.
        QCOMPARE(ticks, (QStringList { "#44d37a", "#ff4d4d", "#7088a8", "#f5c542" }));
        QVERIFY(find(item("ri-allstats-side"), "ri-rail-chip.deaths")->property("selected").toBool());
        shoot(QStringLiteral("pinned_") + tag);

        // With the pin cleared and nothing hovered, the dock has no focus and returns to the role
        // summary.
        view()->setProperty("pinnedKey", QString());
        QTest::qWait(50);
        QCOMPARE(
            item("ri-dock-heading")->property("title").toString(), QStringLiteral("Your full Soft Support footprint"));
        // The count includes the placeholder without data.
        QCOMPARE(textOf(item("ri-allstats-dock"), "ri-dock-count"), QStringLiteral("9"));
        // The 4, 2 and 1 add up to 7 of the 9 stats: xpm has no verdict and smokes_used has no
        // data, so neither is mentioned.
        QCOMPARE(textOf(item("ri-allstats-dock"), "ri-dock-body"),
            QStringLiteral("Every point is one stat: 4 strengths, 2 to improve, 1 swings. Hover a chip or a point, and "
                           "click a chip to pin it."));
        shoot(QStringLiteral("summary_") + tag);
        const QStringList loops = log.lines().filter(QStringLiteral("Binding loop"));
        QVERIFY2(loops.isEmpty(), qPrintable(loops.join(u'\n')));
    }

    void placeholderFocusShowsNoGames()
    {
        load(QSize(1440, 900), 1.0, softSupport());
        // Focus comes from hovering this time, so the dock is shown to follow hoveredKey as well
        // as pinnedKey.
        view()->setProperty("hoveredKey", QStringLiteral("smokes_used"));
        QTest::qWait(50);
        QQuickItem *dock = item("ri-allstats-dock");
        QCOMPARE(textOf(dock, "ri-dock-tag"), QStringLiteral("No data"));
        QCOMPARE(textOf(dock, "ri-dock-score"), QStringLiteral("0.0"));
        // A score of 0.0 still appears for the placeholder, but the games line is hidden because
        // there are none to count.
        QVERIFY(!find(dock, "ri-dock-games")->isVisible());
        QCOMPARE(find(item("ri-allstats-side"), "ri-rail-chip.smokes_used")->property("muted").toBool(), true);
        // A hovered key among no stats hides the pin.
        view()->setProperty("pinnedKey", QStringLiteral("deaths"));
        // No stat has this key. The hovered key still takes precedence over the valid pin, so the
        // dock shows the summary heading instead of falling back to deaths.
        view()->setProperty("hoveredKey", QStringLiteral("gone"));
        QTest::qWait(50);
        QVERIFY(item("ri-dock-heading")->isVisible());
    }

    void sectorHueMidSector()
    {
        load(QSize(1440, 900), 1.0, softSupport());
        const QImage image = shoot(QStringLiteral("sectors"));
        RiAllStatsWebPainter *wheel = layer("ri-radar-wheel");
        // The geometry uses the painter's own web size and scale, so the probe points stay right
        // if the layout gives the wheel another size.
        const RiRadarGeometry geometry = riAllStatsGeometry(m_stats.stats(), wheel->webSize());
        // The last argument means no focus, matching the view at this point, so the sector colours
        // are the undimmed ones.
        const RiRadarWheel drawn = riRadarWheel(m_stats.stats(), geometry, wheel->webScale(), std::nullopt);
        QCOMPARE(int(drawn.sectors.size()), 4);
        for (const RiRadarSector &sector : drawn.sectors) {
            const double a = sector.middleAngle();
            // Polar to item coordinates, with y growing downwards. With a centre of (300, 300), a
            // rim radius of 200 and a middle angle of pi / 2, the probe lies at (300, 500),
            // straight below the centre.
            const QPointF rim = drawn.centre + QPointF(std::cos(a), std::sin(a)) * sector.rimRadius;
            const QColor seen = sheet_probe::at(image, onScreen(rim));
            // The tolerance of 40 is a sum over three channels and leaves room for blending at the
            // rim.
            QVERIFY2(distance(seen, sector.color) < 40,
                qPrintable(QStringLiteral("%1: %2 against %3")
                               .arg(RiCategoryX::label(sector.category), seen.name(), sector.color.name())));
        }
    }

    void focusDimsTheOtherPoints()
    {
        load(QSize(1440, 900), 1.0, softSupport());
        RiAllStatsWebPainter *player = layer("ri-radar-player");
        // Tip positions are read once and used for both images, so a point is compared with itself
        // at the same pixel.
        const QVariantList tips = player->tips();
        QList<QPointF> points;
        for (const QVariant &tip : tips)
            points << QPointF(tip.toMap().value("x").toDouble(), tip.toMap().value("y").toDouble());
        // The polygon's opaque line runs through every tip: probe the dot
        // where it lies farthest from its two edges.
        const double dot = 3.2 * player->webScale();
        // Finds a pixel inside dot i that its own polygon edges cover least. It tries 16
        // directions, 22.5 degrees apart, at 0.6 of the dot's radius, and keeps the one whose
        // nearer edge is farthest away. Probing the tip itself would read the line, which would
        // hide the dimming.
        const auto probeOf = [&](int i) {
            const QPointF tip = points[i];
            // The edges run to the next and the previous tip, wrapping round the polygon. Adding
            // the size before subtracting 1 keeps the index from going negative: with 9 points, i
            // = 0 gives 8.
            const QLineF edges[] = { { tip, points[(i + 1) % points.size()] },
                { tip, points[(i + points.size() - 1) % points.size()] } };
            QPointF best = tip;
            // Below any possible distance, so the first direction is always accepted.
            double bestGap = -1;
            for (int k = 0; k < 16; ++k) {
                const double a = k * std::numbers::pi / 8;
                const QPointF p = tip + QPointF(std::cos(a), std::sin(a)) * dot * 0.6;
                double gap = std::numeric_limits<double>::max();
                for (const QLineF &edge : edges) {
                    const QPointF d = edge.p2() - edge.p1();
                    // Position of the closest point along the edge, from 0 at its start to 1 at
                    // its end. The clamp keeps it on the segment, since the endless line could
                    // pass near p where no edge is drawn.
                    const double t
                        = std::clamp(QPointF::dotProduct(p - edge.p1(), d) / QPointF::dotProduct(d, d), 0.0, 1.0);
                    // The nearer of the two edges counts, as either one could cover the pixel.
                    gap = std::min(gap, QLineF(p, edge.p1() + d * t).length());
                }
                if (gap > bestGap) {
                    bestGap = gap;
                    best = p;
                }
            }
            return best;
        };
        const auto brightnessAt = [&](const QImage &image, int i) {
            return sheet_probe::brightness(sheet_probe::at(image, onScreen(probeOf(i))));
        };
        const QImage plain = shoot(QStringLiteral("unfocused"));
        // Read before the hover, so the wait below ends only on a repaint that comes after this
        // point.
        const int paints = player->paintCount();
        view()->setProperty("hoveredKey", QStringLiteral("assists"));
        QTRY_VERIFY(player->paintCount() > paints);
        const QImage focused = shoot(QStringLiteral("focused"));
        for (int i = 0; i < tips.size(); ++i) {
            const int before = brightnessAt(plain, i);
            const int after = brightnessAt(focused, i);
            // Index 2 is assists, the hovered stat: it may lose at most 10 of brightness. The
            // others must lose more than 60, so a point at 500 has to fall below 440.
            if (i == 2) {
                QVERIFY2(after >= before - 10, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
            } else {
                QVERIFY2(after < before - 60, qPrintable(QStringLiteral("%1: %2 -> %3").arg(i).arg(before).arg(after)));
            }
        }
    }

    void pointerReportsKeysAndChipTapsPin()
    {
        load(QSize(1440, 900), 1.0, softSupport());
        // The string form of SIGNAL is needed because the signals are looked up by name at run
        // time on a plain QQuickItem pointer. The signature must match exactly.
        QSignalSpy hovered(view(), SIGNAL(statHovered(QString)));
        QSignalSpy pinned(view(), SIGNAL(statPinned(QString)));

        QQuickItem *target = item("ri-radar-target.hero_damage");
        QCOMPARE(target->property("cursorShape").toInt(), int(Qt::PointingHandCursor));
        // Mapping to the scene applies the item's position and any scaling, so (12, 12) is in the
        // target's own units while the mouse events use window coordinates.
        const QPoint tip = target->mapToScene({ 12, 12 }).toPoint();
        // The pointer is first put well to the left, so that the next move is a real entry into
        // the target.
        QTest::mouseMove(m_view.get(), tip - QPoint(200, 0));
        QTest::mouseMove(m_view.get(), tip);
        QTRY_VERIFY(!hovered.isEmpty());
        QCOMPARE(hovered.takeLast().at(0).toString(), QStringLiteral("hero_damage"));
        QTest::mouseMove(m_view.get(), tip + QPoint(0, 40));
        QTRY_VERIFY(!hovered.isEmpty());
        QCOMPARE(hovered.takeLast().at(0).toString(), QString());
        // Entering and leaving a point must not pin anything.
        QVERIFY(pinned.isEmpty());

        QQuickItem *chip = find(item("ri-allstats-side"), "ri-rail-chip.camps_stacked");
        const QPoint centre = chip->mapToScene({ chip->width() / 2, chip->height() / 2 }).toPoint();
        QTest::mouseMove(m_view.get(), centre);
        QTRY_VERIFY(!hovered.isEmpty());
        QCOMPARE(hovered.takeLast().at(0).toString(), QStringLiteral("camps_stacked"));
        // The pointer already rests on the chip, so this tests the tap by itself; exactly one pin
        // with the chip's key must follow.
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centre);
        QTRY_COMPARE(pinned.size(), 1);
        QCOMPARE(pinned.takeFirst().at(0).toString(), QStringLiteral("camps_stacked"));
        QTest::mouseMove(m_view.get(), centre + QPoint(0, 300));
        QTRY_VERIFY(!hovered.isEmpty());
        QCOMPARE(hovered.takeLast().at(0).toString(), QString());
    }

    void hostileStatsDrawWithoutBindingLoops()
    {
        test::LogCapture log;
        RiStatVector many;
        // The scores repeat every four stats, so k0 has 1e300 and k3 has NaN; both are focused
        // further down.
        const double scores[] = { 1e300, -1e300, -0.0, std::numeric_limits<double>::quiet_NaN() };
        for (int i = 0; i < 10000; ++i) {
            // Dividing by 2000 spreads the 10,000 stats over five categories: 0 to 1999 go to the
            // first, 8000 to 9999 to the fifth. The verdicts cycle through the values 0, 1 and 2.
            RiStat s = stat(QStringLiteral("k%1").arg(i), kRiCategories[size_t(i / 2000)], scores[i % 4],
                RiVerdict(i % 3), { std::numeric_limits<qint64>::max(), 1, 0, 1 }, std::numeric_limits<qint64>::max(),
                std::numeric_limits<qint64>::min());
            // Only k0 gets the huge labels, and it is the stat pinned below, so the dock has to
            // lay them out too.
            if (i == 0) {
                s.label = QString(100000, u'W');
                s.shortLabel = QString(100000, u'S');
            }
            many.push_back(std::move(s));
        }
        load(QSize(1280, 800), 1.0, RiStatList(std::make_shared<const RiStatVector>(std::move(many))));
        view()->setProperty("pinnedKey", QStringLiteral("k0"));
        QTest::qWait(100);
        QCOMPARE(textOf(item("ri-allstats-dock"), "ri-dock-score"), QStringLiteral("1e+300"));
        // The tag counts are far too large to draw one tick per game, so the strip must stop at
        // its limit.
        QCOMPARE(
            find(item("ri-allstats-dock"), "ri-tick-strip")->property("ticks").toList().size(), kRiMaxTimelineTicks);
        // The pin is cleared before k3 is hovered, which leaves the stat with the NaN score as the
        // only focus for the screenshot.
        view()->setProperty("pinnedKey", QString());
        view()->setProperty("hoveredKey", QStringLiteral("k3"));
        QTest::qWait(100);
        shoot(QStringLiteral("hostile"));
        // Each stat keeps its tip, the ones with NaN or extreme scores included; none is dropped.
        QCOMPARE(layer("ri-radar-player")->tips().size(), 10000);
        const QStringList loops = log.lines().filter(QStringLiteral("Binding loop"));
        QVERIFY2(loops.isEmpty(), qPrintable(loops.join(u'\n')));
    }
};

// Supplies main, which creates the application and runs the private slots. The .moc include after
// it is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestRoleInsightsAllStatsUi)
#include "tst_role_insights_allstats_ui.moc"
