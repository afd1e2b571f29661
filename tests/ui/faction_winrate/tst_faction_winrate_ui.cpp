// The faction win rates card on a real (virtual X) display with OpenGL, in
// the profile's width at the two design window sizes: the liquid stands
// below its level and the empty ball above it for 0, 50 and 100 %, with the
// loops held still by reduced motion; the Radiant and Dire tiles mirror each
// other; counts of 0 and counts at the ends of an int draw their own texts;
// a lone sphere takes numbers the card's integers cannot carry. In the
// background (the foreground gate's outputs off, as the window's focus loss
// sets them) and under reduced motion the sphere's loops stop and the window
// draws no frame. Screenshots go to build/screenshots.
#include "core/theme/font_registry.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/performance/performance_profile_widget/faction_winrate/liquid_painter.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "support/frame_probe.h"
#include "support/log_capture.h"
#include "ui/controls/sheet_probe.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <limits>
#include <numbers>

// Checks the faction card through grabbed pixels, item properties and frame counts. Each test
// loads a fresh view with load(), pushes numbers in with setCard() and finds items by name below
// the root, the card or a tile. shoot() fills m_image, which expectLevel() samples through
// pixelAt(), so the picture has to be taken after the card is set and before a level is probed.
// Whether the loops run hangs on the shared MotionEnvironment: init() sets foreground with reduced
// motion, and the two motion tests lift the reduction before they load.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// Liquid of a side: its own hue well above the others. The empty ball: dark.
bool isLiquid(const QColor &c, bool radiant)
{
    // Each arm of the conditional is a whole test, since && binds tighter than ?:. A pixel of red
    // 60 and green 150 counts as Radiant liquid (150 > 110 and 150 > 90); blue is not looked at.
    return radiant ? c.green() > 110 && c.green() > c.red() + 30 : c.red() > 110 && c.red() > c.green() + 40;
}

bool isEmptyBall(const QColor &c)
{
    // Red and green under 70 keep this apart from isLiquid(), which asks for more than 110 in one
    // of them, so no pixel passes both.
    return sheet_probe::brightness(c) < 150 && c.green() < 70 && c.red() < 70;
}

} // namespace

class TestFactionWinrateUi : public QObject
{
    Q_OBJECT

private:
    // Replaced by load() and dropped by cleanup(); item pointers found in it are good only until
    // then.
    std::unique_ptr<QQuickView> m_view;
    // The frame of the last shoot(). It does not follow later changes to the card.
    QImage m_image;

    QQuickItem *root() const { return m_view->rootObject(); }
    QQuickItem *card() const { return item(root(), "faction-card"); }

    // Does not return null: a missing name ends the whole run through qFatal, so callers chain
    // lookups without checking.
    static QQuickItem *item(QQuickItem *in, const char *name)
    {
        QQuickItem *found = sheet_probe::findItem(in, QString::fromLatin1(name));
        if (!found)
            qFatal("no item %s", name);
        return found;
    }
    // Both tiles hold items of the same names, such as faction-sphere, so a lookup has to start
    // from one tile to reach the right side.
    QQuickItem *tile(bool radiant) const
    {
        return item(card(), radiant ? "faction-tile-radiant" : "faction-tile-dire");
    }
    static QString textOf(QQuickItem *in, const char *name) { return item(in, name)->property("text").toString(); }

    void load(QSize window)
    {
        m_view = std::make_unique<QQuickView>();
        configureQmlEngine(*m_view->engine());
        // The root takes its size from the window, so the window is resized before the source is
        // set and the root's width is awaited further down.
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(window);
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_FACTION_QML_DIR "/FactionSheet.qml")));
        // errors() is empty when loading went well, and first() must not be called on an empty
        // list, hence the guard in the message.
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // Asked only after the window is exposed, when the scene graph has picked its backend. A
        // fall back to software rendering fails here.
        QCOMPARE(m_view->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        QTRY_COMPARE(root()->width(), qreal(window.width()));
        QTest::qWait(100);
    }

    // The counts go in the order Radiant wins, Radiant losses, Dire wins, Dire losses. All four
    // must be given, as they are indexed without a size check.
    void setCard(int radiantRate, int direRate, QList<int> counts)
    {
        QQuickItem *c = card();
        c->setProperty("radiantWinRate", radiantRate);
        c->setProperty("direWinRate", direRate);
        c->setProperty("radiantWins", counts[0]);
        c->setProperty("radiantLosses", counts[1]);
        c->setProperty("direWins", counts[2]);
        c->setProperty("direLosses", counts[3]);
    }

    void shoot(const QString &name)
    {
        // Property changes reach the screen with a later frame, so the event loop runs for a
        // moment before the grab.
        QTest::qWait(80);
        m_image = m_view->grabWindow();
        QVERIFY(
            m_image.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/faction_winrate_") + name + QStringLiteral(".png")));
    }

    QColor pixelAt(QQuickItem *in, QPointF local) const { return sheet_probe::at(m_image, in->mapToScene(local)); }

    static LiquidPainter *painterOf(QQuickItem *sphere)
    {
        auto *painter = qobject_cast<LiquidPainter *>(item(sphere, "liquid-painter"));
        if (!painter)
            qFatal("the sphere has no liquid painter");
        return painter;
    }

    // Where a probe is taken has to be ink of the wave or the empty ball,
    // never the figure over its middle: the centre column at the ends, a
    // column near the left edge at half.
    void expectLevel(QQuickItem *sphere, int rate, bool radiant)
    {
        LiquidPainter *painter = painterOf(sphere);
        const qreal w = painter->width();
        const qreal h = painter->height();
        // On a painter 104 wide this probes x = 15.6 at half and x = 52 at the ends.
        const qreal x = rate == 50 ? 0.15 * w : w / 2;
        // The surface is worked out for a wave at rest, so the sphere must be held still by
        // reduced motion when the picture is taken. With the loops running the drawn surface would
        // stand elsewhere.
        const qreal y = liquidWaveY(x, w, h, rate, 0, 0);
        const QString where
            = QStringLiteral("%1 %2% at x %3, surface %4").arg(radiant ? "Radiant" : "Dire").arg(rate).arg(x).arg(y);
        // Probing 4 px off the surface stays clear of its blended edge. A probe that would leave
        // the painter is skipped: a surface 2 px above the bottom is checked from above only, one
        // 3 px below the top from below only.
        if (y + 4 < h) {
            const QColor below = pixelAt(painter, { x, y + 4 });
            QVERIFY2(isLiquid(below, radiant), qPrintable(where + QStringLiteral(": below ") + below.name()));
        }
        if (y - 4 > 0) {
            const QColor above = pixelAt(painter, { x, y - 4 });
            QVERIFY2(isEmptyBall(above), qPrintable(where + QStringLiteral(": above ") + above.name()));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once, before any view is loaded. If it fails, Qt Test runs none of the test
        // functions.
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
    }

    void init()
    {
        // The environment is one instance for the whole process, so what a motion test changed
        // would carry into the next. This runs before every test function and every data row.
        auto &env = MotionEnvironment::instance();
        env.setForeground(true);
        env.setTickersEnabled(true);
        env.setReduced(true);
    }

    // Runs after a failed test too, so no window of an earlier test is left drawing while a later
    // one counts frames.
    void cleanup() { m_view.reset(); }

    void liquidStandsBelowItsLevelOnly_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("rate");
        // Two sizes by three rates give six rows, named like "1440x900 50%".
        for (const QSize window : { QSize(1440, 900), QSize(1280, 800) }) {
            for (const int rate : { 0, 50, 100 })
                QTest::addRow("%dx%d %d%%", window.width(), window.height(), rate) << window << rate;
        }
    }
    void liquidStandsBelowItsLevelOnly()
    {
        QFETCH(QSize, window);
        QFETCH(int, rate);
        load(window);
        // The counts stay the same while the rate changes, so the figure has to follow the rate
        // property: worked out from the wins, Radiant would read 60% (30 of 50) in every row.
        setCard(rate, rate, { 30, 20, 25, 25 });
        shoot(QStringLiteral("%1_%2x%3").arg(rate).arg(window.width()).arg(window.height()));

        for (const bool radiant : { true, false }) {
            QQuickItem *sphere = item(tile(radiant), "faction-sphere");
            // 104 design px of the window's width.
            QCOMPARE(sphere->width(), 104 * window.width() / 1440.0);
            // Stillness is checked before the level, because expectLevel() reckons with a wave at
            // rest.
            QCOMPARE(sphere->property("playing").toBool(), false);
            QCOMPARE(painterOf(sphere)->phase(), 0.0);
            QCOMPARE(painterOf(sphere)->bob(), 0.0);
            QCOMPARE(textOf(sphere, "liquid-figure"), QStringLiteral("%1%").arg(rate));
            expectLevel(sphere, rate, radiant);
        }
    }

    void countsOfZero()
    {
        load(QSize(1440, 900));
        setCard(0, 0, { 0, 0, 0, 0 });
        shoot(QStringLiteral("zero"));
        QCOMPARE(textOf(card(), "faction-title"), QStringLiteral("Faction Winrate"));
        QCOMPARE(textOf(card(), "faction-pill-total"), QStringLiteral("0"));
        // The two leading spaces belong to the label's own text, so the match is exact with them.
        QCOMPARE(textOf(card(), "faction-pill-label"), QStringLiteral("  MATCHES"));
        // Zero has to be written out as a digit; an empty text would fail.
        for (const bool radiant : { true, false }) {
            for (const char *chip : { "faction-chip-wins", "faction-chip-losses", "faction-chip-matches" })
                QCOMPARE(textOf(item(tile(radiant), chip), "faction-chip-value"), QStringLiteral("0"));
            QCOMPARE(textOf(tile(radiant), "liquid-figure"), QStringLiteral("0%"));
        }
    }

    void tilesMirrorEachOther()
    {
        load(QSize(1440, 900));
        setCard(54, 45, { 61, 52, 48, 57 });
        QTest::qWait(50);
        // 61 + 52 + 48 + 57 = 218, the matches of both sides together.
        QCOMPARE(textOf(card(), "faction-pill-total"), QStringLiteral("218"));
        for (const bool radiant : { true, false }) {
            QQuickItem *t = tile(radiant);
            QCOMPARE(textOf(t, "faction-badge"), radiant ? QStringLiteral("RADIANT") : QStringLiteral("DIRE"));
            // Scene coordinates make rectangles of items with different parents comparable.
            const QRectF sphere = sheet_probe::sceneRect(item(t, "faction-sphere"));
            const QRectF chips = sheet_probe::sceneRect(item(t, "faction-chips"));
            const QRectF box = sheet_probe::sceneRect(t);
            // The spheres stand at the card's outer edges, the chips between.
            if (radiant) {
                QCOMPARE(sphere.left(), box.left());
                QVERIFY(chips.left() > sphere.right());
            } else {
                QCOMPARE(sphere.right(), box.right());
                QVERIFY(chips.right() < sphere.left());
            }
            // The matches are the side's own sum: 61 + 52 = 113 for Radiant, 48 + 57 = 105 for
            // Dire.
            const QList<std::pair<const char *, QString>> expected {
                { "faction-chip-wins", QString::number(radiant ? 61 : 48) },
                { "faction-chip-losses", QString::number(radiant ? 52 : 57) },
                { "faction-chip-matches", QString::number(radiant ? 113 : 105) },
            };
            for (const auto &[name, value] : expected) {
                QQuickItem *chip = item(t, name);
                QCOMPARE(textOf(chip, "faction-chip-value"), value);
                const qreal labelX = sheet_probe::sceneRect(item(chip, "faction-chip-label")).center().x();
                const qreal valueX = sheet_probe::sceneRect(item(chip, "faction-chip-value")).center().x();
                // The count stands on the side away from the sphere.
                QVERIFY2(radiant ? labelX < valueX : valueX < labelX, name);
            }
            QCOMPARE(textOf(item(t, "faction-chip-wins"), "faction-chip-label"), QStringLiteral("WINS"));
            QCOMPARE(textOf(item(t, "faction-chip-losses"), "faction-chip-label"), QStringLiteral("LOSSES"));
            QCOMPARE(textOf(item(t, "faction-chip-matches"), "faction-chip-label"), QStringLiteral("MATCHES"));
        }
        // The Radiant tile comes first, left of the Dire one.
        QVERIFY(sheet_probe::sceneRect(tile(true)).right() < sheet_probe::sceneRect(tile(false)).left());
        // The checks above read texts and geometry, not pixels, so the picture can come last.
        shoot(QStringLiteral("mirrored"));
    }

    void hostileInputsDrawWithoutBindingLoops()
    {
        // Set up before load() so that warnings raised while the QML is being created are caught
        // as well.
        test::LogCapture log;
        load(QSize(1280, 800));
        setCard(kIntMax, kIntMin, { kIntMax, kIntMax, kIntMax, kIntMax });
        QQuickItem *lone = item(root(), "lone-sphere");
        struct Case
        {
            double percentage;
            const char *figure;
        };
        // Huge finite values are clamped to the nearer end, while NaN and infinity both count as
        // 0, so infinity does not read 100%. Negative zero must not show a minus sign.
        const Case cases[] = {
            { 1e300, "100%" },
            { -1e300, "0%" },
            { -0.0, "0%" },
            { std::numeric_limits<double>::quiet_NaN(), "0%" },
            { std::numeric_limits<double>::infinity(), "0%" },
        };
        for (const Case &c : cases) {
            lone->setProperty("percentage", c.percentage);
            QCOMPARE(textOf(lone, "liquid-figure"), QString::fromLatin1(c.figure));
            // The figure and the painter are checked separately: a right text would not show that
            // NaN had reached the drawing.
            QVERIFY(std::isfinite(painterOf(lone)->percentage()));
        }
        shoot(QStringLiteral("hostile"));
        // Sums hold at the top instead of wrapping below zero.
        QCOMPARE(textOf(card(), "faction-pill-total"), QString::number(kIntMax));
        // Wrapped to 32 bits, two counts of 2147483647 would add up to -2 and all four to -4.
        QCOMPARE(textOf(item(tile(true), "faction-chip-matches"), "faction-chip-value"), QString::number(kIntMax));
        QCOMPARE(textOf(tile(true), "liquid-figure"), QStringLiteral("100%"));
        QCOMPARE(textOf(tile(false), "liquid-figure"), QStringLiteral("0%"));
        // The rate given to the card was the largest int, yet the liquid has to stand where 100
        // puts it.
        expectLevel(item(tile(true), "faction-sphere"), 100, true);
        // A narrow card lays out without loops either.
        card()->setWidth(120);
        QTest::qWait(50);
        QVERIFY(std::isfinite(card()->height()));
        // Only Qt's binding loop warnings count here. Filtering at the end covers loading, the
        // extreme values and the narrow card.
        const QStringList loops = log.lines().filter(QStringLiteral("Binding loop"));
        QVERIFY2(loops.isEmpty(), qPrintable(loops.join(u'\n')));
    }

    void backgroundStopsTheLoopsAndDrawsNoFrame()
    {
        auto &env = MotionEnvironment::instance();
        // Set before loading, since init() left reduced motion on and the loops would not start.
        env.setReduced(false);
        load(QSize(1440, 900));
        setCard(50, 50, { 1, 1, 1, 1 });
        QQuickItem *sphere = item(tile(true), "faction-sphere");
        LiquidPainter *painter = painterOf(sphere);
        {
            // The loops are first shown to run and paint; without this, the zero frames counted
            // later would prove nothing.
            test::FrameProbe probe(m_view.get(), 1000);
            const int paints = painter->paintCount();
            test::FrameProbe::settle(400);
            QVERIFY(sphere->property("playing").toBool());
            QVERIFY2(probe.frames() > 3, qPrintable(QString::number(probe.frames())));
            QVERIFY(painter->paintCount() > paints);
        }

        // The gate's outputs as focus loss sets them.
        env.setForeground(false);
        env.setTickersEnabled(false);
        // Read at once, with no waiting: the sphere has to stop as soon as the environment
        // changes.
        QVERIFY(!sphere->property("playing").toBool());
        QCOMPARE(env.runningAnimationCount(), 0);
        const double stoppedPhase = painter->phase();
        const double stoppedBob = painter->bob();
        // Lets a frame that was already asked for be drawn before counting starts, as the count
        // below has to be exactly 0.
        test::FrameProbe::settle(100);
        {
            test::FrameProbe probe(m_view.get(), 1000);
            const int paints = painter->paintCount();
            test::FrameProbe::settle(2000);
            QCOMPARE(probe.frames(), 0);
            QCOMPARE(painter->paintCount(), paints);
            QCOMPARE(painter->phase(), stoppedPhase);
            QCOMPARE(painter->bob(), stoppedBob);
        }

        // Back in the foreground the loops go on from where they stood.
        env.setForeground(true);
        env.setTickersEnabled(true);
        QVERIFY(sphere->property("playing").toBool());
        const double turn = 2 * std::numbers::pi;
        const double resumedAt = painter->phase();
        // Adding a turn before fmod gives the forward distance even when the phase has wrapped:
        // stopped at 6.2 and resumed at 0.1 gives about 0.18, which passes. A restart from 0 after
        // stopping at 3 gives about 3.28 and fails.
        QVERIFY2(std::fmod(resumedAt - stoppedPhase + turn, turn) < 0.5,
            qPrintable(QStringLiteral("stopped %1, resumed %2").arg(stoppedPhase).arg(resumedAt)));
        // A phase that merely kept its value would pass the check above, so it also has to move
        // on.
        QTRY_VERIFY(painter->phase() != resumedAt);
    }

    void reducedMotionHoldsTheSphereStill()
    {
        auto &env = MotionEnvironment::instance();
        env.setReduced(false);
        load(QSize(1440, 900));
        setCard(50, 50, { 1, 1, 1, 1 });
        QQuickItem *sphere = item(tile(false), "faction-sphere");
        LiquidPainter *painter = painterOf(sphere);
        // Waits until the phase has left 0; otherwise finding 0 after the switch would show
        // nothing.
        QTRY_VERIFY(painter->phase() > 0);

        // Unlike the loss of focus, which freezes the wave where it stands, this puts phase and
        // bob back to 0.
        env.setReduced(true);
        QVERIFY(!sphere->property("playing").toBool());
        QCOMPARE(env.runningAnimationCount(), 0);
        // Level and unturned, in the foreground too.
        QCOMPARE(painter->phase(), 0.0);
        QCOMPARE(painter->bob(), 0.0);
        test::FrameProbe::settle(100);
        test::FrameProbe probe(m_view.get(), 1000);
        test::FrameProbe::settle(1000);
        QCOMPARE(probe.frames(), 0);
    }
};

QTEST_MAIN(TestFactionWinrateUi)
#include "tst_faction_winrate_ui.moc"
