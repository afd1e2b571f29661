// The tour overlay on the real shell and on a fixture page that anchors
// every stop: the welcome modal, holes over the anchored views, clicks
// swallowed or let through, the bounded wait for a late anchor on the manual
// clock, a walk with the card's buttons over the screens that exist, the
// anchor check, and a screenshot per stop.

#include "core/services/storage/storage_service.h"
#include "core/theme/ds_type.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/widgets/tour/tour_copy.h"
#include "presentation/widgets/tour/tour_overlay_controller.h"
#include "presentation/widgets/tour/tour_stops.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "ui/shell/shell_fixture.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace std::chrono_literals;
using namespace quorvalis;
using namespace quorvalis::test;

namespace {

QRectF sceneRect(QQuickItem *item)
{
    return QRectF(item->mapToScene(QPointF(0, 0)), item->mapToScene(QPointF(item->width(), item->height())));
}

void click(QQuickWindow *window, QQuickItem *item)
{
    QTest::mouseClick(window, Qt::LeftButton, {}, sceneRect(item).center().toPoint());
}

QList<QRectF> holesOf(TourOverlayController *c)
{
    return c->holes();
}

int brightness(QRgb pixel)
{
    return qRed(pixel) + qGreen(pixel) + qBlue(pixel);
}

} // namespace

class TestTourOverlay : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempDir> m_dir;
    ManualClock m_clock;
    std::unique_ptr<StorageService> m_storage;

    std::unique_ptr<QQuickView> fixturePage(TourProvider &tour, const QStringList &keys, const QStringList &late = {})
    {
        auto view = std::make_unique<QQuickView>();
        configureQmlEngine(*view->engine());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        QQmlComponent component(view->engine(), QUrl::fromLocalFile(QStringLiteral(TOUR_FIXTURE_QML)));
        if (component.isError())
            qWarning() << component.errors();
        view->setContent(
            QUrl(), &component, component.createWithInitialProperties({ { "keys", keys }, { "lateKeys", late } }));
        view->resize(1440, 900);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        auto *controller = view->rootObject()->property("controller").value<TourOverlayController *>();
        controller->setClock(&m_clock);
        controller->setTourObject(&tour);
        return view;
    }

    static TourOverlayController *controllerOf(QQuickView &view)
    {
        return view.rootObject()->property("controller").value<TourOverlayController *>();
    }

    // Steps the manual clock in the wait's 100 ms polls, letting frames and
    // queued calls run between them.
    void advance(std::chrono::milliseconds total)
    {
        for (auto done = 0ms; done < total; done += 100ms) {
            m_clock.advance(100ms);
            QTest::qWait(5);
        }
    }

    // Steps the overlay's wait by `total` of virtual time, 100 ms at a time
    // and only while one of its timers is armed: the timers are armed on
    // frames, which come in real time, late on a loaded machine. Ends early
    // once nothing is waiting.
    void advanceWait(TourOverlayController *c, std::chrono::milliseconds total)
    {
        QElapsedTimer real;
        real.start();
        for (auto done = 0ms; done < total && c->waiting() && real.elapsed() < 15000;) {
            if (m_clock.activeTimerCount() > 0) {
                m_clock.advance(100ms);
                done += 100ms;
            }
            QTest::qWait(5);
        }
    }

    // Lets the shown stop's wait run, stepping virtual time only while it
    // sleeps and real time for frames, until `card` shows for `stop`; the
    // virtual time that took, or none when it never showed.
    std::optional<std::chrono::milliseconds> virtualTimeToCard(TourOverlayController *c, QQuickItem *card, int stop)
    {
        QElapsedTimer real;
        real.start();
        auto waited = 0ms;
        while (real.elapsed() < 15000 && waited <= 10s) {
            if (c->stopIndex() == stop && !c->waiting() && card->isVisible())
                return waited;
            if (c->waiting() && m_clock.activeTimerCount() > 0) {
                m_clock.advance(100ms);
                waited += 100ms;
            }
            QTest::qWait(10);
        }
        return std::nullopt;
    }

    // The title's face is the title style's, at whatever size the card asks.
    static void checkTitleFont(QQuickItem *title)
    {
        QVERIFY(title);
        const QFont font = title->property("font").value<QFont>();
        const QFont style = DsType::title().font();
        QCOMPARE(font.family(), style.family());
        QCOMPARE(font.weight(), style.weight());
    }

private Q_SLOTS:
    void initTestCase() { QCoro::waitFor(TourCopy::load()); }

    void init()
    {
        m_dir = std::make_unique<TempDir>();
        m_storage = std::make_unique<StorageService>(m_dir->path(), m_clock, nullptr);
        QVERIFY(runUntilDone(m_storage->initialize())->done);
    }

    void cleanup()
    {
        m_storage.reset();
        m_dir.reset();
    }

    void onTheRealShell()
    {
        TourProvider tour(m_storage.get(), nullptr);
        Shell shell(QSize(1440, 900), &tour);
        QVERIFY(shell.window);
        shell.signIn();

        // First sign-in: the welcome modal over a window dimmed all over.
        QTRY_VERIFY(tour.isActive());
        QQuickItem *welcome = shell.item("tourOverlay.welcome");
        QVERIFY(welcome);
        QTRY_VERIFY(welcome->isVisible());
        auto *controller
            = shell.item("mainLayout.tourOverlay")->property("controller").value<TourOverlayController *>();
        QVERIFY(controller->holes().isEmpty());
        saveScreenshot(shell.window, QStringLiteral("tour_shell_welcome.png"));

        QQuickItem *tab = shell.item("mainTab0");
        QVERIFY(tab);
        const QPoint outside(20, 880);
        const QImage before = shell.window->grabWindow();
        click(shell.window, shell.item("tourWelcome.primary"));
        QTRY_COMPARE(tour.stopIndex(), 1);
        // Stop 1: the hole is the tab's box and 2 pixels around it.
        QQuickItem *overlay = shell.item("mainLayout.tourOverlay");
        const QRectF tabInOverlay(
            overlay->mapFromItem(tab, QPointF(0, 0)), overlay->mapFromItem(tab, QPointF(tab->width(), tab->height())));
        QTRY_COMPARE(holesOf(controller), (QList<QRectF> { tabInOverlay.adjusted(-2, -2, 2, 2) }));
        QTest::qWait(100);
        const QImage atStop1 = shell.window->grabWindow();
        saveScreenshot(shell.window, QStringLiteral("tour_shell_stop01.png"));
        const QPoint tabCentre = sceneRect(tab).center().toPoint();
        // Clear inside the hole, dim outside it (the welcome stop dimmed the
        // whole window, so compare with the page as stop 1 shows it).
        QVERIFY(brightness(atStop1.pixel(outside)) <= brightness(before.pixel(outside)) + 3);
        QVERIFY2(brightness(atStop1.pixel(tabCentre)) > brightness(atStop1.pixel(outside)),
            qPrintable(QString::number(brightness(atStop1.pixel(tabCentre)))));

        // A click outside the card reaches nothing: the Game Analysis tab
        // does not open.
        const QString location = shell.app->router()->location();
        click(shell.window, shell.item("mainTab1"));
        QTest::qWait(100);
        QCOMPARE(shell.app->router()->location(), location);
        QCOMPARE(tour.stopIndex(), 1);

        // A smaller window keeps the hole on the tab.
        shell.window->resize(1280, 800);
        QTRY_COMPARE(shell.window->width(), 1280);
        QTRY_COMPARE(holesOf(controller),
            (QList<QRectF> { QRectF(overlay->mapFromItem(tab, QPointF(0, 0)),
                overlay->mapFromItem(tab, QPointF(tab->width(), tab->height())))
                                 .adjusted(-2, -2, 2, 2) }));
        saveScreenshot(shell.window, QStringLiteral("tour_shell_stop01_1280x800.png"));
        shell.window->resize(1440, 900);

        // Stop 6: the real Start Coached Session button, through the backdrop.
        for (int i = 1; i < 6; ++i)
            tour.next();
        QCOMPARE(tour.stopIndex(), 6);
        QTRY_VERIFY(controller->passThrough());
        QQuickItem *start = shell.item("appBar.startCoachedSession");
        QVERIFY(start);
        QTRY_VERIFY(start->isVisible());
        click(shell.window, start);
        QTRY_COMPARE(shell.app->router()->location(), QStringLiteral("/goals"));
        QTRY_COMPARE(tour.stopIndex(), 7);

        // Skip is stored; a new process on that folder starts no tour.
        QTRY_VERIFY(shell.item("tourCard.skip") && shell.item("tourCard.skip")->isVisible());
        click(shell.window, shell.item("tourCard.skip"));
        QTRY_VERIFY(!tour.isActive());
        QTRY_VERIFY(m_storage->isWelcomeTourCompleted());
        QTRY_VERIFY(!overlay->isVisible());
        TourProvider next(m_storage.get(), nullptr);
        QVERIFY(!next.maybeStart());
    }

    void waitsForLateAnchors()
    {
        TourProvider tour(m_storage.get(), nullptr);
        const QStringList keys { QStringLiteral("tour_tab_pp"), QStringLiteral("tour_pp_ai_summary"),
            QStringLiteral("tour_pp_avatar") };
        auto view = fixturePage(tour, keys, { QStringLiteral("tour_pp_avatar") });
        QVERIFY(view);
        TourOverlayController *c = controllerOf(*view);
        auto *flick = view->rootObject()->findChild<QQuickItem *>(QStringLiteral("fixture.flick"));
        QVERIFY(tour.maybeStart());
        tour.next();
        QTRY_COMPARE(c->holes().size(), 1);

        // Stop 2's anchor is laid out late: dimmed without a card for at
        // most about a second, then the card without a spotlight...
        tour.next();
        QTRY_VERIFY(c->waiting());
        QQuickItem *card = view->rootObject()
                               ->findChild<QQuickItem *>(QStringLiteral("fixture.overlay"))
                               ->findChild<QQuickItem *>(QStringLiteral("tourOverlay.card"));
        advanceWait(c, 800ms);
        QVERIFY(c->waiting());
        QVERIFY(c->holes().isEmpty());
        QVERIFY(!card->isVisible());
        // A step or two more: the wait starts on the frame after the stop.
        advanceWait(c, 400ms);
        QTRY_VERIFY(!c->waiting());
        QVERIFY(card->isVisible());
        QVERIFY(c->holes().isEmpty());
        QVERIFY(!c->arrowShown());
        // ...and the spotlight once the anchor is there (its view draws).
        view->rootObject()->setProperty("lateShown", true);
        view->update();
        QTRY_COMPARE(c->holes().size(), 1);
        QVERIFY(flick->property("contentY").toDouble() >= 0);

        // Stop 3 then away to stop 4 mid-wait: the first wait ends without
        // effect and stop 4's anchor (missing) is waited for on its own.
        tour.next();
        QTRY_VERIFY(c->waiting());
        advanceWait(c, 300ms);
        tour.next();
        QCOMPARE(tour.stopIndex(), 4);
        QTRY_VERIFY(c->waiting());
        advanceWait(c, 800ms);
        QVERIFY(c->waiting());
        advanceWait(c, 400ms);
        QTRY_VERIFY(!c->waiting());
        QVERIFY(c->holes().isEmpty());
        QVERIFY(c->cardWidth() > 0);
    }

    // From the welcome modal to stop 19 on the screens the shell has, with
    // the card's buttons (and the real Start Coached Session at stop 6, the
    // only way on there): every card shows within the bounded wait, and a
    // stop whose view is not on screen is centred without a pointer or a
    // spotlight, below the tab bar.
    void walkToMatchHistoryOnTodaysScreens()
    {
        TourProvider tour(m_storage.get(), nullptr);
        Shell shell(QSize(1280, 800), &tour);
        QVERIFY(shell.window);
        shell.signIn();
        QTRY_VERIFY(tour.isActive());
        QQuickItem *overlay = shell.item("mainLayout.tourOverlay");
        QVERIFY(overlay);
        auto *c = overlay->property("controller").value<TourOverlayController *>();
        c->setClock(&m_clock);
        QQuickItem *welcome = shell.item("tourOverlay.welcome");
        QQuickItem *card = shell.item("tourOverlay.card");
        QQuickItem *arrow = shell.item("tourOverlay.arrow");
        QQuickItem *tabBar = shell.item("mainTabBar");
        QVERIFY(welcome && card && arrow && tabBar);
        QVERIFY(virtualTimeToCard(c, welcome, 0));
        checkTitleFont(shell.item("tourWelcome.title"));
        if (QTest::currentTestFailed())
            return;
        click(shell.window, shell.item("tourWelcome.primary"));

        // The stop each press leads to.
        const QMap<int, int> after { { 6, 7 }, { 14, 18 } };
        int unanchored = 0;
        for (int stop = 1;;) {
            const std::optional<std::chrono::milliseconds> shown = virtualTimeToCard(c, card, stop);
            const QString name = QStringLiteral("stop %1").arg(stop);
            QVERIFY2(shown, qPrintable(name + QStringLiteral(" never showed its card")));
            // One poll of slack: the time is stepped in polls and may take
            // one more while the last frame is drawn.
            QVERIFY2(*shown <= TourOverlayController::kAnchorWaitLimit + TourOverlayController::kAnchorPollInterval,
                qPrintable(name + QStringLiteral(": %1 ms").arg(shown->count())));
            QTest::qWait(30);
            saveScreenshot(shell.window, QStringLiteral("tour_walk_stop%1.png").arg(stop, 2, 10, QLatin1Char('0')));
            checkTitleFont(shell.item("tourCard.title"));
            if (QTest::currentTestFailed())
                return;
            if (c->holes().isEmpty()) {
                ++unanchored;
                QVERIFY2(!arrow->isVisible(), qPrintable(name));
                QVERIFY2(shell.item("tourOverlay.backdrop")->property("holes").toList().isEmpty(), qPrintable(name));
                QVERIFY2(std::abs(card->x() + card->width() / 2 - overlay->width() / 2) < 1, qPrintable(name));
                const double tabBarBottom = overlay->mapFromItem(tabBar, QPointF(0, tabBar->height())).y();
                QVERIFY2(card->y() >= tabBarBottom, qPrintable(name));
                QVERIFY2(card->y() + card->height() <= overlay->height(), qPrintable(name));
            }
            if (stop == 19)
                break;
            if (stop == 6)
                click(shell.window, shell.item("appBar.startCoachedSession"));
            else
                click(shell.window, shell.item("tourCard.primary"));
            stop = after.value(stop, stop + 1);
        }
        // Today the profile's and the goals page's own views and the match
        // history are not there yet.
        QVERIFY(unanchored >= 1);
        QVERIFY(tour.isActive());
    }

    void anchorCheckIgnoresHalfPixels()
    {
        TourProvider tour(m_storage.get(), nullptr);
        auto view = fixturePage(tour, { QStringLiteral("tour_tab_pp") });
        QVERIFY(view);
        TourOverlayController *c = controllerOf(*view);
        QVERIFY(tour.maybeStart());
        tour.next();
        QTRY_COMPARE(c->holes().size(), 1);
        const QRectF hole = c->holes().first();
        auto *anchor = findItem(view->rootObject(), QStringLiteral("anchor.tour_tab_pp"));
        QVERIFY(anchor);
        anchor->setX(anchor->x() + 0.4);
        c->checkAnchors();
        QCOMPARE(c->holes().first(), hole);
        anchor->setX(anchor->x() + 0.6);
        c->checkAnchors();
        QCOMPARE(c->holes().first(), hole.translated(1, 0));
    }

    void screenshotPerStop()
    {
        TourProvider tour(m_storage.get(), nullptr);
        QStringList keys;
        for (const TourAnchorKey &key : tourAnchorKeys())
            keys << key.label;
        auto view = fixturePage(tour, keys);
        QVERIFY(view);
        TourOverlayController *c = controllerOf(*view);
        auto *clicks = view->rootObject()->findChild<QQuickItem *>(QStringLiteral("fixture.clicks"));
        QVERIFY(tour.maybeStart());
        for (int stop = 0; stop < kTourStopCount; ++stop) {
            QTRY_COMPARE(c->stopIndex(), stop);
            advance(200ms);
            QTRY_VERIFY2(!c->waiting(), qPrintable(QString::number(stop)));
            QTest::qWait(50);
            const TourStop &tourStop = kTourStops().at(stop);
            QCOMPARE(c->holes().size(), tourStop.anchorKeys.size());
            const QImage image = view->grabWindow();
            const QString name = QStringLiteral("tour_stop_%1.png").arg(stop, 2, 10, QLatin1Char('0'));
            const QString dir = qEnvironmentVariable("QUORVALIS_SCREENSHOT_DIR", QDir::currentPath() + "/screenshots");
            QDir().mkpath(dir);
            QVERIFY(image.save(dir + u'/' + name));
            // The page is dimmed away from the holes: the corner is darker
            // than the page's own grey (0x70 per channel).
            QVERIFY2(brightness(image.pixel(5, 895)) < 3 * 0x70 * 6 / 10, qPrintable(name));
            // Stops that do not scroll may find their box scrolled away by
            // an earlier stop; a hole cut to the edge has no clear middle.
            if (!c->holes().isEmpty() && c->holes().first().height() >= 60) {
                const QPoint inside = c->holes().first().center().toPoint();
                QVERIFY2(brightness(image.pixel(inside)) > brightness(image.pixel(5, 895)), qPrintable(name));
            }
            // Clicks through the backdrop only at the action-driven stops.
            const int before = view->rootObject()->property("clicks").toInt();
            QTest::mouseClick(view.get(), Qt::LeftButton, {}, sceneRect(clicks).center().toPoint());
            QTest::qWait(20);
            QCOMPARE(view->rootObject()->property("clicks").toInt() - before, tourStop.actionDriven ? 1 : 0);
            if (stop + 1 < kTourStopCount)
                tour.next();
        }
    }
};

QTEST_MAIN(TestTourOverlay)
#include "tst_tour_overlay.moc"
