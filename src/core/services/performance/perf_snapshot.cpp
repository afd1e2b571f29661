/*
 * Turns a PerfSnapshot and the records inside it into JSON. PerfSnapshot::toJson writes the
 * counters and passes its lists to jsonList, which calls the matching element writer;
 * toSummaryJson builds flatter entries and keeps no more than three routes and three operations.
 * The snapshot's own fractional figures pass through perfRound1, or perfRound3 for the over-budget
 * ratio, while counts go out unchanged. The writers only read the snapshot, so either form can be
 * built first.
 */
#include "core/services/performance/perf_snapshot.h"

#include "core/services/performance/perf_json.h"

#include <QTimeZone>

#include <algorithm>

namespace quorvalis {

// Scales up, rounds to a whole number and scales back. std::round takes halves away from zero, so
// 0.25 becomes 2.5, then 3, then 0.3, and 0.04 becomes 0.
double perfRound1(double value)
{
    return std::round(value * 10.0) / 10.0;
}

// Serves the over-budget ratio, a fraction of 1 for which one decimal is too coarse: 7 frames of
// 900 are 0.00778, written as 0.008 instead of 0.
double perfRound3(double value)
{
    return std::round(value * 1000.0) / 1000.0;
}

// The conversion to UTC has to come before the literal Z is appended, or local time would be
// labelled as UTC: 14:05:09.120 at UTC+2 ends up as 12:05:09.120Z.
QString perfUtcIsoText(const QDateTime &time)
{
    // QDateTime keeps milliseconds only, so the microsecond digits, written
    // only when not zero, never appear.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

namespace {

std::string text(const QString &value)
{
    return toStdString(value);
}

// Leaves the key out when there is no value, so a reader can tell an unmeasured figure from a
// measured 0.
void putRounded(Json &out, const char *key, const std::optional<double> &value)
{
    if (value)
        out[key] = perfRound1(*value);
}

// toJson may be anything callable on one item: a lambda, perfMarkToJson or text. The order of the
// items is kept, and an empty list gives an empty array.
Json jsonList(const auto &items, const auto &toJson)
{
    Json out = Json::array();
    for (const auto &item : items)
        out.push_back(toJson(item));
    return out;
}

} // namespace

std::optional<double> PhaseSnapshot::cpuPct(int cores) const
{
    if (!cpuMs || wallMs <= 0 || cores <= 0)
        return std::nullopt;
    // The time available is wall time times cores: 3000 ms of CPU in 10000 ms on 4 cores is 3000 /
    // 40000, or 7.5. The clamp holds the result at 100 when the CPU time exceeds that product.
    return std::clamp(*cpuMs / (double(cores) * double(wallMs)) * 100.0, 0.0, 100.0);
}

// The phase doesn't store the core count, so the caller passes the snapshot's. Without CPU time
// both cpu keys are missing; with CPU time but no wall time only cpu_ms is written.
Json PhaseSnapshot::toJson(int cores) const
{
    Json out = Json::object();
    out["phase"] = text(perfPhaseText(phase));
    out["wall_ms"] = wallMs;
    out["frames"] = frames;
    out["fps"] = perfRound1(fps());
    putRounded(out, "cpu_ms", cpuMs);
    putRounded(out, "cpu_pct", cpuPct(cores));
    return out;
}

Json RouteSnapshot::toJson() const
{
    Json out = Json::object();
    out["route"] = text(route);
    out["frames"] = frames;
    out["jank"] = jank;
    out["severe"] = severe;
    out["freeze"] = freeze;
    out["worst_frame_ms"] = perfRound1(worstFrameMs);
    out["worst_work_ms"] = perfRound1(worstWorkMs);
    out["avg_build_ms"] = perfRound1(avgBuildMs);
    out["avg_raster_ms"] = perfRound1(avgRasterMs);
    out["stalls"] = stalls;
    out["worst_stall_ms"] = perfRound1(worstStallMs);
    out["time_on_route_ms"] = timeOnRouteMs;
    return out;
}

Json OperationSnapshot::toJson() const
{
    Json out = Json::object();
    out["name"] = text(name);
    out["count"] = count;
    out["failures"] = failures;
    out["avg_ms"] = perfRound1(avgMs);
    out["p50_ms"] = perfRound1(p50Ms);
    out["p95_ms"] = perfRound1(p95Ms);
    out["max_ms"] = perfRound1(maxMs);
    out["last_ms"] = perfRound1(lastMs);
    return out;
}

Json ResourceSample::toJson() const
{
    Json out = Json::object();
    out["t_ms"] = tMs;
    out["rss_mb"] = perfRound1(rssMb);
    out["phase"] = text(perfPhaseText(phase));
    putRounded(out, "cpu_pct", cpuPct);
    return out;
}

Json perfEventToJson(const PerfEvent &event)
{
    Json out = Json::object();
    out["t_ms"] = event.tMs;
    out["kind"] = text(perfEventKindName(event.kind));
    out["route"] = text(event.route);
    out["message"] = text(event.message);
    // The value is written as the event holds it, without perfRound1, and only when the event
    // carries one.
    if (event.valueMs)
        out["value_ms"] = *event.valueMs;
    return out;
}

Json perfMarkToJson(const PerfMark &mark)
{
    Json out = Json::object();
    out["name"] = text(mark.name);
    out["t_ms"] = mark.tMs;
    return out;
}

Json processSnapshotToJson(const ProcessSnapshot &process)
{
    Json out = Json::object();
    out["name"] = text(process.name);
    if (process.pid)
        out["pid"] = *process.pid;
    out["restarts"] = process.restarts;
    out["samples"] = process.samples;
    putRounded(out, "rss_mb", process.rssMb);
    // The peak is a plain number, so this key is present even when no memory reading was taken; it
    // is then 0, the value ChildProcessStats starts from, while rss_mb is missing.
    out["rss_max_mb"] = perfRound1(process.rssMaxMb);
    putRounded(out, "rss_avg_mb", process.rssAvgMb);
    putRounded(out, "cpu_pct", process.cpuPct);
    putRounded(out, "cpu_avg_pct", process.cpuAvgPct);
    putRounded(out, "cpu_live_pct", process.cpuLivePct);
    putRounded(out, "cpu_idle_pct", process.cpuIdlePct);
    putRounded(out, "cpu_startup_pct", process.cpuStartupPct);
    if (process.threads)
        out["threads"] = *process.threads;
    if (process.handles)
        out["handles"] = *process.handles;
    return out;
}

Json processSampleToJson(const ProcessSample &sample)
{
    Json out = Json::object();
    out["t_ms"] = sample.tMs;
    out["pid"] = sample.pid;
    out["name"] = text(sample.name);
    putRounded(out, "cpu_pct", sample.cpuPct);
    putRounded(out, "rss_mb", sample.rssMb);
    if (sample.threads)
        out["threads"] = *sample.threads;
    if (sample.handles)
        out["handles"] = *sample.handles;
    out["phase"] = text(perfPhaseText(sample.phase));
    out["coach_live"] = sample.coachLive;
    // Written only while the coach is not ready, so a missing key means ready; coach_live is
    // written either way.
    if (!sample.coachReady)
        out["coach_startup"] = true;
    return out;
}

Json PerfSnapshot::toJson() const
{
    Json out = Json::object();
    out["taken_at"] = text(perfUtcIsoText(takenAt));
    out["uptime_ms"] = uptimeMs;
    out["phase"] = text(perfPhaseText(phase));
    out["hibernating"] = hibernating;
    out["route"] = text(route);
    out["cores"] = cores;

    Json framesOut = Json::object();
    framesOut["total"] = totalFrames;
    framesOut["jank"] = jank;
    framesOut["severe"] = severe;
    framesOut["freeze"] = freeze;
    framesOut["over_budget_ratio"] = perfRound3(jankRatio());
    framesOut["unfocused"] = unfocusedFrames;
    framesOut["hidden"] = hiddenFrames;
    framesOut["hibernating"] = hibernatingFrames;
    framesOut["recent_fps"] = perfRound1(recentFps);
    framesOut["recent_p50_ms"] = perfRound1(recentP50Ms);
    framesOut["recent_p95_ms"] = perfRound1(recentP95Ms);
    framesOut["recent_build_p95_ms"] = perfRound1(recentBuildP95Ms);
    framesOut["recent_raster_p95_ms"] = perfRound1(recentRasterP95Ms);
    framesOut["recent_work_p95_ms"] = perfRound1(recentWorkP95Ms);
    out["frames"] = std::move(framesOut);

    Json stallsOut = Json::object();
    stallsOut["count"] = stalls;
    stallsOut["worst_ms"] = perfRound1(worstStallMs);
    out["stalls"] = std::move(stallsOut);

    Json memory = Json::object();
    memory["rss_mb"] = perfRound1(rssMb);
    memory["rss_max_mb"] = perfRound1(rssMaxMb);
    out["memory"] = std::move(memory);
    putRounded(out, "cpu_pct", cpuPct);

    const int snapshotCores = cores;
    out["phases"] = jsonList(phases, [snapshotCores](const PhaseSnapshot &p) { return p.toJson(snapshotCores); });
    out["routes"] = jsonList(routes, [](const RouteSnapshot &r) { return r.toJson(); });
    out["operations"] = jsonList(operations, [](const OperationSnapshot &o) { return o.toJson(); });
    out["marks"] = jsonList(marks, perfMarkToJson);
    out["alerts"] = jsonList(alerts, text);
    out["events"] = jsonList(events, perfEventToJson);
    out["resource_samples"] = jsonList(resourceSamples, [](const ResourceSample &s) { return s.toJson(); });
    out["coach_live"] = coachLive;
    if (coachVersion)
        out["coach_version"] = text(*coachVersion);
    out["processes"] = jsonList(processes, processSnapshotToJson);
    out["process_samples"] = jsonList(processSamples, processSampleToJson);
    return out;
}

Json PerfSnapshot::toSummaryJson() const
{
    Json out = Json::object();
    out["uptime_ms"] = uptimeMs;
    out["phase"] = text(perfPhaseText(phase));
    out["route"] = text(route);
    out["frames"] = totalFrames;
    out["over_budget"] = overBudget();
    out["freeze"] = freeze;
    out["unfocused_frames"] = unfocusedFrames;
    out["hidden_frames"] = hiddenFrames;
    out["stalls"] = stalls;
    out["worst_stall_ms"] = perfRound1(worstStallMs);
    out["rss_mb"] = perfRound1(rssMb);
    out["rss_max_mb"] = perfRound1(rssMaxMb);
    putRounded(out, "cpu_pct", cpuPct);

    // Keyed by phase name, where the full form has an array. A phase without a CPU share is
    // skipped, so the object can be empty.
    Json phaseCpu = Json::object();
    for (const PhaseSnapshot &p : phases) {
        if (const auto pct = p.cpuPct(cores))
            phaseCpu[text(perfPhaseText(p.phase))] = perfRound1(*pct);
    }
    out["phase_cpu_pct"] = std::move(phaseCpu);

    Json worst = Json::array();
    // Takes the first three as they stand, which are the worst only because the snapshot keeps
    // routes most severe first.
    for (qsizetype i = 0; i < routes.size() && i < 3; ++i) {
        const RouteSnapshot &r = routes[i];
        Json entry = Json::object();
        entry["route"] = text(r.route);
        entry["over_budget"] = r.overBudget();
        entry["worst_ms"] = perfRound1(r.worstFrameMs);
        entry["worst_work_ms"] = perfRound1(r.worstWorkMs);
        entry["stalls"] = r.stalls;
        worst.push_back(std::move(entry));
    }
    out["worst_routes"] = std::move(worst);

    // Sorted on a copy, since the method is const and operations stays in order of first
    // recording. The stable sort leaves equal p95 values in that order, so 12, 40, 12, 90 gives
    // 90, 40 and the earlier 12.
    QList<OperationSnapshot> slowest = operations;
    std::stable_sort(slowest.begin(), slowest.end(),
        [](const OperationSnapshot &a, const OperationSnapshot &b) { return a.p95Ms > b.p95Ms; });
    Json ops = Json::array();
    for (qsizetype i = 0; i < slowest.size() && i < 3; ++i) {
        Json entry = Json::object();
        entry["name"] = text(slowest[i].name);
        entry["p95_ms"] = perfRound1(slowest[i].p95Ms);
        entry["n"] = slowest[i].count;
        ops.push_back(std::move(entry));
    }
    out["slowest_ops"] = std::move(ops);

    out["alerts"] = jsonList(alerts, text);
    out["coach_live"] = coachLive;
    if (coachVersion)
        out["coach_version"] = text(*coachVersion);
    out["cores"] = cores;

    Json procs = Json::array();
    for (const ProcessSnapshot &p : processes) {
        Json entry = Json::object();
        entry["name"] = text(p.name);
        // A null keeps the pid and threads keys in every entry, while absent rss and CPU figures
        // lose theirs.
        entry["pid"] = p.pid ? Json(*p.pid) : Json(nullptr);
        putRounded(entry, "rss_mb", p.rssMb);
        entry["rss_max_mb"] = perfRound1(p.rssMaxMb);
        // Writes a share of all cores and the same load as a percent of one core: 12.5 on 8 cores
        // is 100. The multiplication uses the unrounded value: 1.26 on 8 cores gives 10.1, where
        // rounding first would give 10.4.
        const auto cpuPair = [&](const char *key, const char *oneCoreKey, const std::optional<double> &value) {
            if (!value)
                return;
            entry[key] = perfRound1(*value);
            entry[oneCoreKey] = perfRound1(*value * double(cores));
        };
        cpuPair("cpu_pct", "cpu_one_core_pct", p.cpuPct);
        cpuPair("cpu_live_pct", "cpu_live_one_core_pct", p.cpuLivePct);
        cpuPair("cpu_idle_pct", "cpu_idle_one_core_pct", p.cpuIdlePct);
        cpuPair("cpu_startup_pct", "cpu_startup_one_core_pct", p.cpuStartupPct);
        entry["threads"] = p.threads ? Json(*p.threads) : Json(nullptr);
        entry["restarts"] = p.restarts;
        procs.push_back(std::move(entry));
    }
    out["procs"] = std::move(procs);
    return out;
}

} // namespace quorvalis
