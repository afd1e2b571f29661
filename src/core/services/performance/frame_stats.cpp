/*
 * Turns batches of frame timings into classed samples, per-route totals and alert inputs.
 * FrameLedger::handleFrameTimings takes each timing, finds the phase, route and hibernation state
 * in force when that frame began, and feeds one sample to the ring, the route's totals and the
 * ledger's counters. Frames outside the focused phase also enter a time window whose size goes to
 * the alert policy, along with a callback into FrameDrivers that explains them. The boundary lists
 * are pruned only after the whole batch, since each frame in it may still need them.
 */
#include "core/services/performance/frame_stats.h"

#include <algorithm>
#include <exception>

namespace quorvalis {

namespace {

// The freeze and severe limits are inclusive, the jank limit is not: 33.4 ms of work is severe,
// while exactly 16.7 ms is still smooth.
constexpr double kFreezeWorkMs = 100;
constexpr double kFreezeSpanMs = 500;
constexpr double kSevereWorkMs = 33.4;
constexpr double kJankWorkMs = 16.7;

double elapsedMs(qint64 fromUs, qint64 toUs)
{
    // A phase the window did not report reads as zero, never as negative.
    return toUs > fromUs ? double(toUs - fromUs) / 1000.0 : 0.0;
}

// The queue must be in ascending order, because the scan stops at the first time not before the
// cutoff. A time equal to the cutoff stays.
void dropOlderThan(std::deque<qint64> &queue, qint64 cutoff)
{
    while (!queue.empty() && queue.front() < cutoff)
        queue.pop_front();
}

} // namespace

FrameClass classifyFrame(double workMs, double spanMs)
{
    // Span counts only here: 10 ms of work in a 500 ms span is a freeze, but in a 499 ms span it
    // is smooth.
    if (workMs >= kFreezeWorkMs || spanMs >= kFreezeSpanMs)
        return FrameClass::freeze;
    if (workMs >= kSevereWorkMs)
        return FrameClass::severe;
    if (workMs > kJankWorkMs)
        return FrameClass::jank;
    return FrameClass::smooth;
}

void RouteStats::addFrame(const FrameSample &sample)
{
    ++frames;
    buildSumMs += sample.buildMs;
    rasterSumMs += sample.rasterMs;
    // The two maxima differ: a frame with 20 ms build, 40 ms raster and a 70 ms span gives 70 here
    // and 40 for the worst work.
    worstFrameMs = std::max(worstFrameMs, sample.spanMs);
    worstWorkMs = std::max(worstWorkMs, sample.workMs());
    switch (sample.frameClass()) {
    case FrameClass::jank:
        ++jank;
        break;
    case FrameClass::severe:
        ++severe;
        break;
    case FrameClass::freeze:
        ++freeze;
        break;
    case FrameClass::smooth:
        break;
    }
}

void RouteStats::addStall(double ms)
{
    ++stalls;
    worstStallMs = std::max(worstStallMs, ms);
}

bool RouteStats::compareBySeverity(const RouteStats &a, const RouteStats &b)
{
    const qint64 sa = a.severityScore();
    const qint64 sb = b.severityScore();
    // Three janks and one severe frame score 5 and rank before a single freeze, which scores 4.
    if (sa != sb)
        return sa > sb;
    return a.worstWorkMs > b.worstWorkMs;
}

// The reference survives later insertions, as std::map does not move its nodes; handleFrameTimings
// relies on this while it holds one across frames. Clearing the map ends it.
RouteStats &RouteStatsMap::statsFor(const QString &key)
{
    auto it = m_routes.find(key);
    if (it != m_routes.end())
        return it->second;
    // Only unknown keys are redirected once the map is full. The gathering entry may itself be
    // added then, so the map can hold 65 entries.
    const QString held = m_routes.size() >= size_t(kMaxRoutes) ? otherRoute() : key;
    it = m_routes.find(held);
    if (it == m_routes.end()) {
        RouteStats fresh;
        fresh.route = held;
        it = m_routes.emplace(held, std::move(fresh)).first;
    }
    return it->second;
}

QList<RouteStats> RouteStatsMap::bySeverity() const
{
    QList<RouteStats> out;
    out.reserve(qsizetype(m_routes.size()));
    for (const auto &[key, stats] : m_routes)
        out.append(stats);
    // The copies arrive in key order, and the stable sort keeps that order among full ties.
    std::stable_sort(out.begin(), out.end(), &RouteStats::compareBySeverity);
    return out;
}

void FrameDrivers::onFrameRendered(qint64 nowMs, bool started, PerfPhase phase, bool animationsPending)
{
    if (!started || phase == PerfPhase::focused)
        return;
    std::deque<qint64> &queue = animationsPending ? m_ticker : m_rebuild;
    if (int(queue.size()) >= kMaxFrameTimes)
        queue.pop_front();
    queue.push_back(nowMs);
}

void FrameDrivers::noteFrameSource(qint64 nowMs, PerfPhase phase, const QString &name)
{
    if (phase == PerfPhase::focused)
        return;
    try {
        // Past the limit the oldest note goes, so frequent timers can leave less than the full
        // window covered.
        if (int(m_sources.size()) >= kMaxSources)
            m_sources.pop_front();
        m_sources.emplace_back(nowMs, name);
    } catch (...) {
        // A lost note only thins the attribution.
    }
}

Json FrameDrivers::attribution(qint64 nowMs)
{
    const qint64 cutoff = nowMs - kWindowMs;
    dropOlderThan(m_ticker, cutoff);
    dropOlderThan(m_rebuild, cutoff);
    while (!m_sources.empty() && m_sources.front().first < cutoff)
        m_sources.pop_front();

    const auto ticker = qint64(m_ticker.size());
    const auto rebuild = qint64(m_rebuild.size());

    // Names in order of first appearance, then by count; the stable sort
    // keeps that order among equal counts.
    std::vector<std::pair<QString, int>> counts;
    for (const auto &[t, name] : m_sources) {
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto &entry) { return entry.first == name; });
        if (it == counts.end())
            counts.emplace_back(name, 1);
        else
            ++it->second;
    }
    std::stable_sort(counts.begin(), counts.end(), [](const auto &a, const auto &b) { return a.second > b.second; });

    Json out = Json::object();
    out["ticker_frames"] = ticker;
    out["rebuild_frames"] = rebuild;
    // A tie names the ticker: 3 and 3 frames give "ticker".
    if (ticker + rebuild > 0)
        out["driver"] = rebuild > ticker ? "rebuild" : "ticker";
    if (!counts.empty()) {
        QStringList parts;
        for (const auto &[name, count] : counts)
            parts.append(name + QStringLiteral(" x") + QString::number(count));
        // Notes A, B, B become "B x2, A x1".
        out["sources"] = toStdString(parts.join(QStringLiteral(", ")));
    }
    return out;
}

void FrameDrivers::clear()
{
    m_ticker.clear();
    m_rebuild.clear();
    m_sources.clear();
}

bool FrameLedger::handleFrameTimings(const QList<FrameTiming> &timings, const BatchContext &context,
    PerfAlertPolicy &policy, PerfEventLog &events, const Raise &raise)
{
    const qint64 now = context.nowMs;
    try {
        // This creates the current route's entry even for an empty batch. Inside the loop the
        // lookup is repeated only when the route changes.
        RouteStats *stats = &routeStats.statsFor(context.route);
        QString previousRoute = context.route;
        for (const FrameTiming &timing : timings) {
            const qint64 v = timing.vsyncStartUs;
            lastVsyncUs = std::max(lastVsyncUs, v);
            const PerfPhase phase = phaseBoundaries.valueAt(v, context.phase);
            // With changes A to B at 1000 and B to C at 2000, a frame starting at 1500 gets B, one
            // at 900 gets A, and one at 2500 gets the context's route.
            const QString route = routeBoundaries.valueAt(v, context.route);
            const bool hibernating = hibernationBoundaries.valueAt(v, context.hibernating);
            if (route != previousRoute) {
                stats = &routeStats.statsFor(route);
                previousRoute = route;
            }

            FrameSample sample;
            sample.tMs = now;
            sample.vsyncUs = v;
            sample.buildMs = elapsedMs(timing.buildStartUs, timing.buildEndUs);
            sample.rasterMs = elapsedMs(timing.rasterStartUs, timing.rasterEndUs);
            sample.spanMs = elapsedMs(v, timing.rasterEndUs);
            frames.add(sample);
            stats->addFrame(sample);

            ++totalFrames;
            ++phaseFrames[size_t(phase)];
            if (hibernating)
                ++hibernatingFrames;

            switch (sample.frameClass()) {
            case FrameClass::freeze:
                ++freezeFrames;
                events.add(
                    PerfEventKind::freeze, perfFreezeText(sample.workMs(), sample.spanMs), route, now, sample.spanMs);
                break;
            case FrameClass::severe:
                ++severeFrames;
                break;
            case FrameClass::jank:
                ++jankFrames;
                break;
            case FrameClass::smooth:
                break;
            }

            // This limit looks at span alone, so a frame classed as a freeze by its work need not
            // reach the policy.
            if (sample.spanMs >= PerfAlertPolicy::kFreezeFrameMs && raise)
                raise(policy.onFreezeFrame(phase, route, sample.spanMs));

            if (phase == PerfPhase::focused)
                continue;
            ++unfocusedFrames;
            if (phase == PerfPhase::hidden)
                ++hiddenFrames;
            // Trimming comes before the count is offered. Frames of one batch share one time, so
            // each raises the count by one until the cap.
            dropOlderThan(unfocusedFrameTimes, now - FrameDrivers::kWindowMs);
            if (int(unfocusedFrameTimes.size()) >= kMaxUnfocusedFrameTimes)
                unfocusedFrameTimes.pop_front();
            unfocusedFrameTimes.push_back(now);
            if (raise) {
                // Attribution is computed only if the policy calls back, and doing so trims the
                // driver queues.
                raise(policy.onUnfocusedFrames(
                    int(unfocusedFrameTimes.size()), [this, now] { return drivers.attribution(now); }, phase, route));
            }
        }
    } catch (const std::exception &error) {
        perfReportFailure("frame timings", error.what());
        return false;
    } catch (...) {
        perfReportFailure("frame timings", "unknown error");
        return false;
    }
    // A change stamped exactly at the latest start can go too, since it only affects frames
    // starting at or before it.
    phaseBoundaries.pruneThrough(lastVsyncUs);
    routeBoundaries.pruneThrough(lastVsyncUs);
    hibernationBoundaries.pruneThrough(lastVsyncUs);
    return true;
}

qint64 FrameLedger::engineNowUs(std::optional<qint64> windowFrameStartUs) const
{
    // With 5000 here and 5200 from the window, a change is stamped 5200, so the frame already
    // begun at 5200 keeps the old value.
    return windowFrameStartUs ? std::max(lastVsyncUs, *windowFrameStartUs) : lastVsyncUs;
}

void FrameLedger::reset()
{
    phaseBoundaries.clear();
    routeBoundaries.clear();
    hibernationBoundaries.clear();
    frames.clear();
    routeStats.clear();
    drivers.clear();
    unfocusedFrameTimes.clear();
    // lastVsyncUs is left out: at zero, a change stamped without a window time would seem to
    // precede frames already begun.
    totalFrames = jankFrames = severeFrames = freezeFrames = 0;
    unfocusedFrames = hiddenFrames = hibernatingFrames = 0;
    phaseFrames.fill(0);
}

} // namespace quorvalis
