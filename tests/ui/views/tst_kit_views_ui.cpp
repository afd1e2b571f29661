// The kit's views on screen: the table creates only the rows in view and
// asks for more once per interval, the dial and the sweep draw where their
// geometry says, and nothing animates while the window is in the
// background. Screenshots go to build/screenshots for review.
#include "core/theme/app_colors.h"
#include "core/theme/font_registry.h"
#include "presentation/qml_engine.h"
#include "presentation/widgets/meters/custom_circular_meter.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "presentation/widgets/sweep/select_sweep.h"
#include "presentation/widgets/table/custom_table.h"
#include "support/manual_clock.h"
#include "ui/controls/sheet_probe.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QtMath>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

void collect(QQuickItem *item, QList<QQuickItem *> &out)
{
    out << item;
    for (QQuickItem *child : item->childItems())
        collect(child, out);
}

QList<QQuickItem *> itemsUnder(QQuickItem *root)
{
    QList<QQuickItem *> all;
    collect(root, all);
    return all;
}

using sheet_probe::near;

QQuickItem *findIn(QQuickItem *root, const QString &name)
{
    return sheet_probe::findItem(root, name);
}

int createdRows(QQuickItem *list)
{
    int rows = 0;
    for (QQuickItem *item : itemsUnder(list)) {
        const QString name = item->objectName();
        if (name.startsWith(QStringLiteral("table-row-")) && name != QStringLiteral("table-row-background"))
            ++rows;
    }
    return rows;
}

} // namespace

class TestKitViewsUi : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQuickView> m_view;
    QImage m_image;

    QQuickItem *root() const { return m_view->rootObject(); }

    QQuickItem *item(const char *name) const
    {
        QQuickItem *found = findIn(root(), QString::fromLatin1(name));
        if (!found)
            qFatal("no item %s", name);
        return found;
    }

    void load(const char *file)
    {
        m_view = std::make_unique<QQuickView>();
        configureQmlEngine(*m_view->engine());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(1440, 900);
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_VIEWS_QML_DIR "/") + QLatin1String(file)));
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QCOMPARE(m_view->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        QTRY_COMPARE(root()->width(), 1440.0);
        QTest::qWait(150);
    }

    void shoot(const QString &name)
    {
        QTest::qWait(50);
        m_image = m_view->grabWindow();
        QVERIFY(m_image.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
    }

    QColor pixelAt(QQuickItem *in, QPointF local) const
    {
        const QPointF p = in->mapToScene(local);
        return m_image.pixelColor(int(p.x()), int(p.y()));
    }

    void expectPixel(QQuickItem *in, QPointF local, const QColor &expected, const char *what)
    {
        const QColor got = pixelAt(in, local);
        QVERIFY2(near(got, expected),
            qPrintable(QStringLiteral("%1: %2, expected %3").arg(QLatin1String(what), got.name(), expected.name())));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
        // At rest: entrances show their end, loops stand still.
        MotionEnvironment::instance().setForeground(false);
    }

    void init()
    {
        auto &env = MotionEnvironment::instance();
        env.setForeground(false);
        env.setTickersEnabled(true);
        env.setReduced(false);
    }

    void tableCreatesOnlyVisibleRowsAndLoadsMoreOncePerInterval()
    {
        load("TableSheet.qml");
        shoot(QStringLiteral("views_table_1440x900"));

        QQuickItem *table = item("table.long");
        QQuickItem *list = findIn(table, QStringLiteral("table-rows"));
        QCOMPARE(list->height(), 432.0);
        QVERIFY(table->property("scrolls").toBool());
        const int atStart = createdRows(list);
        QVERIFY2(atStart > 0 && atStart < 20, qPrintable(QString::number(atStart)));
        QVERIFY(findIn(list, QStringLiteral("table-row-0")));
        QVERIFY(!findIn(list, QStringLiteral("table-row-49")));

        test::ManualClock clock;
        auto *gate = qobject_cast<CommonTableLoadMore *>(table->property("loadMoreGate").value<QObject *>());
        QVERIFY(gate);
        gate->setClock(clock);
        QSignalSpy asked(table, SIGNAL(loadMore()));
        const qreal end = list->property("contentHeight").toReal() - list->height();
        QVERIFY(end > 1000);
        // Scrolling down in steps: one request once within 280 px of the end.
        for (int step = 1; step <= 20; ++step)
            list->setProperty("contentY", list->property("originY").toReal() + end * step / 20);
        QCOMPARE(asked.count(), 1);
        // More scroll changes near the end within 800 ms: nothing more.
        clock.advance(400ms);
        list->setProperty("contentY", list->property("originY").toReal() + end - 10);
        list->setProperty("contentY", list->property("originY").toReal() + end);
        QCOMPARE(asked.count(), 1);
        clock.advance(400ms);
        list->setProperty("contentY", list->property("originY").toReal() + end - 5);
        QCOMPARE(asked.count(), 2);

        // The first rows have gone; the last ones exist; still a handful.
        QTRY_VERIFY(findIn(list, QStringLiteral("table-row-49")));
        QTRY_VERIFY(!findIn(list, QStringLiteral("table-row-0")));
        QVERIFY(createdRows(list) < 20);
        shoot(QStringLiteral("views_table_scrolled"));
    }

    void tableStates()
    {
        load("TableSheet.qml");
        // Six rows lie flat, every row made, no scroll bar.
        QQuickItem *six = item("table.six");
        QQuickItem *sixList = findIn(six, QStringLiteral("table-rows"));
        QVERIFY(!six->property("scrolls").toBool());
        QCOMPARE(createdRows(sixList), 6);
        QCOMPARE(sixList->height(), sixList->property("contentHeight").toReal());
        // A page loading: the loading bar is the last row.
        QQuickItem *loading = item("table.loading");
        QVERIFY(loading->property("loadingRow").toBool());
        QVERIFY(findIn(loading, QStringLiteral("table-loading-row"))->isVisible());
        // No rows: the header alone, no loading row.
        QQuickItem *empty = item("table.empty");
        QVERIFY(!empty->property("loadingRow").toBool());
        QVERIFY(findIn(empty, QStringLiteral("table-header"))->isVisible());
        // 935 px wide: sideways at 900.
        QQuickItem *narrow = item("table.narrow");
        QVERIFY(narrow->property("narrow").toBool());
        QCOMPARE(findIn(narrow, QStringLiteral("table-header"))->width(), 900.0);
        QVERIFY(!item("table.six")->property("narrow").toBool());

        // Hovering a row highlights it; moving on leaves the new row lit.
        QQuickItem *row2 = findIn(sixList, QStringLiteral("table-row-2"));
        QQuickItem *row3 = findIn(sixList, QStringLiteral("table-row-3"));
        QTest::mouseMove(m_view.get(), row2->mapToScene(QPointF(row2->width() / 2, row2->height() / 2)).toPoint());
        QTRY_COMPARE(six->property("hoveredRow").toInt(), 2);
        shoot(QStringLiteral("views_table_hovered"));
        expectPixel(row2, QPointF(row2->width() - 30, 4), AppColors::card, "hovered row");
        expectPixel(row3, QPointF(row3->width() - 30, 4), AppColors::surface, "row beside it");
        QTest::mouseMove(m_view.get(), row3->mapToScene(QPointF(row3->width() / 2, row3->height() / 2)).toPoint());
        QTRY_COMPARE(six->property("hoveredRow").toInt(), 3);

        // Rows are reachable from the keyboard and open on Enter.
        QSignalSpy tapped(six, SIGNAL(rowTapped(int)));
        row3->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QCOMPARE(tapped.count(), 1);
        QCOMPARE(tapped.first().first().toInt(), 3);
    }

    void controlsAtRest()
    {
        load("ControlsSheet.qml");
        shoot(QStringLiteral("views_controls_1440x900"));
        // Nothing runs in the background, loops included.
        QCOMPARE(MotionEnvironment::instance().runningAnimationCount(), 0);

        // The dial: progress arc in the fill colour up to 7.35 of 10, the
        // track beyond it; an empty dial has no arc.
        QQuickItem *dial = findIn(item("meter.score"), QStringLiteral("circular-meter-dial"));
        const CircularMeterGeometry g = circularMeterGeometry(dial->width(), 7.35, 24, false);
        const auto onArc = [&](qreal degrees) {
            const qreal a = qDegreesToRadians(degrees);
            return g.centre + g.radius * QPointF(qCos(a), qSin(a));
        };
        expectPixel(dial, onArc(135 + g.progressSweep / 2), QColor(0xEF4444), "progress arc");
        expectPixel(dial, onArc(135 + 262), QColor(0x2A3A4D), "track after the progress");
        QQuickItem *zero = findIn(item("meter.zero"), QStringLiteral("circular-meter-dial"));
        expectPixel(zero, onArc(150), QColor(0x2A3A4D), "an empty dial's track");
        QCOMPARE(findIn(item("meter.score"), QStringLiteral("circular-meter-value"))->property("text").toString(),
            QStringLiteral("7.35"));

        // The failed picture shows its person, clamped to 64 and 12 px.
        QQuickItem *failed = findIn(item("profile.failed"), QStringLiteral("profile-image-placeholder"));
        QTRY_VERIFY(failed->isVisible());
        QCOMPARE(failed->width(), 64.0);
        QCOMPARE(findIn(item("profile.flat"), QStringLiteral("profile-image-placeholder"))->width(), 12.0);

        // Three keys: three caps; one key: one cap.
        const auto caps = [](QQuickItem *row) {
            int n = 0;
            for (QQuickItem *i : itemsUnder(row))
                n += i->objectName() == QStringLiteral("hotkey-chip") ? 1 : 0;
            return n;
        };
        QCOMPARE(caps(item("hotkeys.three")), 3);
        QCOMPARE(caps(item("hotkeys.one")), 1);

        // Panels: no border without a colour; glass has no flat fill.
        QVERIFY(!findIn(item("panel.plain"), QStringLiteral("container-border"))->isVisible());
        QVERIFY(findIn(item("panel.bordered"), QStringLiteral("container-border"))->isVisible());
        QVERIFY(!findIn(item("panel.glass"), QStringLiteral("container-fill"))->isVisible());
        QVERIFY(findIn(item("panel.glass"), QStringLiteral("container-gradient"))->isVisible());

        // The mark's glow spills outside its box.
        QQuickItem *mark = item("mark.glow");
        const QColor beside = pixelAt(mark, QPointF(-3, mark->height() / 2));
        QVERIFY2(beside.blue() > AppColors::background.blue() + 8, qPrintable(beside.name()));

        // The selected chip is filled with the accent, the others are not.
        QQuickItem *chip0 = item("sweep.item0");
        QQuickItem *chip2 = item("sweep.item2");
        expectPixel(chip0, QPointF(chip0->width() - 12, chip0->height() / 2), AppColors::accent, "selected chip");
        expectPixel(chip2, QPointF(chip2->width() - 12, chip2->height() / 2), AppColors::background, "other chip");

        // The scroll hint: hidden at exactly 96 px left, shown at 97.
        QQuickItem *scroller = item("scroller");
        QQuickItem *hint = item("scroll-more");
        QVERIFY(hint->property("shown").toBool());
        scroller->setProperty("contentY", 1000 - 200 - 96);
        QVERIFY(!hint->property("shown").toBool());
        scroller->setProperty("contentY", 1000 - 200 - 97);
        QVERIFY(hint->property("shown").toBool());

        // The loading panel's padding follows the width it is given.
        QQuickItem *loading = item("loading");
        QQuickItem *panel = findIn(loading, QStringLiteral("loading-panel"));
        QCOMPARE(panel->property("horizontalPadding").toReal(), 0.0);
        QCOMPARE(panel->property("verticalPadding").toReal(), 24.0);
        loading->setWidth(1200);
        QCOMPARE(panel->property("horizontalPadding").toReal(), 140.0);
        QCOMPARE(panel->property("verticalPadding").toReal(), 96.0);
        loading->setWidth(1199);
        QCOMPARE(panel->property("horizontalPadding").toReal(), 0.0);

        // The error icon is the red accent.
        QQuickItem *icon = findIn(item("error-widget"), QStringLiteral("error-widget-icon"));
        const QColor red = pixelAt(icon, QPointF(icon->width() / 2, 8));
        QVERIFY2(red.red() > 150 && red.green() < 120, qPrintable(red.name()));

        // The status line is cleaned of its log dressing.
        QCOMPARE(item("status-line")->property("text").toString(), QString::fromUtf8("Downloading update…"));
    }

    void sweepTravelsAcrossTheRow()
    {
        load("ControlsSheet.qml");
        auto &env = MotionEnvironment::instance();
        env.setForeground(true);
        auto *relay = qobject_cast<SweepRelay *>(
            findIn(root(), QStringLiteral("sweep.row"))->findChild<QObject *>(QStringLiteral("sweep.relay")));
        QVERIFY(relay);
        item("sweep.row")->setProperty("selected", 3);
        QVERIFY(relay->travelling());
        relay->seek(0.5);
        QTest::qWait(250); // the chips' own sweeps end; the relay holds its travel
        QVERIFY(relay->travelling());
        shoot(QStringLiteral("views_sweep_midtravel"));
        QQuickItem *one = item("sweep.item1");
        QQuickItem *three = item("sweep.item3");
        QQuickItem *zero = item("sweep.item0");
        expectPixel(one, QPointF(one->width() - 12, one->height() / 2), AppColors::accent, "item passed over");
        expectPixel(three, QPointF(three->width() - 12, three->height() / 2), AppColors::background,
            "destination not reached yet");
        expectPixel(zero, QPointF(zero->width() - 12, zero->height() / 2), AppColors::background, "source emptied");
        relay->seek(1);
        QVERIFY(!relay->travelling());
        QTest::qWait(100);
        shoot(QStringLiteral("views_sweep_arrived"));
        expectPixel(three, QPointF(three->width() - 12, three->height() / 2), AppColors::accent, "destination");

        // Background: a jump changes the items at once, without a travel.
        env.setForeground(false);
        item("sweep.row")->setProperty("selected", 0);
        QVERIFY(!relay->travelling());
        QTest::qWait(50);
        shoot(QStringLiteral("views_sweep_background"));
        expectPixel(zero, QPointF(zero->width() - 12, zero->height() / 2), AppColors::accent, "jumped back");
    }

    void motionStopsInTheBackground()
    {
        load("ControlsSheet.qml");
        auto &env = MotionEnvironment::instance();
        // Shake: not in the background, not under reduced motion.
        QQuickItem *shake = item("shake");
        shake->setProperty("trigger", 1);
        QCOMPARE(shake->property("progress").toReal(), 0.0);
        env.setForeground(true);
        env.setReduced(true);
        shake->setProperty("trigger", 2);
        QCOMPARE(shake->property("progress").toReal(), 0.0);
        env.setReduced(false);
        shake->setProperty("trigger", 3);
        QTRY_VERIFY(shake->property("progress").toReal() > 0);
        QVERIFY(env.runningAnimationCount() > 0);
        QVERIFY(item("animated-border")->property("rotating").toBool());
        // Leaving the foreground stops every loop and settles the shake.
        env.setForeground(false);
        QCOMPARE(env.runningAnimationCount(), 0);
        QCOMPARE(shake->property("offset").toReal(), 0.0);
        QVERIFY(!item("animated-border")->property("rotating").toBool());
        // Back again: the loops resume.
        env.setForeground(true);
        QTRY_VERIFY(item("animated-border")->property("rotating").toBool());
        env.setForeground(false);

        // A new score counts on from the value shown, over 1.5 s.
        QQuickItem *meter = item("meter.score");
        meter->setProperty("value", 6.0);
        QCOMPARE(meter->property("shown").toReal(), 6.0);
        env.setForeground(true);
        meter->setProperty("value", 8.0);
        QTest::qWait(200);
        const qreal counting = meter->property("shown").toReal();
        QVERIFY2(counting > 6.0 && counting < 8.0, qPrintable(QString::number(counting)));
        // Reduced motion shows the end at once.
        env.setReduced(true);
        meter->setProperty("value", 3.0);
        QCOMPARE(meter->property("shown").toReal(), 3.0);
        // Under reduced motion a selection fades in over the whole chip
        // instead of sweeping, and no travel starts.
        auto *relay
            = qobject_cast<SweepRelay *>(item("sweep.row")->findChild<QObject *>(QStringLiteral("sweep.relay")));
        item("sweep.row")->setProperty("selected", 4);
        QVERIFY(!relay->travelling());
        QQuickItem *clip = findIn(item("sweep.item4"), QStringLiteral("select-sweep-clip"));
        QCOMPARE(clip->width(), item("sweep.item4")->width());
        QVERIFY(clip->opacity() < 1);
        QTRY_COMPARE(clip->opacity(), 1.0);
        env.setReduced(false);
        env.setForeground(false);

        // A swap in the background is instant: the old content is gone.
        QQuickItem *swap = item("swap");
        QCOMPARE(swap->property("currentItem").value<QQuickItem *>()->objectName(), QStringLiteral("swap.a"));
        swap->setProperty("second", true);
        QTRY_COMPARE(swap->property("currentItem").value<QQuickItem *>()->objectName(), QStringLiteral("swap.b"));
        QTRY_VERIFY(!findIn(swap, QStringLiteral("swap.a")));
        QCOMPARE(MotionEnvironment::instance().runningAnimationCount(), 0);
    }

    void loaderPlaysItsLottieOnScreen()
    {
        load("ControlsSheet.qml");
        auto &env = MotionEnvironment::instance();
        QQuickItem *loading = item("loading");
        QQuickItem *loader = findIn(loading, QStringLiteral("loading-loader"));
        QQuickItem *ellipsis = findIn(loading, QStringLiteral("loading-ellipsis"));
        const auto frameOf = [](QQuickItem *l) { return l->property("shownFrame").toInt(); };
        for (QQuickItem *l : { loader, ellipsis }) {
            QTRY_COMPARE(l->property("status").toInt(), 2); // Ready
            QCOMPARE(l->property("controllerDuration").toInt(), 1200);
            QVERIFY(!l->property("playing").toBool());
        }
        // Into the foreground: both loop; stop them half-way through.
        env.setForeground(true);
        QVERIFY(loader->property("playing").toBool());
        QVERIFY(ellipsis->property("playing").toBool());
        QTRY_VERIFY(frameOf(loader) >= 8);
        env.setForeground(false);
        QCOMPARE(env.runningAnimationCount(), 0);
        const int frame = frameOf(loader);
        const int dotsFrame = frameOf(ellipsis);
        QTest::qWait(150);
        QCOMPARE(frameOf(loader), frame);
        shoot(QStringLiteral("views_loader_midanimation"));

        // The arc starts at the ring's top turned by 10 degrees a frame
        // (from -90) and spans its trimmed share of the ring clockwise.
        const qreal share = frame < 18 ? 18 + 22.0 * frame / 17 : 40 - 22.0 * (frame - 18) / 18;
        const qreal start = -180 + 10.0 * frame;
        const qreal mid = start + 3.6 * share / 2;
        const qreal radius = 59 * loader->width() / 140;
        const QPointF centre(loader->width() / 2, loader->height() / 2);
        const auto onRing = [&](qreal degrees) {
            const qreal a = qDegreesToRadians(degrees);
            return centre + radius * QPointF(qCos(a), qSin(a));
        };
        const QColor arc = pixelAt(loader, onRing(mid));
        QVERIFY2(near(arc, AppColors::accent, 24),
            qPrintable(QStringLiteral("frame %1: arc %2").arg(frame).arg(arc.name())));
        const QColor across = pixelAt(loader, onRing(mid + 180));
        QVERIFY2(across.blue() < 120, qPrintable(QStringLiteral("frame %1: ring %2").arg(frame).arg(across.name())));

        // One dot lit in the on-surface colour, the others dimmed.
        const int lit = dotsFrame / 12;
        const auto dot = [&](int i) { return pixelAt(ellipsis, QPointF(7.5 + 12 * i, 11.5)); };
        QVERIFY2(near(dot(lit), AppColors::textPrimary, 12), qPrintable(dot(lit).name()));
        const QColor dim = dot((lit + 1) % 3);
        QVERIFY2(dim.red() < AppColors::textPrimary.red() - 60, qPrintable(dim.name()));

        // Back in the foreground the loop goes on.
        env.setForeground(true);
        QTRY_VERIFY(frameOf(loader) != frame);
        env.setForeground(false);
    }

    void smallViewsAnswerTheKeyboard()
    {
        load("ControlsSheet.qml");
        QQuickItem *header = item("game-header");
        QSignalSpy back(header, SIGNAL(back()));
        QQuickItem *arrow = findIn(header, QStringLiteral("game-header-back"));
        QVERIFY(arrow->activeFocusOnTab());
        arrow->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_view.get(), Qt::Key_Space);
        QCOMPARE(back.count(), 1);

        QQuickItem *scroller = item("scroller");
        QQuickItem *button = findIn(item("scroll-more"), QStringLiteral("scroll-more-button"));
        QVERIFY(button->activeFocusOnTab());
        button->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        // In the background the scroll jumps: 0.85 of the 200 px viewport.
        QCOMPARE(scroller->property("contentY").toReal(), 170.0);
    }

    void lockedCardCases()
    {
        load("LockedCardSheet.qml");
        shoot(QStringLiteral("views_locked_card_1440x900"));
        const auto in = [this](const char *card, const char *name) {
            QQuickItem *found = findIn(item(card), QString::fromLatin1(name));
            if (!found)
                qFatal("no %s in %s", name, card);
            return found;
        };
        const auto text
            = [&](const char *card, const char *name) { return in(card, name)->property("text").toString(); };

        // Not public: one row of a filled Refresh button and the Steam pill.
        QCOMPARE(text("card.private", "locked-card-title"), QStringLiteral("Unlock your post-game analysis"));
        QVERIFY(!in("card.private", "locked-card-role-picker")->isVisible());
        QVERIFY(!in("card.private", "locked-card-modes-toggle")->isVisible());
        QVERIFY(in("card.private", "locked-card-refresh-inline")->isVisible());
        QVERIFY(in("card.private", "locked-card-refresh-inline")->property("primary").toBool());
        QVERIFY(in("card.private", "locked-card-steam-settings")->isVisible());
        QVERIFY(!in("card.private", "locked-card-refresh")->isVisible());
        QCOMPARE(in("card.private", "locked-card-refresh-inline")->y(),
            in("card.private", "locked-card-steam-settings")->y());
        // Its cooldown reads as a countdown and the button waits for it.
        QQuickItem *cooling = in("card.private", "refresh-profile-button");
        QVERIFY(cooling->property("text").toString().startsWith(QStringLiteral("Refresh in ")));
        QVERIFY(!cooling->property("actionable").toBool());

        // No eligible match, with a launch: role picker with Carry, the
        // launch pill, the modes toggle, and an outlined Refresh below.
        QCOMPARE(text("card.launch", "locked-card-title"), QStringLiteral("Play to unlock match analysis"));
        QVERIFY(in("card.launch", "locked-card-role-picker")->isVisible());
        QCOMPARE(item("card.launch")->property("pickedRole").toString(), QStringLiteral("Carry"));
        QVERIFY(in("card.launch", "locked-card-launch")->isVisible());
        QCOMPARE(in("card.launch", "locked-card-modes-toggle")->property("label").toString(),
            QStringLiteral("View supported modes"));
        QVERIFY(in("card.launch", "locked-card-refresh")->isVisible());
        QVERIFY(!in("card.launch", "locked-card-refresh")->property("primary").toBool());
        // Without a launch: no picker, no launch pill, a filled Refresh whose
        // label is dark on its light fill.
        QVERIFY(!in("card.nolaunch", "locked-card-role-picker")->isVisible());
        QVERIFY(!in("card.nolaunch", "locked-card-launch")->isVisible());
        QVERIFY(in("card.nolaunch", "locked-card-refresh")->property("primary").toBool());
        QCOMPARE(findIn(in("card.nolaunch", "locked-card-refresh"), QStringLiteral("customButton.label"))
                     ->property("color")
                     .value<QColor>(),
            AppColors::background);

        // The accent strip and the emphasised pill are the card's blue.
        QQuickItem *strip = in("card.launch", "locked-card-strip");
        expectPixel(strip, QPointF(1.5, strip->height() / 2), QColor(0x3B82F6), "accent strip");
        QQuickItem *launch = in("card.launch", "locked-card-launch");
        expectPixel(launch, QPointF(4, launch->height() / 2), QColor(0x3B82F6), "emphasised pill");

        // Tapping the toggle shows the two mode lines and renames it.
        QQuickItem *toggle = in("card.nolaunch", "locked-card-modes-toggle");
        QVERIFY(!in("card.nolaunch", "locked-card-modes")->isVisible());
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, toggle->mapToScene(QPointF(10, 10)).toPoint());
        QTRY_VERIFY(in("card.nolaunch", "locked-card-modes")->isVisible());
        QCOMPARE(toggle->property("label").toString(), QStringLiteral("Hide supported modes"));

        // A role picked from the keyboard is what the launch carries.
        QQuickItem *mid = in("card.launch", "locked-card-role-Mid");
        mid->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_view.get(), Qt::Key_Space);
        QCOMPARE(item("card.launch")->property("pickedRole").toString(), QStringLiteral("Mid"));
        launch->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QCOMPARE(root()->property("launchedRole").toString(), QStringLiteral("Mid"));

        // While checking: "Checking…", disabled, and the line under it says so.
        QQuickItem *checking = in("card.checking", "refresh-profile-button");
        QCOMPARE(checking->property("text").toString(), QString::fromUtf8("Checking…"));
        QVERIFY(!checking->property("actionable").toBool());
        QCOMPARE(text("card.checking", "refresh-profile-note"), QString::fromUtf8("Checking your profile…"));
        QCOMPARE(text("card.modes", "refresh-profile-note"),
            QStringLiteral("We could not check your profile. Try again when the timer ends."));

        // The empty state's button shows only with both a label and an action.
        QVERIFY(in("empty.action", "empty-state-action")->isVisible());
        QVERIFY(!in("empty.plain", "empty-state-action")->isVisible());
        QQuickItem *action = in("empty.action", "empty-state-action");
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {},
            action->mapToScene(QPointF(action->width() / 2, action->height() / 2)).toPoint());
        QTRY_COMPARE(root()->property("emptyActions").toInt(), 1);
        shoot(QStringLiteral("views_locked_card_after_input"));
    }

    void wheelStepsAddUpOverAScrollView()
    {
        load("ControlsSheet.qml");
        QQuickItem *scroller = item("scroller");
        const QPointF at = scroller->mapToScene(QPointF(40, 40));
        const auto notch = [&](int angle) {
            QWheelEvent wheel(at, m_view->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, angle), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(m_view.get(), &wheel);
        };
        // Three quick notches down: 300 px, not 100.
        notch(-120);
        notch(-120);
        notch(-120);
        QTRY_COMPARE(scroller->property("contentY").toReal(), 300.0);
        // And back up past the top: limited to the start.
        notch(120);
        notch(120);
        notch(120);
        notch(120);
        QTRY_COMPARE(scroller->property("contentY").toReal(), 0.0);
    }

    void cleanupTestCase() { m_view.reset(); }
};

QTEST_MAIN(TestKitViewsUi)
#include "tst_kit_views_ui.moc"
