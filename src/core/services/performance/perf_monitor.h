#pragma once

// The one process-wide performance monitor. Its core is driven through
// handleTick and the other entry points on the monitor's own clock (boot
// time since construction, so a suspend shows up as a sleep gap); a thin Qt
// adapter arms the tick timer, follows the app lifecycle and the router, and
// flushes a summary every minute. Everything runs on the UI thread and no
// operation throws to its caller.

#include "core/services/performance/frame_stats.h"
#include "core/services/performance/operation_stats.h"
#include "core/services/performance/perf_alerts.h"
#include "core/services/performance/perf_events.h"
#include "core/services/performance/perf_monitor_access.h"
#include "core/services/performance/perf_session_log.h"
#include "core/services/performance/perf_snapshot.h"
#include "core/services/performance/process/process_sampler.h"
#include "core/services/window_focus/app_lifecycle.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcorotask.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class Clock;
class ClockTimer;
class Router;

class PerfMonitor final : public QObject, public PerfMonitorAccess
{
    Q_OBJECT

public:
    static constexpr int kFocusedPeriodMs = 1000;
    static constexpr int kBackgroundPeriodMs = 5000;
    static constexpr qint64 kSleepGapMs = 30000;
    static constexpr qint64 kResourceSampleMs = 4500;
    static constexpr qint64 kFlushMs = 60000;
    static constexpr int kResourceCapacity = 360;
    static constexpr auto kSessionLogName = "perf_session.jsonl";

    // What the monitor reads of the machine; tests give it their own.
    struct Platform
    {
        std::function<std::optional<std::chrono::microseconds>()> processCpuTime;
        // The process's resident set size in bytes; none when unreadable.
        std::function<std::optional<qint64>()> residentBytes;
        ProcessSampler::Probe processProbe;
        // The application-support folder; empty when not known.
        std::function<QString()> supportFolder;
        int cores = 1;
        // The time reports and file names are stamped with (local time).
        std::function<QDateTime()> localNow;

        static Platform system();
    };

    PerfMonitor(Clock &clock, Platform platform, QObject *parent = nullptr);
    ~PerfMonitor() override;

    // The monitor of the running application, built on first use over the
    // system clock and the system's figures.
    static PerfMonitor &instance();

    // Sinks; a throwing sink is caught and never stops the monitor.
    std::function<void(const QString &line)> diagnosticSink;
    std::function<QString()> foregroundGateLine;
    PerfAlertSink alertSink;

    void start();
    // Detaches everything and writes one final summary; at once when not
    // started.
    QCoro::Task<> stop();
    bool isStarted() const { return m_started; }

    void attachRouter(Router *router);
    void attachLifecycle(AppLifecycle *lifecycle);
    // The latest frame start the window saw (engine µs), for stamping
    // changes; none leaves the stamps on the frames seen here.
    void setWindowFrameStart(std::function<std::optional<qint64>()> provider);
    // Where the session log and exported reports go; read at start and at
    // each export.
    void setSupportFolder(std::function<QString()> folder);

    void setRoute(const QString &path);
    void didChangeAppLifecycleState(AppLifecycleState state);
    void mark(const QString &name);
    void recordOperation(const QString &name, double ms, bool failed = false);
    void noteFrameSource(const QString &name);
    void setCoachState(const std::optional<QString> &gameState, const std::optional<QString> &matchId = std::nullopt);
    void setCoachReady(bool ready, const QString &lifecycleName);
    void setCoachVersion(const QString &version);
    void setHibernating(bool on);

    // One batch of frames from the window; ignored while not started.
    void handleFrameTimings(const QList<FrameTiming> &timings);
    // After every rendered frame: whether an animation waits for the next.
    void onFrameRendered(bool animationsPending);

    void handleTick(qint64 elapsedMs, std::optional<std::chrono::microseconds> cpuTime, qint64 periodMs, double rssMb);
    // Exactly what a timer tick does: reads the inputs, then handleTick.
    void debugFireTick();

    QCoro::Task<> flush();
    Json summaryJson();

    PerfSnapshot snapshot(bool includeSeries = true, const ProcessFilter &processFilter = {}) override;
    void reset() override;
    QCoro::Task<std::optional<QString>> exportJson() override;
    Json sentryContext() noexcept;
    Json coachAlertContext() const;
    Json unfocusedAttribution(qint64 nowMs) { return m_ledger.drivers.attribution(nowMs); }

    // Monitor-clock milliseconds since construction.
    qint64 nowMs() const;
    PerfPhase phase() const { return m_phase; }
    const QString &route() const { return m_route; }
    int timerPeriodMs() const { return m_timerPeriodMs; }
    PerfSessionLog *sessionLog() const { return m_sessionLog.get(); }
    // Replaces the session log (tests; the monitor resolves its own at start).
    void setSessionLog(std::unique_ptr<PerfSessionLog> log) { m_sessionLog = std::move(log); }

private:
    void setPhase(PerfPhase phase);
    void armTimer();
    void carryWall(qint64 ms);
    void onSleepGap(qint64 now, qint64 gapMs, std::optional<std::chrono::microseconds> cpuTime);
    void absorbSleepGap(qint64 now, std::optional<std::chrono::microseconds> cpuTime);
    void accumulateCpu(std::optional<std::chrono::microseconds> cpuTime);
    void raise(const std::optional<PerfAlert> &alert);
    void addEvent(PerfEventKind kind, const QString &message, std::optional<double> valueMs = std::nullopt);
    void resolveSessionLog();
    void startFlush();
    void attachRouteListener();
    void detachRouteListener();
    void detach();
    qint64 engineNowUs() const;
    std::optional<std::chrono::microseconds> readCpuTime() const;
    const std::array<double, 5> &framePercentiles();
    static double recentFps(const QList<FrameSample> &frames, qint64 now);
    double recentFpsFromRing(qint64 now) const;

    Clock &m_clock;
    Platform m_platform;
    std::chrono::milliseconds m_origin;
    int m_cores = 1;
    bool m_started = false;
    std::unique_ptr<ClockTimer> m_timer;
    int m_timerPeriodMs = 0;
    qint64 m_lastTickMs = 0;
    std::unique_ptr<PerfSessionLog> m_sessionLog;

    QPointer<Router> m_router;
    QMetaObject::Connection m_routerConnection;
    bool m_routerListenerAttached = false;
    QPointer<AppLifecycle> m_lifecycle;
    QMetaObject::Connection m_lifecycleConnection;
    std::function<std::optional<qint64>()> m_windowFrameStart;

    QString m_route = QStringLiteral("/");
    qint64 m_routeSinceMs = 0;
    PerfPhase m_phase = PerfPhase::focused;
    qint64 m_phaseSinceMs = 0;
    bool m_hibernating = false;

    FrameLedger m_ledger;
    RingBuffer<ResourceSample> m_resourceSamples { kResourceCapacity };
    PerfEventLog m_events;
    PerfMarks m_marks;
    OperationTable m_operations;
    // Operation keys in order of first recording.
    QStringList m_operationOrder;
    PerfAlertPolicy m_alertPolicy;
    QStringList m_alerts;
    std::unique_ptr<ProcessSampler> m_processes;

    qint64 m_stallCount = 0;
    double m_worstStallMs = 0;
    std::array<double, 5> m_percentileCache {};
    qint64 m_percentileCacheFrames = -1;
    double m_rssMb = 0;
    double m_rssMaxMb = 0;
    std::optional<double> m_cpuPct;
    std::array<qint64, kPerfPhaseCount> m_phaseWallMs {};
    std::array<double, kPerfPhaseCount> m_phaseCpuMs {};
    bool m_phaseCpuValid = false;

    bool m_coachLive = false;
    bool m_coachReady = false;
    std::optional<QString> m_coachState;
    std::optional<QString> m_coachVersion;
    std::optional<QString> m_coachLifecycle;
    std::optional<std::chrono::microseconds> m_lastCpuTime;
    std::optional<std::chrono::microseconds> m_cpuTimeAtSample;
    qint64 m_wallSinceSampleMs = 0;
    qint64 m_wallSinceFlushMs = 0;
};

} // namespace quorvalis
