#pragma once

// The performance monitor as the running application composes it: the
// hooks that feed it from the first start-up step, and, once the root view
// exists, its sinks, router, lifecycle and the frame collector on the root
// window. PERF_MONITOR off (the benchmark's baseline) leaves it unstarted.

#include <QVariantMap>

#include <qcorotask.h>

#include <memory>

class QQuickWindow;

namespace quorvalis {

class AppLifecycle;
class Clock;
class FrameTimingCollector;
class HibernationService;
class PerfMonitor;
class PerfMonitorAccess;
class QuorvalisBackendService;
class Router;
class SentryService;

struct PerfWiringInputs
{
    QQuickWindow *window = nullptr;
    Router *router = nullptr;
    AppLifecycle *lifecycle = nullptr;
    Clock *clock = nullptr;
    // The coach supervisor, whose log receives the minute summaries.
    QuorvalisBackendService *backend = nullptr;
    SentryService *sentry = nullptr;
    HibernationService *hibernation = nullptr;
    // The application-support folder: session log and exported reports.
    QString supportFolder;
};

struct PerfWiring
{
    PerfWiring();
    PerfWiring(PerfWiring &&) noexcept;
    PerfWiring &operator=(PerfWiring &&) noexcept;
    ~PerfWiring();

    // The started monitor; null with PERF_MONITOR off.
    PerfMonitor *monitor = nullptr;
    std::unique_ptr<FrameTimingCollector> collector;

    // What the monitor screen reads; null with PERF_MONITOR off.
    PerfMonitorAccess *access() const;
};

// Points the backend clients' timing interceptor and the focus-gated timers
// at the monitor; before any client or timer exists.
void installPerfHooks();

// Sets the sinks, attaches the router and the lifecycle, starts the monitor
// and the frame collector on the root window.
PerfWiring wirePerfMonitor(const PerfWiringInputs &inputs);

// The coach version now and on every change of the coach updater.
void followCoachVersionForPerf();

// The error-report performance context; {"error": "unavailable"} when the
// monitor cannot give one.
QVariantMap perfErrorReportContext();

// The quit path's final flush (awaited there for at most 2 s).
QCoro::Task<> stopPerfMonitor();

} // namespace quorvalis
