/*
 * Fills one set of collaborators for the screen and installs it by move. The callbacks look up the
 * runtime folder and the clipboard anew on each use, while lifecycle and clock are passed by
 * address.
 */
#include "startup/perf_monitor_screen_wiring.h"

#include "core/services/coach/supervision/runtime_directory.h"
#include "presentation/screens/performance_monitor/perf_monitor_screen_controller.h"
#include "startup/startup_parts.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quorvalis {

void installPerformanceMonitorScreen(const StartupParts &parts, PerfMonitorAccess *monitor)
{
    PerfMonitorScreenCollaborators c;
    c.monitor = monitor;
    // The coach's flight recorder is in the runtime folder the app hands it.
    c.coachRuntimeDir = [] { return CoachRuntimeDir::resolve(); };
    c.copyToClipboard = [](QString text) -> QCoro::Task<> {
        // Without a clipboard the task still completes, and nothing is copied.
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
        co_return;
    };
    c.lifecycle = &parts.lifecycle;
    c.clock = &parts.clock;
    PerfMonitorScreenCollaborators::install(std::move(c));
}

} // namespace quorvalis
