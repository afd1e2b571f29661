// The phase panels' graphic blocks drawn through the leaf dispatch on a real
// (virtual X) display: every kind at 1440x900 and 1280x800 (screenshots in
// build/screenshots); the vision segments in proportion with the hatch only
// on the dewarded one; the ring's arc ending at 225 degrees; the buyback
// markers at 20, 300 and 590 px of a 600-px track; a same-second label over
// the track with the track moved down; the hover card pushed 4 px inside the
// top of the scrolling area; the card going from one marker to the next
// with no frame between them without a card; painters that repaint only on
// a changed input; and hostile blocks drawn without a crash or a binding
// loop.
#include "core/theme/app_colors.h"
#include "core/theme/font_registry.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/pga_detail/phase_views/phase_blocks.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "support/log_capture.h"
#include "ui/controls/sheet_probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtMath>
#include <QtQml/qqmlextensionplugin.h>

#include <limits>

// As the QML is loaded from a file at run time, nothing in the C++ code refers to the static
// plugin. This import keeps it in the binary.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

// The ends of the qint64 range, used as times, counts and levels. Sums and differences of these
// two do not fit in the type, so code that adds or subtracts them unchecked overflows.
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Wraps a block in the form GraphicsSheet.qml takes in its `blocks` list. The timelines pass 600
// so that their marker positions can be given in exact pixels; a vision bar left at 0 is expected
// to come out as wide as the sheet's inner width.
QVariantMap entry(const PhaseBlock &block, qreal width = 0)
{
    return { { QStringLiteral("block"), block.toVariant() }, { QStringLiteral("width"), width } };
}

QString plain(double value)
{
    return fmtTruncated(value);
}

// On a track from 1800 to 3600 s and 600 px wide, one pixel is 3 s: 1860 falls at 60 / 3 = 20,
// 2700 at 300 and 3570 at 590. The flags are chosen so that the three markers have three different
// colours, and the last one is also the wider kind.
QList<PhaseDeath> lateDeaths()
{
    return { { 1860, true, false }, { 2700, false, false }, { 3570, false, true } };
}

// Every graphic kind once, as the role views pass them.
QVariantList everyKind()
{
    // The position in this list is the number in the leaf's name. everyKindDraws() scrolls to
    // leaf(7), the first difference bar, for its second screenshot, so an entry added before that
    // one moves the place where the picture starts. The difference bars cover a value inside the
    // second figure (750 of 1500), one beyond it on the negative side (-3000) and zero.
    return {
        entry(PhaseBlocks::visionBar(6, 0, 3)),
        entry(PhaseBlocks::visionBar(0, 4, 0)),
        entry(PhaseBlocks::visionBar(0, 0, 0)),
        entry(PhaseBlocks::participationRing(62.5)),
        entry(PhaseBlocks::participationRing(std::nullopt)),
        entry(PhaseBlocks::kpCard(62.5, 7, 3, 12)),
        entry(PhaseBlocks::levelBlock(9, 12345, QStringLiteral("350/600"))),
        entry(PhaseBlocks::diffBar(QStringLiteral("Gold @ 10"), 750, 1500, plain)),
        entry(PhaseBlocks::diffBar(QStringLiteral("XP @ 10"), -3000, 1500, plain)),
        entry(PhaseBlocks::diffBar(QStringLiteral("GPM"), 0, 300, plain)),
        entry(PhaseBlocks::buybackTimeline(lateDeaths(), 1800, 3600), 600),
        entry(PhaseBlocks::buybackTimeline({ { 2700, true, false }, { 2700, false, false } }, 1800, 3600), 600),
        entry(PhaseBlocks::buybackLegend(lateDeaths())),
        entry(PhaseBlocks::buybackLegend({ { 1900, true, false }, { 2000, true, false }, { 2100, false, false } })),
    };
}

// Gives the scene point on the middle line of the ring's stroke, with 0 degrees at the top and
// angles growing clockwise. A 72 px ring with a stroke of 7 has a radius of (72 - 7) / 2 = 32.5,
// so 90 degrees lies 32.5 px to the right of the centre. The cosine is negated because y grows
// downwards.
QPointF onRing(const QRectF &ring, qreal stroke, qreal degreesFromTop)
{
    const qreal r = (ring.width() - stroke) / 2;
    const qreal a = qDegreesToRadians(degreesFromTop);
    return ring.center() + QPointF(r * std::sin(a), -r * std::cos(a));
}

} // namespace

// One view serves the whole run: show() loads the sheet on its first call and afterwards only
// swaps the blocks. Tests then look up a block with leaf() and search for named items inside it,
// since the names repeat from one block to the next.
class TestPgaPhaseGraphicsUi : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *root() const { return m_view->rootObject(); }

    QQuickItem *find(const QString &name, QQuickItem *in = nullptr) const
    {
        // Returns null when nothing matches, and several tests rely on that to assert that a
        // segment, a gap or the hover card is absent.
        return sheet_probe::findItem(in ? in : root(), name);
    }

    QQuickItem *leaf(int index) const { return find(QStringLiteral("leaf-%1").arg(index)); }

    bool show(QSize window, const QVariantList &blocks, qreal innerWidth = 600)
    {
        // Only the first call creates the engine and loads the file. The engine is configured
        // before setSource(), as the sheet is compiled with whatever the engine has been given by
        // then.
        if (!m_view) {
            m_view = std::make_unique<QQuickView>();
            configureQmlEngine(*m_view->engine());
            m_view->setResizeMode(QQuickView::SizeRootObjectToView);
            m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_GRAPHICS_QML_DIR "/GraphicsSheet.qml")));
            if (m_view->status() != QQuickView::Ready) {
                qWarning() << m_view->errors();
                return false;
            }
        }
        m_view->resize(window);
        // The view is reused, so a scroll position left by an earlier test has to be undone before
        // positions are measured. The inner width is set ahead of the blocks, so they are built at
        // their final width.
        root()->setProperty("scroll", 0);
        root()->setProperty("innerWidth", innerWidth);
        root()->setProperty("blocks", blocks);
        m_view->show();
        // Nothing can be grabbed or hovered before the window is exposed. The result is returned
        // rather than asserted, so the caller's QVERIFY stops the test itself.
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            return false;
        QTest::qWait(120);
        return true;
    }

    // Waits briefly so that pending changes reach the screen, then renders a frame. Without a name
    // nothing is saved; the call then only serves to get the scene painted.
    QImage grab(const QString &name = {})
    {
        QTest::qWait(50);
        const QImage image = m_view->grabWindow();
        if (!name.isEmpty())
            image.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
        return image;
    }

    // A missing item gives an empty rectangle instead of a crash, so a comparison with a real size
    // fails with a readable message.
    QRectF rectOf(const QString &name, QQuickItem *in) const
    {
        QQuickItem *item = find(name, in);
        return item ? sheet_probe::sceneRect(item) : QRectF();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fonts are registered before any view exists, because the timeline places its labels by
        // their text width and a fallback font would measure differently.
        QVERIFY(FontRegistry::registerAppFonts());
        // QImage::save() does not create folders, so the target has to exist before the first
        // grab.
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
        MotionEnvironment::instance().setForeground(false);
    }

    void cleanupTestCase() { m_view.reset(); }

    void everyKindDraws_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addRow("1440x900") << QSize(1440, 900);
        QTest::addRow("1280x800") << QSize(1280, 800);
    }

    void everyKindDraws()
    {
        QFETCH(QSize, window);
        // Started before show(), so messages from loading the sheet and building the blocks are
        // included.
        test::LogCapture log;
        const QVariantList blocks = everyKind();
        QVERIFY(show(window, blocks, window.width() - 48));
        for (int i = 0; i < blocks.size(); ++i) {
            QQuickItem *drawn = leaf(i);
            QVERIFY2(drawn && drawn->height() > 0, qPrintable(QString::number(i)));
        }
        const QString size = QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
        grab(QStringLiteral("phase_graphics_") + size + QStringLiteral("_top"));
        // show() has just reset the scroll to 0, so the leaf's position in the scrolling area
        // equals its offset in the content and can be used directly as the new scroll value.
        root()->setProperty("scroll", leaf(7)->mapToItem(find(QStringLiteral("sheet-scroll")), {}).y());
        grab(QStringLiteral("phase_graphics_") + size + QStringLiteral("_bottom"));
        QVERIFY(!log.contains(QStringLiteral("Binding loop")));
        // Stricter than the line above: a single message that mentions qml fails the test,
        // whatever it is about.
        QVERIFY2(log.lines().filter(QStringLiteral("qml")).isEmpty(), qPrintable(log.lines().join(u'\n')));
    }

    void visionSegmentsInProportionAndHatchOnlyOnDewarded()
    {
        QVERIFY(
            show(QSize(1280, 800), { entry(PhaseBlocks::visionBar(6, 0, 3)), entry(PhaseBlocks::visionBar(0, 4, 0)) }));
        QQuickItem *bar = leaf(0);
        const QRectF whole = rectOf(QStringLiteral("vision-bar"), bar);
        const QRectF observer = rectOf(QStringLiteral("vision-seg-observer"), bar);
        const QRectF dewarded = rectOf(QStringLiteral("vision-seg-dewarded"), bar);
        QCOMPARE(whole.width(), 600.0);
        QCOMPARE(whole.height(), 30.0);
        // The 2 px gap comes off the 600 px first and the remaining 598 are shared by count. Six
        // of nine give 398.7 px and three of nine give 199.3, and with the gap they add up to 600
        // again. A difference of 1 px is allowed for rounding.
        QVERIFY(qAbs(observer.width() - 598.0 * 2 / 3) <= 1);
        QVERIFY(qAbs(dewarded.width() - 598.0 / 3) <= 1);
        QVERIFY(qAbs(dewarded.left() - observer.right() - 2) <= 1);
        QVERIFY(find(QStringLiteral("vision-gap-1"), bar));
        QVERIFY(!find(QStringLiteral("vision-gap-2"), bar));
        // A count of zero must leave no trace: no segment, no second gap and no entry among the
        // swatches.
        QVERIFY(!find(QStringLiteral("vision-seg-sentry"), bar));
        QVERIFY(find(QStringLiteral("vision-swatch-observer"), bar));
        QVERIFY(find(QStringLiteral("vision-swatch-dewarded"), bar));
        QVERIFY(!find(QStringLiteral("vision-swatch-sentry"), bar));
        // One segment, full width, no gap.
        QCOMPARE(rectOf(QStringLiteral("vision-seg-sentry"), leaf(1)).width(), 600.0);
        QVERIFY(!find(QStringLiteral("vision-gap-1"), leaf(1)));

        const QImage image = grab(QStringLiteral("phase_graphics_vision"));
        // Away from the centred counts: the plain fills are flat, the
        // dewarded one is striped.
        const QRectF observerEdge(observer.left() + 4, observer.top() + 4, 60, 22);
        // Both samples start 4 px inside the segment, clear of its edges, and are 22 px high
        // within the bar's 30.
        const QRectF dewardedEdge(dewarded.left() + 4, dewarded.top() + 4, 50, 22);
        const int observerArea = int(observerEdge.width() * observerEdge.height());
        const int dewardedArea = int(dewardedEdge.width() * dewardedEdge.height());
        // The plain fill has to match in the entire sample of 60 x 22 = 1320 pixels, so a stray
        // stripe would be noticed.
        QCOMPARE(sheet_probe::pixelsNear(image, observerEdge, AppColors::accent, 8), observerArea);
        const int plainDeward = sheet_probe::pixelsNear(image, dewardedEdge, AppColors::textMuted, 8);
        // Of the 50 x 22 = 1100 pixels, between 275 and 825 may have the plain colour. A flat fill
        // would give about 1100 and a missing one about 0, so only a real pattern lands in
        // between.
        QVERIFY2(plainDeward > dewardedArea / 4 && plainDeward < dewardedArea * 3 / 4,
            qPrintable(QStringLiteral("%1 of %2").arg(plainDeward).arg(dewardedArea)));
    }

    void ringArcEndsWhereThePercentSays()
    {
        QVERIFY(show(QSize(1280, 800),
            { entry(PhaseBlocks::participationRing(62.5)), entry(PhaseBlocks::participationRing(std::nullopt)) }));
        const QRectF ring = rectOf(QStringLiteral("participation-ring"), leaf(0));
        QCOMPARE(ring.size(), QSizeF(72, 72));
        // The text is rounded to a whole percent while the arc keeps the fraction: 62.5 reads
        // "63%" but sweeps 0.625 * 360 = 225 degrees.
        QCOMPARE(find(QStringLiteral("participation-ring-text"), leaf(0))->property("text").toString(),
            QStringLiteral("63%"));
        QCOMPARE(find(QStringLiteral("participation-ring-text"), leaf(1))->property("text").toString(),
            QStringLiteral("\u2014"));
        const QImage image = grab(QStringLiteral("phase_graphics_ring"));
        // 225 degrees from the top, clockwise: lit up to just before the
        // end (the round cap reaches 3.5 px past it), dark well after.
        for (qreal degrees : { 10.0, 90.0, 180.0, 215.0 })
            QVERIFY2(sheet_probe::near(sheet_probe::at(image, onRing(ring, 7, degrees)), AppColors::accent, 24),
                qPrintable(QString::number(degrees)));
        for (qreal degrees : { 240.0, 300.0, 345.0 })
            QVERIFY2(sheet_probe::brightness(sheet_probe::at(image, onRing(ring, 7, degrees))) < 120,
                qPrintable(QString::number(degrees)));
        // Absent: the track alone.
        const QRectF empty = rectOf(QStringLiteral("participation-ring"), leaf(1));
        // The wide tolerance of 40 makes this check harder to pass, because even a faint or
        // blended trace of the accent colour would be counted.
        QCOMPARE(sheet_probe::pixelsNear(image, empty, AppColors::accent, 40), 0);
    }

    void paintersRepaintOnlyOnAChangedInput()
    {
        QVERIFY(show(QSize(1280, 800), { entry(PhaseBlocks::participationRing(62.5)) }));
        QQuickItem *ring = find(QStringLiteral("participation-ring"), leaf(0));
        // The first paint comes some time after the item is created, so the count is taken as a
        // baseline only once it has left zero.
        QTRY_VERIFY(ring->property("paintCount").toInt() > 0);
        const int painted = ring->property("paintCount").toInt();
        // Writes the values the ring already has. The grab that follows draws a frame, so a
        // repaint asked for by mistake would show up in the count.
        ring->setProperty("percent", 62.5);
        ring->setProperty("stroke", 7);
        grab();
        QCOMPARE(ring->property("paintCount").toInt(), painted);
        ring->setProperty("percent", 10);
        grab();
        QTRY_VERIFY(ring->property("paintCount").toInt() > painted);
        // The sweep is the percentage of a full turn: 10 % of 360 degrees is 36.
        QCOMPARE(ring->property("sweep").toDouble(), 36.0);
    }

    void markersSitOnTheAxis()
    {
        QVERIFY(show(QSize(1280, 800), { entry(PhaseBlocks::buybackTimeline(lateDeaths(), 1800, 3600), 600) }));
        QQuickItem *timeline = leaf(0);
        const qreal left = sheet_probe::sceneRect(timeline).left();
        const qreal xs[] = { 20, 300, 590 };
        const QImage image = grab(QStringLiteral("phase_graphics_timeline"));
        const QColor colours[] = { AppColors::positive, AppColors::negative, AppColors::accent };
        const QRectF track = rectOf(QStringLiteral("bb-track"), timeline);
        // This is the track's place when no label needs the upper lane.
        // sameSecondLabelGoesOverTheTrack() expects the same 8.5 px plus the height of the raised
        // label and 2 px.
        QCOMPARE(track.top() - sheet_probe::sceneRect(timeline).top(), 8.5);
        for (int i = 0; i < 3; ++i) {
            const QRectF marker = rectOf(QStringLiteral("bb-marker-%1").arg(i), timeline);
            // Compared through the marker's centre, because the markers differ in width: the third
            // is 17 px wide and the others 14, and both kinds must be centred on their time.
            QCOMPARE(marker.center().x() - left, xs[i]);
            QCOMPARE(marker.center().y(), track.center().y());
            QVERIFY2(sheet_probe::near(sheet_probe::at(image, marker.center()), colours[i], 12),
                qPrintable(QString::number(i)));
            // Every label in the lower lane, under the track.
            QQuickItem *label = find(QStringLiteral("bb-time-%1").arg(i), timeline);
            QVERIFY(label->isVisible());
            QVERIFY(sheet_probe::sceneRect(label).top() > track.bottom());
        }
        QCOMPARE(find(QStringLiteral("bb-marker-2"), timeline)->width(), 17.0);
        QCOMPARE(find(QStringLiteral("bb-marker-0"), timeline)->width(), 14.0);
        // The last label ends at the track's end: the lanes were given the
        // width it is drawn at.
        QVERIFY(qAbs(rectOf(QStringLiteral("bb-time-2"), timeline).right() - (left + 600)) <= 0.5);
    }

    void sameSecondLabelGoesOverTheTrack()
    {
        // Deaths in the same second share one x position, here 300 px, so their labels would cover
        // each other in a single lane. Two can be kept apart by using the lanes below and above
        // the track, but with three one has no place left.
        const QList<PhaseDeath> pair { { 2700, true, false }, { 2700, false, false } };
        const QList<PhaseDeath> triple { { 2700, true, false }, { 2700, false, false }, { 2700, false, true } };
        QVERIFY(show(QSize(1280, 800),
            { entry(PhaseBlocks::buybackTimeline(pair, 1800, 3600), 600),
                entry(PhaseBlocks::buybackTimeline(triple, 1800, 3600), 600) }));
        for (int i = 0; i < 2; ++i) {
            QQuickItem *timeline = leaf(i);
            const qreal top = sheet_probe::sceneRect(timeline).top();
            // The label that goes up is the last of the group: index 1 in the pair and index 2 in
            // the triple. The first keeps the lane below.
            QQuickItem *upper = find(QStringLiteral("bb-time-%1").arg(i == 0 ? 1 : 2), timeline);
            QQuickItem *lower = find(QStringLiteral("bb-time-0"), timeline);
            const QRectF track = rectOf(QStringLiteral("bb-track"), timeline);
            QVERIFY(upper->isVisible());
            QCOMPARE(sheet_probe::sceneRect(upper).top(), top);
            // Moved down by the label's height and 2 px.
            QCOMPARE(track.top() - top, upper->height() + 2 + 8.5);
            QVERIFY(sheet_probe::sceneRect(upper).bottom() < track.top());
            QVERIFY(sheet_probe::sceneRect(lower).top() > track.bottom());
        }
        // The middle of three is hidden; all three markers show.
        QVERIFY(!find(QStringLiteral("bb-time-1"), leaf(1))->isVisible());
        // Hiding a label must not hide its marker, even though the three markers lie on the same
        // spot.
        for (int i = 0; i < 3; ++i)
            QVERIFY(find(QStringLiteral("bb-marker-%1").arg(i), leaf(1))->isVisible());
        grab(QStringLiteral("phase_graphics_same_second"));
    }

    void hoverCardStaysInsideTheVisibleArea()
    {
        // A block above gives the card room over the markers when unscrolled.
        QVERIFY(show(QSize(1280, 800),
            { entry(PhaseBlocks::visionBar(6, 0, 3)),
                entry(PhaseBlocks::buybackTimeline(lateDeaths(), 1800, 3600), 600) }));
        QQuickItem *timeline = leaf(1);
        QQuickItem *area = find(QStringLiteral("sheet-scroll"));
        const QRectF visible = sheet_probe::sceneRect(area);
        // The markers 6 px under the area's top: no room for the card above.
        const qreal boxTop = find(QStringLiteral("bb-box-1"), timeline)->mapToItem(area, {}).y();
        // boxTop was measured with the scroll at 0, so scrolling by 6 less than it leaves the
        // marker's box exactly 6 px below the top of the area.
        root()->setProperty("scroll", boxTop - 6);
        QTest::qWait(80);
        const QPointF centre = rectOf(QStringLiteral("bb-box-1"), timeline).center();
        // The pointer is first placed outside the marker and then moved onto it, so that the
        // marker sees it enter wherever an earlier test left it.
        QTest::mouseMove(m_view.get(), QPoint(int(centre.x()) - 60, int(centre.y()) + 200));
        QTest::mouseMove(m_view.get(), centre.toPoint());
        QTRY_VERIFY(find(QStringLiteral("bb-hover-card"), timeline));
        QQuickItem *card = find(QStringLiteral("bb-hover-card"), timeline);
        QCOMPARE(find(QStringLiteral("bb-hover-text"), card)->property("text").toString(),
            QStringLiteral("45:00 \u00B7 died without buyback gold"));
        // The card's position may settle only after it has appeared, so the comparison is retried.
        // The area itself does not move when its content scrolls, so the rectangle measured
        // earlier still holds.
        QTRY_COMPARE(sheet_probe::sceneRect(card).top(), visible.top() + 4);
        // Centred on the marker.
        QVERIFY(qAbs(sheet_probe::sceneRect(card).center().x() - centre.x()) <= 1);
        grab(QStringLiteral("phase_graphics_hover_top"));

        // With room above: 8 px over the marker's box.
        root()->setProperty("scroll", 0);
        QTest::qWait(80);
        // The marker moved in the scene when the scroll changed, so its centre has to be read
        // again before the pointer is sent there.
        const QPointF lower = rectOf(QStringLiteral("bb-box-1"), timeline).center();
        QTest::mouseMove(m_view.get(), QPoint(int(lower.x()) - 60, int(lower.y()) + 200));
        // The old card must be gone before the marker is entered again. Otherwise the next lookup
        // could return the card from the scrolled position.
        QTRY_VERIFY(!find(QStringLiteral("bb-hover-card"), timeline));
        QTest::mouseMove(m_view.get(), lower.toPoint());
        QTRY_VERIFY(find(QStringLiteral("bb-hover-card"), timeline));
        card = find(QStringLiteral("bb-hover-card"), timeline);
        // The 9 is half the height of the marker's hover box and the 8 is the gap above it, both
        // counted from the box's centre.
        QTRY_COMPARE(sheet_probe::sceneRect(card).bottom(), lower.y() - 9 - 8);
    }

    // Leaving A and entering B in one pointer move: every frame drawn
    // after it shows a card, A's until B's.
    void hoverGoesFromOneMarkerToTheNextWithoutAnEmptyFrame()
    {
        // 18 s apart on 600 px over 1800 s: boxes 6 px apart, overlapping.
        const QList<PhaseDeath> close { { 2700, true, false }, { 2718, false, false } };
        QVERIFY(show(QSize(1280, 800), { entry(PhaseBlocks::buybackTimeline(close, 1800, 3600), 600) }));
        QQuickItem *timeline = leaf(0);
        const QRectF a = rectOf(QStringLiteral("bb-box-0"), timeline);
        const QRectF b = rectOf(QStringLiteral("bb-box-1"), timeline);
        QVERIFY(b.left() < a.right());
        // The second box starts 6 px to the right of the first, so 2 px inside the left edge of A
        // lies in A alone, and 2 px inside the right edge of B lies in B alone. The move therefore
        // leaves one and enters the other in a single event.
        const QPoint inA(int(a.left()) + 2, int(a.center().y()));
        const QPoint inB(int(b.right()) - 2, int(b.center().y()));
        QTest::mouseMove(m_view.get(), inA);
        QTRY_VERIFY(find(QStringLiteral("bb-hover-card"), timeline));
        // Lets the first card be drawn before recording starts, so the list does not open with a
        // frame from before it appeared.
        grab();

        // What each frame shows, read while the scene is synchronised.
        QStringList frames;
        // With a threaded render loop the signal comes from the render thread while the GUI thread
        // is blocked, so the items can be read and match the frame being drawn. That holds only
        // for a direct connection: a queued one would run later and see a newer state.
        const auto connection = connect(
            m_view.get(), &QQuickWindow::afterSynchronizing, this,
            [&] {
                QQuickItem *card = find(QStringLiteral("bb-hover-card"), timeline);
                QQuickItem *text = card ? find(QStringLiteral("bb-hover-text"), card) : nullptr;
                // An empty string stands for a frame without a visible card, and the check below
                // searches the list for exactly that value.
                frames << (text && card->isVisible() ? text->property("text").toString() : QString());
            },
            Qt::DirectConnection);
        QTest::mouseMove(m_view.get(), inB);
        QElapsedTimer clock;
        clock.start();
        // Stops once at least four frames are recorded and the newest shows 45:18, which is 2718
        // s, or after two seconds. The size is tested first, so last() is not called on an empty
        // list.
        while (clock.elapsed() < 2000 && (frames.size() < 4 || !frames.last().startsWith(QStringLiteral("45:18")))) {
            // Asks for a frame on each pass, because a scene in which nothing changes would not be
            // redrawn and the list would stop growing.
            m_view->update();
            QTest::qWait(16);
        }
        disconnect(connection);
        // Has to come before the search for an empty string, since a list without frames would
        // pass that one without proving anything.
        QVERIFY2(!frames.isEmpty(), "no frame was drawn");
        QVERIFY2(!frames.contains(QString()), qPrintable(frames.join(u'|')));
        QCOMPARE(frames.last(), QStringLiteral("45:18 \u00B7 died without buyback gold"));
        const QImage image = grab(QStringLiteral("phase_graphics_hover_next"));
        // The item tree only says that a card exists. Counting pixels in its background colour
        // proves that it was painted as well.
        QVERIFY(sheet_probe::pixelsNear(image, rectOf(QStringLiteral("bb-hover-card"), timeline), AppColors::raised, 4)
            > 100);
    }

    void hostileBlocksDrawWithoutABindingLoop()
    {
        test::LogCapture log;
        // The 5000 deaths fall in the same second and the flags vary with the index, so the burst
        // mixes the marker kinds on one spot.
        QList<PhaseDeath> burst;
        for (int i = 0; i < 5000; ++i)
            burst.append({ 2700, i % 2 == 0, i % 3 == 0 });
        const QList<PhaseDeath> extremes { { kMin, true, false }, { kMax, false, true }, { 0, false, false } };
        const QString megabyte(1 << 20, u'W');
        // The tests below use positions in this list: leaf(0) is the burst, leaf(8) and leaf(9)
        // are the two level blocks. Among the others are a time range wider than a qint64 can
        // express, a range of zero length that would divide by zero, and counts whose sum
        // overflows.
        const QVariantList blocks {
            entry(PhaseBlocks::buybackTimeline(burst, 1800, 3600), 600),
            entry(PhaseBlocks::buybackLegend(burst)),
            entry(PhaseBlocks::buybackTimeline(extremes, kMin, kMax), 600),
            entry(PhaseBlocks::buybackTimeline(extremes, 1800, 1800), 600),
            entry(PhaseBlocks::visionBar(kMax, 1, kMax)),
            entry(PhaseBlocks::participationRing(1e300)),
            entry(PhaseBlocks::participationRing(kNaN)),
            entry(PhaseBlocks::kpCard(-1e300, kMin, kMax, 0)),
            entry(PhaseBlocks::levelBlock(kMax, kMin, QStringLiteral("-1e999/1"))),
            entry(PhaseBlocks::levelBlock(kMin, kMax, QStringLiteral("-1e300/1"))),
            entry(PhaseBlocks::diffBar(QStringLiteral("Gold"), 1e300, 1500, plain)),
            entry(PhaseBlocks::diffBar(QStringLiteral("XP"), kNaN, 1e300, plain)),
            entry(PhaseBlocks::diffBar(megabyte, -1, 1500, plain)),
            entry(PhaseBlocks::participationRing(50, megabyte)),
        };
        QVERIFY(show(QSize(1440, 900), blocks));
        QVERIFY(find(QStringLiteral("bb-marker-4999"), leaf(0)));
        // Only the first and last of the burst are labelled.
        QVERIFY(find(QStringLiteral("bb-time-0"), leaf(0))->isVisible());
        QVERIFY(find(QStringLiteral("bb-time-4999"), leaf(0))->isVisible());
        // The rule for three deaths in one second holds for 5000 as well: the first label is
        // below, the last above, and those in between are hidden.
        QVERIFY(!find(QStringLiteral("bb-time-2500"), leaf(0))->isVisible());
        // The XP rings sweep within one turn.
        QCOMPARE(find(QStringLiteral("level-ring"), leaf(8))->property("sweep").toDouble(), 0.0);
        QCOMPARE(find(QStringLiteral("level-ring"), leaf(9))->property("sweep").toDouble(), -360.0);
        // Grabbing forces the painters to run on these values. The log is read after that, so
        // messages written during painting count too.
        grab(QStringLiteral("phase_graphics_hostile"));
        QVERIFY(!log.contains(QStringLiteral("Binding loop")));
    }
};

QTEST_MAIN(TestPgaPhaseGraphicsUi)
#include "tst_pga_phase_graphics_ui.moc"
