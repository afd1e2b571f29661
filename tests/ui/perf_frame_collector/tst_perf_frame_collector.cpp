/*
 * Runs a real QQuickWindow with an endless rotation and checks the frame timings collected from
 * it. The collector delivers frames in batches through framesCollected; Monitor passes each batch
 * to the ledger and then each frame to the drivers. Route and phase changes push a boundary
 * stamped with the last frame's start, so that frames arriving late are still counted where they
 * began. Window, collector and monitor are made anew for each test. Batches arrive through the
 * event loop, so the tests have to keep it turning while they wait.
 */
#include "core/services/performance/frame_stats.h"
#include "core/services/performance/frame_timing_collector.h"
#include "core/utils/clock.h"
#include "support/required_environment.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace quorvalis;

namespace {

// A square that turns for as long as the window draws.
constexpr char kSpinner[] = R"(
import QtQuick
Rectangle {
    width: 200; height: 200; color: "black"
    property alias spinning: spin.running
    Rectangle {
        anchors.centerIn: parent; width: 80; height: 80; color: "orange"
        RotationAnimation on rotation {
            id: spin
            from: 0; to: 360; duration: 1000
            loops: Animation.Infinite
            running: true
        }
    }
}
)";

bool threadedLoopWanted()
{
    // An unset variable reads as empty and gives false, so the swap thread is checked only when
    // the threaded loop was asked for by name.
    return qgetenv("QSG_RENDER_LOOP") == "threaded";
}

// The monitor's side of a collector, as the application wires it: each batch
// into the frame ledger, each frame into the drivers, at the route and
// phase in force.
struct Monitor
{
    FrameLedger ledger;
    PerfAlertPolicy policy;
    PerfEventLog events;
    QString route = QStringLiteral("/home");
    PerfPhase phase = PerfPhase::focused;
    int batches = 0;
    int frames = 0;
    QList<CollectedFrame> all;
    // Stays -1 until a second batch arrives, since one batch has no gap to measure.
    qint64 shortestGapMs = -1;
    QElapsedTimer sinceBatch;

    void take(const QList<CollectedFrame> &batch)
    {
        if (sinceBatch.isValid()) {
            const qint64 gap = sinceBatch.elapsed();
            // The first gap replaces the -1, which std::min would otherwise keep for good. Gaps of
            // 120 and then 105 leave 105.
            shortestGapMs = shortestGapMs < 0 ? gap : std::min(shortestGapMs, gap);
        }
        sinceBatch.start();
        ++batches;
        frames += int(batch.size());
        all += batch;
        QList<FrameTiming> timings;
        for (const CollectedFrame &f : batch)
            timings.append(f.timing);
        FrameLedger::BatchContext context;
        // One reading for the whole batch: the drivers get the same time for each of its frames,
        // while the ledger also has each frame's own stamps.
        context.nowMs = Clock::system().bootTime().count();
        context.phase = phase;
        context.route = route;
        QVERIFY(ledger.handleFrameTimings(timings, context, policy, events, {}));
        for (const CollectedFrame &f : batch)
            ledger.drivers.onFrameRendered(context.nowMs, true, phase, f.animationsPending);
    }

    void setRoute(const QString &to, const FrameTimingCollector &collector)
    {
        // Pushes the route being left, so this must come before the assignment. The boundary is
        // the start of the last collected frame, not the moment of the call.
        ledger.routeBoundaries.push(route, ledger.engineNowUs(collector.lastFrameStartUs()));
        route = to;
    }

    void setPhase(PerfPhase to, const FrameTimingCollector &collector)
    {
        // Same order as in setRoute(): the old phase is recorded before it is overwritten.
        ledger.phaseBoundaries.push(phase, ledger.engineNowUs(collector.lastFrameStartUs()));
        phase = to;
    }
};

} // namespace

class TestPerfFrameCollector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Only xcb needs a display to connect to; other platforms skip this check.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QUORVALIS_REQUIRE_ENVIRONMENT(test::displayMissing());
    }

    void init()
    {
        m_engine = std::make_unique<QQmlEngine>();
        m_view = std::make_unique<QQuickWindow>();
        m_view->setTitle(QStringLiteral("perf frame collector"));
        QQmlComponent component(m_engine.get());
        component.setData(kSpinner, QUrl::fromLocalFile(QStringLiteral("/spinner.qml")));
        m_root = qobject_cast<QQuickItem *>(component.create());
        QVERIFY2(m_root, qPrintable(component.errorString()));
        // Both parents are needed: the QObject parent makes the window own the item, while the
        // parent item puts it in the scene so that it is drawn.
        m_root->setParent(m_view.get());
        m_root->setParentItem(m_view->contentItem());
        m_view->resize(200, 200);

        // The probe holds a plain pointer to the root item, so the collector must not outlive the
        // window that owns it.
        m_collector = std::make_unique<FrameTimingCollector>(
            m_view.get(), [root = m_root] { return root->property("spinning").toBool(); }, Clock::system());
        m_monitor = std::make_unique<Monitor>();
        connect(m_collector.get(), &FrameTimingCollector::framesCollected, this,
            [this](const QList<CollectedFrame> &batch) { m_monitor->take(batch); });

        m_guiThread = QThread::currentThread();
        m_swapThread.store(nullptr);
        // A direct connection runs the lambda on the thread that emits the signal. A queued one
        // would run on the window's own thread and record the GUI thread whatever the render loop.
        connect(
            m_view.get(), &QQuickWindow::frameSwapped, m_view.get(),
            [this] { m_swapThread.store(QThread::currentThread()); }, Qt::DirectConnection);
    }

    void cleanup()
    {
        // The collector goes first, as it uses the window and the root item. The monitor goes last
        // because the batch handler dereferences it.
        m_collector.reset();
        m_view.reset();
        m_engine.reset();
        m_monitor.reset();
    }

    void anAnimationGivesFramesOnTheRouteAndPhaseInForce()
    {
        m_collector->start();
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QTRY_VERIFY_WITH_TIMEOUT(m_monitor->frames >= 10, 15000);
        if (threadedLoopWanted()) {
            QVERIFY(m_swapThread.load());
            QVERIFY2(m_swapThread.load() != m_guiThread, "the threaded render loop swapped on the GUI thread");
        }

        // References into the live monitor, so the waits below see the counts grow.
        const FrameLedger &ledger = m_monitor->ledger;
        const auto &routes = ledger.routeStats.routes();
        m_monitor->setRoute(QStringLiteral("/goals"), *m_collector);
        // No event loop turn lies between the route change and this line, so it is exactly the
        // number of frames delivered under the first route.
        const int onHome = m_monitor->frames;
        QTRY_VERIFY_WITH_TIMEOUT(routes.count("/goals") && routes.at("/goals").frames >= 10, 15000);
        m_monitor->setPhase(PerfPhase::unfocusedVisible, *m_collector);
        // Covers both routes, since the phase was still focused across the route change.
        const int beforeUnfocus = m_monitor->frames;
        QTRY_VERIFY_WITH_TIMEOUT(ledger.phaseFrames[size_t(PerfPhase::unfocusedVisible)] >= 10, 15000);
        m_collector->stop();

        QVERIFY(routes.count("/home") && routes.count("/goals"));
        // Frames finished before the change may still arrive in the next
        // batch: they count where they began, so at least those seen before
        // stay on the first route.
        QVERIFY(routes.at("/home").frames >= onHome);
        QVERIFY(routes.at("/goals").frames >= 10);
        // Each frame belongs to exactly one route: none is lost or counted twice at the boundary.
        QCOMPARE(qint64(routes.at("/home").frames + routes.at("/goals").frames), ledger.totalFrames);
        QCOMPARE(ledger.totalFrames, qint64(m_monitor->frames));
        QVERIFY(ledger.phaseFrames[size_t(PerfPhase::focused)] >= beforeUnfocus);
        QVERIFY(ledger.phaseFrames[size_t(PerfPhase::unfocusedVisible)] >= 10);
        QCOMPARE(ledger.unfocusedFrames, ledger.phaseFrames[size_t(PerfPhase::unfocusedVisible)]);
        QCOMPARE(ledger.hiddenFrames, 0);
        // The spinner was running behind every unfocused frame.
        QVERIFY(ledger.drivers.tickerFrameTimes().size() >= 10);

        // Stamps are boot-clock µs, in order within each frame, and frames
        // start in order.
        const qint64 now = bootClockMicros().count();
        // Zero lets the first frame pass; after that, equal starts are allowed but a step back is
        // not.
        qint64 previousStart = 0;
        for (const CollectedFrame &f : m_monitor->all) {
            const FrameTiming &t = f.timing;
            QVERIFY(t.vsyncStartUs <= t.buildStartUs);
            QVERIFY(t.buildStartUs <= t.buildEndUs);
            QVERIFY(t.buildEndUs <= t.rasterStartUs);
            QVERIFY(t.rasterStartUs <= t.rasterEndUs);
            QVERIFY(t.rasterEndUs <= now);
            // Two minutes in microseconds. A stamp taken from a clock with another origin would
            // usually fall outside this window.
            QVERIFY(now - t.vsyncStartUs < 120'000'000);
            QVERIFY(t.vsyncStartUs >= previousStart);
            previousStart = t.vsyncStartUs;
        }
        // Batches are at least the batch interval apart (less a timer's
        // rounding), however fast the frames come.
        QVERIFY(m_monitor->batches >= 2);
        // The batch count checked just before guarantees a measured gap here, not the initial -1.
        QVERIFY2(m_monitor->shortestGapMs >= FrameTimingCollector::kBatchIntervalMs - 10,
            qPrintable(QString::number(m_monitor->shortestGapMs)));
    }

    void aHiddenWindowGivesNoFrames()
    {
        m_collector->start();
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QTRY_VERIFY_WITH_TIMEOUT(m_monitor->frames >= 3, 15000);
        m_view->hide();
        // A frame in flight at the hide may still land.
        QTest::qWait(400);
        const int atHide = m_monitor->frames;
        QTest::qWait(1000);
        // The animation is still running, so the silence comes from the hidden window and not from
        // a scene with nothing to draw.
        QVERIFY(m_root->property("spinning").toBool());
        QCOMPARE(m_monitor->frames, atHide);

        // Shown again, frames return; stopped, none are delivered.
        m_view->show();
        QTRY_VERIFY_WITH_TIMEOUT(m_monitor->frames > atHide, 15000);
        m_collector->stop();
        // Lets a batch already under way at the stop arrive before the count is taken.
        QTest::qWait(300);
        const int atStop = m_monitor->frames;
        QTest::qWait(500);
        QCOMPARE(m_monitor->frames, atStop);
    }

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_view;
    // Owned by the window, so it is valid only between init() and cleanup().
    QQuickItem *m_root = nullptr;
    std::unique_ptr<FrameTimingCollector> m_collector;
    std::unique_ptr<Monitor> m_monitor;
    QThread *m_guiThread = nullptr;
    // Written on whichever thread swaps and read on the GUI thread, hence atomic.
    std::atomic<QThread *> m_swapThread { nullptr };
};

QTEST_MAIN(TestPerfFrameCollector)
#include "tst_perf_frame_collector.moc"
