/*
 * Builds one fixed PerfSnapshot from literals and index formulas, so two calls give the same
 * figures and a test can expect exact numbers. Some figures are tied together across sections: the
 * 612.4 ms stall is the worst of the session, the worst of its route and the value of an event.
 * The controller and view tests rely on list lengths and ratios from here, so a changed literal or
 * loop bound moves their expected values too.
 */
#pragma once

// A snapshot as a session of a few minutes leaves it: every section filled,
// thresholds crossed here and there, a coach that restarted once, a route
// and a process name longer than their columns. The golden text report and
// the screenshot are made over it.

#include "core/services/performance/perf_snapshot.h"

#include <QTimeZone>

namespace quorvalis::test {

inline PerfSnapshot fixtureSnapshot()
{
    PerfSnapshot s;
    // UTC keeps the time independent of the time zone of the machine that runs the tests.
    s.takenAt = QDateTime(QDate(2026, 12, 19), QTime(13, 30, 45, 120), QTimeZone::utc());
    s.uptimeMs = 4'020'000;
    s.phase = PerfPhase::focused;
    s.route = QStringLiteral("/game-analysis");
    s.cores = 8;
    s.totalFrames = 1200;
    // 90 + 25 + 5 frames over budget out of 1200 is exactly 10 %, the ratio at which the
    // over-budget tile starts to warn.
    s.jank = 90;
    s.severe = 25;
    s.freeze = 5;
    s.unfocusedFrames = 42;
    s.hiddenFrames = 3;
    s.hibernatingFrames = 0;
    s.unfocusedLastMinute = 7;
    s.recentFps = 59.5;
    s.recentP50Ms = 6.24;
    s.recentP95Ms = 21.04;
    s.recentBuildP95Ms = 9.96;
    s.recentRasterP95Ms = 18.2;
    s.recentWorkP95Ms = 18.2;
    s.stalls = 2;
    s.worstStallMs = 612.4;
    s.rssMb = 412.26;
    s.rssMaxMb = 498.7;
    s.cpuPct = 3.46;
    // The first phase gives 180,000 frames / 3600 s = 50 fps and 720,000 ms of CPU over 3600 s on
    // 8 cores = 2.5 %; the second gives 1.5 fps. The third has no duration, so a rate computed
    // over it meets a zero divisor.
    s.phases = {
        { PerfPhase::focused, 3'600'000, 180'000, 720'000.0 },
        { PerfPhase::unfocusedVisible, 400'000, 600, 9'600.0 },
        { PerfPhase::hidden, 0, 0, std::nullopt },
    };
    // Over budget here are 60 + 20 + 4 of 600 frames, or 14 %, and on the next route 10 + 5 + 1 of
    // 500, or 3.2 %. The last route has a stall but no frames, and its stall and this one make up
    // the session's two.
    RouteSnapshot analysis { QStringLiteral("/game-analysis"), 600, 60, 20, 4, 180.5, 9.1, 7.4, 1, 612.4, 65'000,
        120.3 };
    RouteSnapshot goals { QStringLiteral("/goals"), 500, 10, 5, 1, 40.2, 5.5, 4.1, 0, 0, 3'000'000, 34.0 };
    RouteSnapshot lesson { QStringLiteral("/lesson/:matchId/with/a/rather/long/path/segment"), 0, 0, 0, 0, 0, 0, 0, 1,
        250.0, 950, 0 };
    s.routes = { analysis, goals, lesson };
    // Not in table order: the operations table puts coach.start first.
    s.operations = {
        { QStringLiteral("GET /api/v1/matches"), 14, 1, 120.4, 98.2, 310.6, 402.9, 88.0 },
        { QStringLiteral("coach.start"), 1, 0, 5200.0, 5200.0, 5200.0, 5200.0, 5200.0 },
        { QStringLiteral("hibernation.enter"), 3, 0, 2.1, 2.0, 2.4, 2.4, 2.0 },
    };
    s.marks = { { QStringLiteral("main"), 0 }, { QStringLiteral("storage_open"), 48 },
        { QStringLiteral("first_frame"), 1320 } };
    // Oldest first, while the events table shows the newest first.
    s.events = {
        { 1320, PerfEventKind::mark, QStringLiteral("/login"), QStringLiteral("first_frame"), std::nullopt },
        { 65'000, PerfEventKind::route, QStringLiteral("/goals"), QStringLiteral("/login -> /goals"), std::nullopt },
        { 3'950'000, PerfEventKind::stall, QStringLiteral("/game-analysis"),
            QStringLiteral("main isolate blocked 612 ms (focused)"), 612.4 },
        { 3'960'000, PerfEventKind::freeze, QStringLiteral("/game-analysis"),
            QStringLiteral("frame froze: work 180 ms, span 181 ms"), 180.5 },
        { 3'970'000, PerfEventKind::alert, QStringLiteral("/game-analysis"),
            QStringLiteral("main isolate blocked for 612 ms on /game-analysis"), std::nullopt },
    };
    // Work runs from 6 to 14 ms, under the 16.7 ms budget, except for 21.5 ms at i = 3, 28, 53,
    // 78, 103 and 38 ms at i = 7, 47, 87, which lies above 33.4 ms as well.
    for (int i = 0; i < 120; ++i) {
        const double work = i % 40 == 7 ? 38.0 : i % 25 == 3 ? 21.5 : 6.0 + (i % 9);
        s.frames.append({ 4'000'000 + i * 16, qint64(i) * 16'667, work * 0.6, work, work + 2.0 });
    }
    // Each tenth sample has no CPU reading, which leaves 54 CPU values beside 60 memory values.
    // The explicit optional type gives both branches of the conditional a common type.
    for (int i = 0; i < 60; ++i)
        s.resourceSamples.append({ 3'700'000 + i * 5000, 380.0 + i * 0.5 + (i % 7), PerfPhase::focused,
            i % 10 == 0 ? std::nullopt : std::optional<double>(2.0 + (i % 5) * 0.7) });
    s.alerts = { QStringLiteral("main_isolate_stall") };
    ProcessSnapshot coach;
    coach.name = QStringLiteral("Quorvalis Coach");
    coach.pid = 4242;
    coach.restarts = 1;
    coach.samples = 700;
    coach.rssMb = 1820.4;
    coach.rssMaxMb = 3120.0;
    coach.cpuPct = 12.5;
    coach.cpuLivePct = 18.26;
    coach.cpuIdlePct = 7.0;
    coach.cpuStartupPct = 40.0;
    coach.threads = 38;
    ProcessSnapshot helper;
    helper.name = QStringLiteral("quorvalis-crash-handler-with-a-long-name");
    helper.pid = 4300;
    helper.samples = 700;
    helper.rssMb = 12.0;
    helper.rssMaxMb = 14.5;
    helper.cpuPct = 0.0;
    ProcessSnapshot gone;
    gone.name = QStringLiteral("steamwebhelper");
    gone.samples = 2;
    gone.rssMaxMb = 220.0;
    // Not in display order: the card puts the coach first and then sorts by peak memory, so the
    // last entry (220 MB) comes before the helper (14.5 MB).
    s.processes = { helper, coach, gone };
    // 80 samples five seconds apart span 395 s, well inside the hour that the coach trend keeps.
    // The 25 samples from i = 30 to 54 are in a match and use 16 to 19 % CPU, the others 1.5 to
    // 2.5 %.
    for (int i = 0; i < 80; ++i) {
        ProcessSample sample;
        sample.tMs = 3'600'000 + i * 5000;
        sample.pid = 4242;
        sample.name = QStringLiteral("Quorvalis Coach");
        sample.cpuPct = (i >= 30 && i < 55) ? 16.0 + (i % 4) : 1.5 + (i % 3) * 0.5;
        sample.rssMb = 1500.0 + i * 4.0;
        sample.coachLive = i >= 30 && i < 55;
        sample.coachReady = i > 2;
        s.processSamples.append(sample);
    }
    s.coachLive = true;
    s.coachVersion = QStringLiteral("3.14.0");
    return s;
}

} // namespace quorvalis::test
