// The performance view on a real (virtual X) display with OpenGL, inside a
// scroll view at the two design window sizes and the Small, Normal and
// Largest zooms: the two-column stage lays the hover card over the top of
// the role card, the solo stage puts it on the side its stat points to; the
// focused dot and label are bright and the others dim, each sector's rim is
// its hue; the pointer over a tip reports hover, leaving it clears it, a tap
// pins; hostile stats draw without a warning. Screenshots go to
// build/screenshots.
#include "core/services/ui_scale/ui_scale.h"
#include "core/theme/font_registry.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/performance/role_insights/perf_view/ri_perf_radar_painter.h"
#include "presentation/screens/performance/role_insights/perf_view/ri_perf_view_model.h"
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

// Loads a QML sheet into a QQuickView, feeds it made-up stats and compares what is on screen with
// positions computed from the wheel's own geometry. load() builds the view and waits for the
// wheel, focus() sets the focused stat, and shoot() grabs the window into m_image. The colour
// probes read m_image and not the live window, so a shoot() has to follow each change before its
// pixels are judged. The geometry helpers work in the wheel box's coordinates and map to the
// scene, which serves the grabbed pixels and the mouse events alike.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using quorvalis::test::LogCapture;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Every performance stat of the carry, with scores round the scale, each
// verdict, and one stat without data.
RiStatList carrySheet()
{
    RiStatVector stats;
    // Counts across all groups, not within one, so the score and verdict cycles carry on from
    // group to group.
    int i = 0;
    for (const RiPerfGroup &group : riPerfGroupsOf(RiRole::carry)) {
        for (const QString &key : group.keys) {
            RiStat stat;
            stat.key = key;
            stat.label = riStatLabel(key);
            stat.shortLabel = riStatShortLabel(key);
            stat.category = riStatCategory(key);
            // Steps of 37 modulo 100 jump about the scale from 0.0 to 9.9: i = 0, 1, 2, 3 gives
            // 0.0, 3.7, 7.4, 1.1. As 37 and 100 share no factor, no score repeats within the first
            // hundred stats.
            stat.score = double((i * 37) % 100) / 10.0;
            stat.hasData = key != u"deaths";
            stat.n = stat.hasData ? 18 : 0;
            // Every fourth stat keeps the default verdict, and so does the one without data. The
            // others cycle through the values 0, 1 and 2: i = 4, 5, 6 gives 1, 2, 0, and i = 7 is
            // left out.
            if (stat.hasData && i % 4 != 3)
                stat.verdict = RiVerdict(i % 3);
            stats.push_back(stat);
            ++i;
        }
    }
    return RiStatList(std::make_shared<const RiStatVector>(std::move(stats)));
}

// The limit is on the scale of sheet_probe::brightness, where a focused label has to pass 600, so
// 90 is very dark.
bool isBackground(const QColor &c)
{
    return sheet_probe::brightness(c) < 90;
}

} // namespace

// Qt Test runs the slots in the order they are declared, on this one object. The view of one test
// stays alive until the next load() replaces it, and item pointers taken before that must not be
// used afterwards.
class TestRoleInsightsPerfUi : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQuickView> m_view;
    // The last grab made by shoot(). It keeps showing the old state until the next shoot().
    QImage m_image;

    QQuickItem *root() const { return m_view->rootObject(); }
    QQuickItem *view() const { return item("perf-view"); }
    // Looks the item up by object name at each call and gives null when there is none. The tests
    // use that null to check that the hover card is absent.
    QQuickItem *item(const char *name) const { return sheet_probe::findItem(root(), QString::fromLatin1(name)); }
    RiPerfViewModel *model() const { return view()->property("viewModel").value<RiPerfViewModel *>(); }
    // Read from the model at each use, so the helpers follow a change of stats. It needs a loaded
    // view, since neither the view nor the model is checked for null.
    const RiPerfWheel &wheel() const { return *model()->wheel().wheel(); }
    // The visual parent of the painted layer. Its width sets the geometry's size and its
    // coordinates are the ones the geometry helpers start from.
    QQuickItem *wheelBox() const { return item("ri-perf-wheel-layer")->parentItem(); }

    // Returns void because a failing QVERIFY or QCOMPARE leaves the function with a plain return.
    void load(QSize window, double factor, bool withRoleCard)
    {
        m_view = std::make_unique<QQuickView>();
        // Has to come before setSource(), which creates the local sheet at once and needs the
        // engine already set up.
        configureQmlEngine(*m_view->engine());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(window);
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_PERF_QML_DIR "/PerfViewSheet.qml")));
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        root()->setProperty("zoom", UiScale::effectiveZoomFor(window, UiScale::kMinimumLogicalSize, factor));
        root()->setProperty("withRoleCard", withRoleCard);
        // Stats, zoom and stage are set before show(), so the first frame is drawn from the final
        // inputs.
        view()->setProperty("stats", QVariant::fromValue(carrySheet()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // Asked only after the window is exposed, when the scene graph is running. Another
        // renderer fails the test here instead of later through odd colours.
        QCOMPARE(m_view->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        // The root follows the window's size through the resize mode, and that can come after
        // exposure, so the width is waited for.
        QTRY_COMPARE(root()->width(), qreal(window.width()));
        // wheelBox() dereferences this layer, so no geometry helper may run before it exists.
        QTRY_VERIFY(item("ri-perf-wheel-layer"));
    }

    // Sets focus and pin together, which is why the card then shows its pinned mark. An empty key
    // clears both.
    void focus(const QString &key)
    {
        view()->setProperty("focusKey", key);
        view()->setProperty("pinnedKey", key);
    }

    void shoot(const QString &name)
    {
        // Gives the repaint time to reach the screen before the grab.
        QTest::qWait(120);
        m_image = m_view->grabWindow();
        QVERIFY(m_image.save(
            QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/role_insights_perf_") + name + QStringLiteral(".png")));
    }

    RiRadarGeometry geometry() const { return wheel().geometry(wheelBox()->width()); }
    // Taken from the QML item, so label boxes and probe offsets are computed with the scale the
    // labels are drawn at.
    double labelScale() const { return wheelBox()->property("labelScale").toDouble(); }
    QPointF sceneTip(int i) const { return wheelBox()->mapToScene(perfTip(geometry(), i, wheel().spokes[size_t(i)])); }
    // Inside the dot but off the polygon's line: on the outer bisector of
    // the corner at the tip. `angle` receives the corner's angle.
    QPointF sceneDotBeside(int i, double *angle = nullptr) const
    {
        const RiRadarGeometry g = geometry();
        const int n = int(wheel().spokes.size());
        // Wraps the index round the wheel: with 12 spokes, the one before spoke 0 is (-1 + 12) %
        // 12 = 11.
        const auto tip = [&](int k) { return perfTip(g, (k + n) % n, wheel().spokes[size_t((k + n) % n)]); };
        // The lower bound on the length turns a zero vector into zero instead of dividing by zero.
        const auto unit = [](QPointF v) { return v / std::max(1e-9, std::hypot(v.x(), v.y())); };
        const QPointF u1 = unit(tip(i - 1) - tip(i));
        const QPointF u2 = unit(tip(i + 1) - tip(i));
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
        // hence the clamp.
        if (angle)
            *angle = std::acos(std::clamp(QPointF::dotProduct(u1, u2), -1.0, 1.0));
        // u1 + u2 points into the corner, so subtracting it moves outward. With neighbours along
        // (1, 0) and (0, 1) at scale 1, the probe lies about (-1.7, -1.7) from the tip, 2.4 away
        // in all.
        return wheelBox()->mapToScene(tip(i) - unit(u1 + u2) * 2.4 * labelScale());
    }
    // A spoke with data on the given side whose corner is wide open, so a
    // probe inside its dot misses the line.
    int openSpokePointing(bool left) const
    {
        const RiRadarGeometry g = geometry();
        for (int i = 0; i < int(wheel().spokes.size()); ++i) {
            double angle = 0;
            sceneDotBeside(i, &angle);
            // 1.9 radians is about 109 degrees. The first match wins, and -1 means none, which
            // callers must check before using it as an index.
            if (wheel().spokes[size_t(i)].hasData && riPerfCardOnLeft(g, i) == left && angle > 1.9)
                return i;
        }
        return -1;
    }
    QRectF sceneLabel(int i) const
    {
        return wheelBox()->mapRectToScene(
            perfBandLabelRect(geometry(), i, wheel().spokes[size_t(i)].shortLabel, labelScale()));
    }
    int brightestIn(const QRectF &scene) const
    {
        // Rounded outward to whole pixels and cut to the image, so no pixel outside it is read. A
        // box wholly outside leaves the loops empty and gives 0.
        const QRect r = scene.toAlignedRect().intersected(m_image.rect());
        int best = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                best = std::max(best, sheet_probe::brightness(m_image.pixelColor(x, y)));
        return best;
    }
    // A spoke with data whose direction puts its card left (or right).
    int spokePointing(bool left) const
    {
        const RiRadarGeometry g = geometry();
        for (int i = 0; i < int(wheel().spokes.size()); ++i) {
            // A cosine above 0.5 in size keeps spokes within 60 degrees of the horizontal, where
            // left and right are clear: 30 degrees gives 0.87 and passes, 75 degrees gives 0.26
            // and does not.
            if (wheel().spokes[size_t(i)].hasData && riPerfCardOnLeft(g, i) == left
                && std::abs(std::cos(g.angle(i))) > 0.5)
                return i;
        }
        return -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        // Saving an image does not create folders, so shoot() relies on this one. mkpath also
        // succeeds when the folder is already there.
        QVERIFY(QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR)));
    }

    void twoColumnStage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("zoom");
        for (const QSize size : { QSize(1440, 900), QSize(1280, 800) }) {
            // std::pair turns the string literals into const char *, which gives the three entries
            // one type although the literals differ in length. Two sizes by three zooms make six
            // rows, such as "1440x900 small".
            for (const auto &[factor, label] :
                { std::pair(0.9, "small"), std::pair(1.0, "normal"), std::pair(1.5, "largest") })
                QTest::addRow("%dx%d %s", size.width(), size.height(), label) << size << factor << QString(label);
        }
    }

    void twoColumnStage()
    {
        QFETCH(QSize, size);
        QFETCH(double, factor);
        QFETCH(QString, zoom);
        // Created before load() so that warnings raised while the sheet is being created are
        // caught too.
        LogCapture log;
        load(size, factor, true);
        QVERIFY(wheel().spokes.size() > 8);

        // The wheel box takes the stage's radar; the side column its width.
        QQuickItem *stage = item("ri-perf-stage");
        QVERIFY(stage);
        const QVariantMap layout = stage->property("layout").toMap();
        QCOMPARE(wheelBox()->width(), layout.value(QStringLiteral("radar")).toDouble());
        QQuickItem *side = item("web-stage-side");
        QCOMPARE(side->width(), layout.value(QStringLiteral("sideWidth")).toDouble());
        QVERIFY(side->height() >= 380);
        QVERIFY(!item("ri-perf-hover-card"));

        const int focused = spokePointing(false);
        // One spoke points right and the other left, so they can't be the same one, and the second
        // stays dimmed while the first is focused.
        const int other = openSpokePointing(true);
        QVERIFY(focused >= 0 && other >= 0);
        focus(wheel().spokes[size_t(focused)].key);
        QTRY_VERIFY(item("ri-perf-hover-card"));
        QQuickItem *card = item("ri-perf-hover-card");
        // Over the top of the role card, as wide as it.
        const QRectF sideBox = sheet_probe::sceneRect(side);
        // Compared in scene coordinates because the two items need not share a parent. Less than
        // one pixel of difference is allowed for rounding.
        const QRectF cardBox = sheet_probe::sceneRect(card);
        QVERIFY(std::abs(cardBox.left() - sideBox.left()) < 1 && std::abs(cardBox.top() - sideBox.top()) < 1);
        QVERIFY(std::abs(cardBox.width() - sideBox.width()) < 1);
        // z orders siblings only, so the raised value may sit on the card or on the item that
        // holds it.
        QVERIFY(card->z() > 0 || card->parentItem()->z() > 0);
        QCOMPARE(sheet_probe::findItem(card, QStringLiteral("ri-perf-card-pinned"))->isVisible(), true);

        const QString name = QStringLiteral("two_column_%1x%2_%3").arg(size.width()).arg(size.height()).arg(zoom);
        shoot(name);

        // The focused dot in the player's colour; another dot dimmed.
        const QColor bright = sheet_probe::at(m_image, sceneTip(focused));
        QVERIFY2(sheet_probe::near(bright, QColor(0xE6, 0xF1, 0xFF), 20), qPrintable(bright.name()));
        // Kept for the end of the test, where the same point is read again without focus.
        const QColor dim = sheet_probe::at(m_image, sceneDotBeside(other));
        // The focused label white, another label at 0.35.
        QVERIFY(brightestIn(sceneLabel(focused)) > 600);
        const int dimLabel = brightestIn(sceneLabel(other));
        QVERIFY2(dimLabel < 300, qPrintable(QString::number(dimLabel)));

        // Each sector's rim is its hue half way round it.
        const RiRadarGeometry g = geometry();
        const std::vector<RiWebSpan> spans = riWebGroupSpans(g, wheel().groupSizes);
        for (size_t k = 0; k < spans.size(); ++k) {
            // The point lies at 1.38 radii in the direction of the sector's middle. With a radius
            // of 200 and a middle of pi / 2 it is 276 below the centre, as y grows downward. Spans
            // and groups are matched by index.
            const double mid = spans[k].middle();
            const QPointF rim = g.center() + 1.38 * g.radius() * QPointF(std::cos(mid), std::sin(mid));
            const QColor seen = sheet_probe::at(m_image, wheelBox()->mapToScene(rim));
            const QColor hue = riWebSectorHue(wheel().groups[k].first);
            QVERIFY2(sheet_probe::near(seen, hue, 24), qPrintable(seen.name() + QStringLiteral(" for ") + hue.name()));
        }

        // Unfocused again: the label is back to full strength.
        focus(QString());
        QTRY_VERIFY(!item("ri-perf-hover-card"));
        shoot(name + QStringLiteral("_plain"));
        // Measured against the same label's own dimmed value: if that was 250, it must now pass
        // 350.
        QVERIFY(brightestIn(sceneLabel(other)) > dimLabel + 100);
        // The dot at 0.35 beside itself at full strength.
        const QColor full = sheet_probe::at(m_image, sceneDotBeside(other));
        // The dimmed dot has to be fainter yet still visible: at least 90 itself, with the full
        // one more than 150 above it.
        QVERIFY2(sheet_probe::brightness(full) > sheet_probe::brightness(dim) + 150 && !isBackground(dim),
            qPrintable(dim.name() + QStringLiteral(" against ") + full.name()));
        QVERIFY(!log.contains(QStringLiteral("Binding loop")));
        QVERIFY2(log.lines().filter(QStringLiteral("qml")).isEmpty(), qPrintable(log.lines().join(u'\n')));
    }

    void soloStagePutsTheCardBesideTheWheel_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addRow("1440x900") << QSize(1440, 900);
        QTest::addRow("1280x800") << QSize(1280, 800);
    }

    void soloStagePutsTheCardBesideTheWheel()
    {
        QFETCH(QSize, size);
        LogCapture log;
        load(size, 1.0, false);
        QVERIFY(item("ri-perf-solo"));
        QVERIFY(!item("role-card"));
        for (const bool left : { true, false }) {
            const int spoke = spokePointing(left);
            QVERIFY(spoke >= 0);
            focus(wheel().spokes[size_t(spoke)].key);
            QTRY_VERIFY(item("ri-perf-hover-card"));
            const QRectF card = sheet_probe::sceneRect(item("ri-perf-hover-card"));
            const QRectF wheelRect = sheet_probe::sceneRect(wheelBox());
            // The gap to the wheel is 24 on either side. With the wheel's left edge at 500, the
            // card must end at 476.
            if (left)
                QVERIFY(std::abs(card.right() + 24 - wheelRect.left()) < 1);
            else
                QVERIFY(std::abs(card.left() - 24 - wheelRect.right()) < 1);
            // The card's top stays at least 20 below the view's top, and the next check keeps it
            // at least 250 above the wheel's bottom edge. For a wheel from 100 to 700 that allows
            // a top of up to 450, with half a pixel of slack.
            QVERIFY(card.top() >= sheet_probe::sceneRect(view()).top() + 20 - 0.5);
            QVERIFY(card.top() <= wheelRect.top() + wheelRect.height() - 250 + 0.5);
            QCOMPARE(card.width(), 244.0);
            shoot(QStringLiteral("solo_%1x%2_%3").arg(size.width()).arg(size.height()).arg(left ? "left" : "right"));
            QVERIFY(sheet_probe::near(sheet_probe::at(m_image, sceneTip(spoke)), QColor(0xE6, 0xF1, 0xFF), 20));
        }
        QVERIFY(!log.contains(QStringLiteral("Binding loop")));
    }

    void pointerHoversAndTapPins()
    {
        load(QSize(1440, 900), 1.0, true);
        // Signals declared in QML have no C++ member to point to, so the spies name them by
        // string.
        QSignalSpy hovered(view(), SIGNAL(statHovered(QString)));
        QSignalSpy pinned(view(), SIGNAL(statPinned(QString)));
        const int spoke = spokePointing(false);
        const QString key = wheel().spokes[size_t(spoke)].key;
        const QPoint tip = sceneTip(spoke).toPoint();
        // Starts away from the wheel, so the next move really enters the tip.
        QTest::mouseMove(m_view.get(), QPoint(5, 5));
        QTest::mouseMove(m_view.get(), tip);
        QTRY_VERIFY(!hovered.isEmpty());
        QCOMPARE(hovered.last().first().toString(), key);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, tip);
        QTRY_COMPARE(pinned.count(), 1);
        QCOMPARE(pinned.first().first().toString(), key);
        QTest::mouseMove(m_view.get(), QPoint(5, 5));
        // Leaving is reported as a hover with an empty key, not by a separate signal.
        QTRY_COMPARE(hovered.last().first().toString(), QString());

        // Over the label, grown by 5: the same stat.
        const QRectF label = sceneLabel(spoke);
        // 3 right of and 3 above the label's corner is outside its box but within the margin of 5.
        QTest::mouseMove(m_view.get(), (label.topRight() + QPointF(3, -3)).toPoint());
        QTRY_COMPARE(hovered.last().first().toString(), key);
        // The temporary byte array lives until the end of the whole expression, so the pointer
        // from constData() is valid during the lookup.
        QCOMPARE(item((QStringLiteral("ri-perf-tip-") + key).toLatin1().constData())->cursor().shape(),
            Qt::PointingHandCursor);
    }

    // The same stats list again, or the same focus, paints nothing; a new
    // focus repaints both layers.
    void layersRepaintOnlyOnChangedInputs()
    {
        load(QSize(1440, 900), 1.0, true);
        auto *wheelLayer = qobject_cast<RiPerfRadarPainter *>(item("ri-perf-wheel-layer"));
        auto *player = qobject_cast<RiPerfRadarPainter *>(item("ri-perf-player-layer"));
        QVERIFY(wheelLayer && player);
        QTRY_VERIFY(wheelLayer->paintCount() > 0 && player->paintCount() > 0);
        // Lets late repaints after loading finish, so that the counts taken next are a steady
        // base.
        QTest::qWait(150);
        const int wheelPaints = wheelLayer->paintCount();
        const int playerPaints = player->paintCount();
        const QVariant sameStats = view()->property("stats");
        view()->setProperty("stats", sameStats);
        view()->setProperty("focusKey", QString());
        // A fixed wait, because a retrying check would pass at once, before an unwanted repaint
        // had time to happen.
        QTest::qWait(200);
        QCOMPARE(wheelLayer->paintCount(), wheelPaints);
        QCOMPARE(player->paintCount(), playerPaints);
        QCOMPARE(player->glowRenders(), 1);

        // Only the focus changes here, not the pin, and the glow is expected to be rendered
        // exactly once more for it.
        view()->setProperty("focusKey", wheel().spokes.front().key);
        QTRY_VERIFY(wheelLayer->paintCount() > wheelPaints && player->paintCount() > playerPaints);
        QTRY_COMPARE(player->glowRenders(), 2);
    }

    void hostileStatsDrawWithoutWarnings()
    {
        LogCapture log;
        load(QSize(1280, 800), 1.0, true);
        const QStringList keys = riRoleStatAllowlist(RiRole::carry);
        RiStatVector stats;
        const double scores[] = { 1e300, -1e300, kNaN, -0.0, std::numeric_limits<double>::infinity() };
        for (int i = 0; i < 10000; ++i) {
            RiStat stat;
            // Every fifth key is unknown and the others repeat the allowed keys over and over, so
            // the list is full of duplicates. The lower bound of 1 avoids a modulo by zero if the
            // allowlist is empty.
            stat.key = i % 5 == 0 ? QStringLiteral("junk_%1").arg(i) : keys.value(i % std::max(1, int(keys.size())));
            stat.label = QString(100000, u'W');
            stat.shortLabel = i % 2 ? QString(100000, u'M') : QString();
            stat.score = scores[i % 5];
            stat.hasData = i % 3 != 0;
            stat.n = std::numeric_limits<qint64>::max();
            stats.push_back(stat);
        }
        view()->setProperty("stats", QVariant::fromValue(RiStatList(std::make_shared<const RiStatVector>(stats))));
        focus(keys.value(1));
        shoot(QStringLiteral("hostile"));
        // However long the list, the wheel may hold no more spokes than there are allowed keys, so
        // junk and duplicates must not add any.
        QVERIFY(wheel().spokes.size() <= size_t(keys.size()));
        // An invalid variant stands in for stats that are not there, together with a focus on a
        // key no spoke has. The wheel must end up empty and without a card.
        view()->setProperty("stats", QVariant());
        focus(QStringLiteral("not_a_stat"));
        QTRY_COMPARE(model()->spokeCount(), 0);
        QVERIFY(!item("ri-perf-hover-card"));
        // Both heights are set before the next frame, so the bindings see NaN first while the grab
        // shows the negative one.
        view()->setProperty("graphHeight", kNaN);
        view()->setProperty("graphHeight", -1e300);
        shoot(QStringLiteral("empty"));
        QVERIFY(!log.contains(QStringLiteral("Binding loop")));
        QVERIFY2(log.lines().filter(QStringLiteral("qml")).isEmpty(), qPrintable(log.lines().join(u'\n')));
    }
};

// Supplies main() with the application object. The class has Q_OBJECT inside a .cpp file, so its
// moc output is included below, after the class is complete.
QTEST_MAIN(TestRoleInsightsPerfUi)
#include "tst_role_insights_perf_ui.moc"
