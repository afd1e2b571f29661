/*
 * Connects the process-wide PerfMonitor to the application in stages. The hooks only forward to
 * the singleton; wirePerfMonitor sets sinks and sources, starts the monitor and then adds the
 * frame collector, whose batches travel by signal back into the monitor. The collector is owned by
 * the returned wiring but the monitor is not, so a callback stored in the monitor can outlive what
 * it reads.
 */
#include "startup/perf_wiring.h"

#include "core/config/app_config.h"
#include "core/network/backend_http_client.h"
#include "core/services/coach/delivery/coach_updater_service.h"
#include "core/services/coach/supervision/quorvalis_backend_service.h"
#include "core/services/hibernation/hibernation_service.h"
#include "core/services/performance/frame_timing_collector.h"
#include "core/services/performance/perf_monitor.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/services/window_focus/focus_gated_periodic.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_variant.h"
#include "presentation/widgets/motion/foreground_gate_diagnostics.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QPointer>
#include <QQuickWindow>

namespace quorvalis {

namespace {

// Turns the typed alert into the plain form the error-report service takes: the enums become text
// and the JSON context a map.
PerfAlertReport reportOf(const PerfAlert &alert)
{
    PerfAlertReport report;
    report.kind = perfAlertWireName(alert.kind);
    report.message = alert.message;
    report.route = alert.route;
    report.phase = perfPhaseText(alert.phase);
    report.value = alert.value;
    report.context = jsonToVariant(alert.context).toMap();
    return report;
}

} // namespace

PerfWiring::PerfWiring() = default;
PerfWiring::PerfWiring(PerfWiring &&) noexcept = default;
PerfWiring &PerfWiring::operator=(PerfWiring &&) noexcept = default;
PerfWiring::~PerfWiring() = default;

PerfMonitorAccess *PerfWiring::access() const
{
    // Converted to the base pointer here because the header only forward-declares both classes.
    return monitor;
}

void installPerfHooks()
{
    BackendHttpEnvironment::process().recordOperation = [](const QString &name, double ms, bool failed) {
        PerfMonitor::instance().recordOperation(name, ms, failed);
    };
    FocusGatedPeriodic::setDefaultFrameSourceNote(
        [](const QString &name) { PerfMonitor::instance().noteFrameSource(name); });
}

PerfWiring wirePerfMonitor(const PerfWiringInputs &inputs)
{
    PerfWiring wiring;
    // Returned before any sink or connection is made, so monitor, access() and the collector are
    // all null.
    if (!AppConfig::perfMonitorEnabled())
        return wiring;
    PerfMonitor &monitor = PerfMonitor::instance();
    wiring.monitor = &monitor;

    // The monitor is a singleton and can outlive the supervisor; lines that arrive after the
    // supervisor is gone are dropped.
    monitor.diagnosticSink = [backend = QPointer<QuorvalisBackendService>(inputs.backend)](const QString &line) {
        if (backend)
            backend->supervisorLog().log(line);
    };
    monitor.alertSink = [sentry = inputs.sentry](const PerfAlert &alert) {
        if (sentry)
            runDetached(sentry->capturePerformanceAlert(reportOf(alert)), QStringLiteral("performance alert"),
                DetachedReport::logOnly);
    };
    monitor.foregroundGateLine = [] { return ForegroundGateDiagnostics::line(); };
    // The folder is copied into the callback because inputs need not outlive this call.
    monitor.setSupportFolder([folder = inputs.supportFolder] { return folder; });
    monitor.attachLifecycle(inputs.lifecycle);
    monitor.attachRouter(inputs.router);
    if (inputs.hibernation) {
        // With the service as its own context object, the connection ends when the service is
        // destroyed.
        QObject::connect(inputs.hibernation, &HibernationService::stateChanged, inputs.hibernation,
            [](HibernationState state) { PerfMonitor::instance().setHibernating(state == HibernationState::hibernating); });
    }
    monitor.start();

    // Both are needed, as the clock is dereferenced below; lacking either, the monitor still runs
    // but gets no frames from a collector.
    if (inputs.window && inputs.clock) {
        wiring.collector = std::make_unique<FrameTimingCollector>(
            inputs.window, [] { return MotionEnvironment::instance().runningAnimationCount() > 0; }, *inputs.clock);
        FrameTimingCollector *collector = wiring.collector.get();
        QObject::connect(collector, &FrameTimingCollector::framesCollected, collector,
            [](const QList<CollectedFrame> &frames) {
                // The batch is handed over whole before the frames are reported one by one: three
                // frames give one handleFrameTimings call with three timings, then three
                // onFrameRendered calls.
                QList<FrameTiming> timings;
                timings.reserve(frames.size());
                for (const CollectedFrame &frame : frames)
                    timings.append(frame.timing);
                PerfMonitor &m = PerfMonitor::instance();
                m.handleFrameTimings(timings);
                for (const CollectedFrame &frame : frames)
                    m.onFrameRendered(frame.animationsPending);
            });
        // After the collector is destroyed the guard is null, and the monitor is told there is no
        // frame start.
        monitor.setWindowFrameStart(
            [guard = QPointer<FrameTimingCollector>(collector)]() -> std::optional<qint64> {
                return guard ? guard->lastFrameStartUs() : std::nullopt;
            });
        collector->start();
    }
    return wiring;
}

void followCoachVersionForPerf()
{
    CoachUpdaterService &updater = CoachUpdaterService::instance();
    PerfMonitor::instance().setCoachVersion(updater.installedVersion());
    QObject::connect(&updater, &CoachUpdaterService::changed, &updater,
        [&updater] { PerfMonitor::instance().setCoachVersion(updater.installedVersion()); });
}

QVariantMap perfErrorReportContext()
{
    try {
        return jsonToVariant(PerfMonitor::instance().sentryContext()).toMap();
    } catch (...) {
        // An error report must not fail on its performance part, so whatever is thrown becomes
        // this marker.
        return QVariantMap { { QStringLiteral("error"), QStringLiteral("unavailable") } };
    }
}

QCoro::Task<> stopPerfMonitor()
{
    QCoro::Task<> stop = PerfMonitor::instance().stop();
    co_await stop;
}

} // namespace quorvalis
