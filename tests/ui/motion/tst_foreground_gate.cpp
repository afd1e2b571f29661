// The gating blocks of animated views: the foreground gate, the hover
// intent and the diagnostics line, without a focus notifier (the lifecycle
// alone decides, as in test mode).
#include "core/services/window_focus/app_lifecycle.h"
#include "presentation/widgets/motion/foreground_animation_gate.h"
#include "presentation/widgets/motion/foreground_gate_diagnostics.h"
#include "presentation/widgets/motion/hover_intent.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;

// Stands in for an animation controller.
class FakeController : public QObject
{
    Q_OBJECT

public:
    int stops = 0;

public Q_SLOTS:
    void stop() { ++stops; }
};

// Each test builds its own AppLifecycle, so a state dispatched in one cannot leak into another.
// ForegroundGateDiagnostics is the exception: it is reached through static calls, so
// diagnosticsLine() has to put it back itself.
class TestForegroundGate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aGateBuiltInTheBackgroundWaitsForTheForeground()
    {
        AppLifecycle lifecycle;
        // Goes hidden before the gate exists, so the gate records the background while it is being
        // built. No transition has happened yet, hence no restart.
        lifecycle.dispatch(AppLifecycleState::hidden);
        FakeController controller;
        int restarts = 0;
        ForegroundAnimationGate gate(
            lifecycle, nullptr, [&] { return QList<QObject *> { &controller }; }, [&] { ++restarts; });
        QVERIFY(!gate.recordedForeground());
        QCOMPARE(restarts, 0);
        lifecycle.dispatch(AppLifecycleState::resumed);
        QCOMPARE(restarts, 1);
        // Going from background to foreground runs only the restart callback; stop() belongs to
        // the opposite edge.
        QCOMPARE(controller.stops, 0);
    }

    void leavingStopsOnceAndReturningRestarts()
    {
        AppLifecycle lifecycle;
        lifecycle.dispatch(AppLifecycleState::resumed);
        FakeController a;
        FakeController b;
        int restarts = 0;
        // Built while resumed, the gate records the foreground without calling restart. The single
        // restart checked at the end therefore comes from the return alone.
        ForegroundAnimationGate gate(
            lifecycle, nullptr,
            [&] {
                return QList<QObject *> { &a, &b };
            },
            [&] { ++restarts; });
        QVERIFY(gate.recordedForeground());
        // Inactive already counts as not foreground, so this step is the edge that stops both
        // controllers. The later move to hidden stays on the same side of it.
        lifecycle.dispatch(AppLifecycleState::inactive);
        QCOMPARE(a.stops, 1);
        QCOMPARE(b.stops, 1);
        // Still not foreground: nothing is stopped twice.
        lifecycle.dispatch(AppLifecycleState::hidden);
        QCOMPARE(a.stops, 1);
        lifecycle.dispatch(AppLifecycleState::resumed);
        QCOMPARE(restarts, 1);
    }

    void aGoneViewIsNotTouched()
    {
        AppLifecycle lifecycle;
        lifecycle.dispatch(AppLifecycleState::resumed);
        int restarts = 0;
        // On the heap so that it can die before the lifecycle does. If its subscription outlived
        // it, the hidden and resumed steps below would still reach the restart callback.
        auto *gate = new ForegroundAnimationGate(lifecycle, nullptr, {}, [&] { ++restarts; });
        delete gate;
        lifecycle.dispatch(AppLifecycleState::hidden);
        lifecycle.dispatch(AppLifecycleState::resumed);
        QCOMPARE(restarts, 0);
    }

    void hoverAppliesAfterTheFrame()
    {
        HoverIntent hover;
        QList<std::function<void()>> frame;
        // Queues the callbacks instead of running them, so the test decides when a frame ends by
        // taking one out and calling it.
        hover.setFrameScheduler([&frame](std::function<void()> f) { frame << std::move(f); });
        QSignalSpy changes(&hover, &HoverIntent::hoveredChanged);
        hover.setHovered(true);
        QVERIFY(!hover.hovered());
        QCOMPARE(frame.size(), 1);
        frame.takeFirst()();
        QVERIFY(hover.hovered());
        QCOMPARE(changes.count(), 1);

        // Out and back in within one frame: nothing changes.
        hover.setHovered(false);
        hover.setHovered(true);
        // Two calls share one queued callback. When it runs, the wanted value is true again and
        // equals the applied one, so no second signal is sent.
        QCOMPARE(frame.size(), 1);
        frame.takeFirst()();
        QVERIFY(hover.hovered());
        QCOMPARE(changes.count(), 1);

        // The same value twice asks for nothing.
        hover.setHovered(true);
        QCOMPARE(frame.size(), 0);
    }

    void hoverWithoutAFrameSchedulerUsesTheEventLoop()
    {
        HoverIntent hover;
        hover.setHovered(true);
        // Even without a scheduler the value is not applied inside setHovered(); it needs a turn
        // of the event loop, which QTRY_VERIFY provides.
        QVERIFY(!hover.hovered());
        QTRY_VERIFY(hover.hovered());
    }

    void diagnosticsLine()
    {
        // Expects the untouched defaults, so nothing in this process may have set a lifecycle or a
        // probe earlier.
        QCOMPARE(
            ForegroundGateDiagnostics::line(), QStringLiteral("lifecycle=null focus=none tickers=unset breath=none"));
        AppLifecycle lifecycle;
        lifecycle.dispatch(AppLifecycleState::resumed);
        ForegroundGateDiagnostics::setLifecycle(&lifecycle);
        ForegroundGateDiagnostics::breathProbe() = [] { return QStringLiteral("animating"); };
        QCOMPARE(ForegroundGateDiagnostics::line(),
            QStringLiteral("lifecycle=resumed focus=none tickers=unset breath=animating"));
        // A throwing probe replaces the whole line, not just the breath field, and the exception
        // does not reach the caller.
        ForegroundGateDiagnostics::breathProbe() = []() -> QString { throw std::runtime_error("gone"); };
        QCOMPARE(ForegroundGateDiagnostics::line(), QStringLiteral("unavailable"));
        ForegroundGateDiagnostics::breathProbe() = {};
        // Drops the pointer to the local lifecycle before that object goes out of scope.
        ForegroundGateDiagnostics::setLifecycle(nullptr);
        QCOMPARE(QString::fromLatin1(ForegroundGateDiagnostics::kKey), QStringLiteral("fg_gate"));
    }
};

QTEST_MAIN(TestForegroundGate)
#include "tst_foreground_gate.moc"
