#pragma once

// The frame side of the performance monitor: each rendered frame classed,
// attributed to the phase, route and hibernation state in force when it
// began (frames arrive in batches, after the fact), counted per route, and
// the drivers of frames rendered behind the game.

#include "core/services/performance/perf_alerts.h"
#include "core/services/performance/perf_events.h"
#include "core/services/performance/perf_phase.h"
#include "core/services/performance/ring_buffer.h"
#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace quorvalis {

enum class FrameClass {
    smooth,
    jank,
    severe,
    freeze,
};

// Work is the larger of build and raster time; span runs from the frame's
// start to the end of its raster.
FrameClass classifyFrame(double workMs, double spanMs);

// One frame as the window reports it, in boot-clock microseconds.
struct FrameTiming
{
    qint64 vsyncStartUs = 0;
    qint64 buildStartUs = 0;
    qint64 buildEndUs = 0;
    qint64 rasterStartUs = 0;
    qint64 rasterEndUs = 0;
};

struct FrameSample
{
    qint64 tMs = 0;
    qint64 vsyncUs = 0;
    double buildMs = 0;
    double rasterMs = 0;
    double spanMs = 0;

    double workMs() const { return std::max(buildMs, rasterMs); }
    FrameClass frameClass() const { return classifyFrame(workMs(), spanMs); }
};

// Recent changes of one value (phase, route or hibernation), oldest first:
// each holds the value in force until the change and the engine time of it.
template<typename T>
class BoundaryList
{
public:
    static constexpr int kCapacity = 8;

    struct Entry
    {
        T before;
        qint64 us = 0;
    };

    void push(T before, qint64 us)
    {
        if (int(m_entries.size()) >= kCapacity)
            m_entries.pop_front();
        m_entries.push_back(Entry { std::move(before), us });
    }

    // The value in force at engine time v: a frame that begins exactly at a
    // change still belongs to the value before it.
    T valueAt(qint64 v, const T &current) const
    {
        const T *taken = nullptr;
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
            if (it->us < v)
                break;
            taken = &it->before;
        }
        return taken ? *taken : current;
    }

    // Drops the changes no frame still to come can precede.
    void pruneThrough(qint64 lastVsyncUs)
    {
        while (!m_entries.empty() && m_entries.front().us <= lastVsyncUs)
            m_entries.pop_front();
    }

    int size() const { return int(m_entries.size()); }
    const std::deque<Entry> &entries() const { return m_entries; }
    void clear() { m_entries.clear(); }

private:
    std::deque<Entry> m_entries;
};

struct RouteStats
{
    QString route;
    int frames = 0;
    int jank = 0;
    int severe = 0;
    int freeze = 0;
    double worstWorkMs = 0;
    double worstFrameMs = 0;
    double buildSumMs = 0;
    double rasterSumMs = 0;
    int stalls = 0;
    double worstStallMs = 0;
    qint64 timeOnRouteMs = 0;

    void addFrame(const FrameSample &sample);
    void addStall(double ms);
    qint64 severityScore() const { return qint64(jank) + 2LL * severe + 4LL * freeze + 4LL * stalls; }
    // True when `a` ranks before `b`: the higher score, then the worse work.
    static bool compareBySeverity(const RouteStats &a, const RouteStats &b);
};

// At most 64 routes; every later route is gathered under "(other)".
class RouteStatsMap
{
public:
    static constexpr int kMaxRoutes = 64;

    static QString otherRoute() { return QStringLiteral("(other)"); }

    RouteStats &statsFor(const QString &key);
    const std::map<QString, RouteStats> &routes() const { return m_routes; }
    // Most severe first.
    QList<RouteStats> bySeverity() const;
    void clear() { m_routes.clear(); }

private:
    std::map<QString, RouteStats> m_routes;
};

// What drove the frames rendered while the window was not focused, and the
// periodic work that ran meanwhile.
class FrameDrivers
{
public:
    static constexpr int kMaxFrameTimes = 600;
    static constexpr int kMaxSources = 64;
    static constexpr qint64 kWindowMs = 60000;

    // After every rendered frame: ticker-driven when an animation already
    // waits for the next frame, else rebuild-driven. Ignored while stopped
    // or focused.
    void onFrameRendered(qint64 nowMs, bool started, PerfPhase phase, bool animationsPending);
    // A focus-gated periodic timer about to run its work; ignored while
    // focused.
    void noteFrameSource(qint64 nowMs, PerfPhase phase, const QString &name);
    // "ticker_frames", "rebuild_frames", then "driver" and "sources" when
    // there is something to name. Trims the queues to the last minute.
    Json attribution(qint64 nowMs);

    const std::deque<qint64> &tickerFrameTimes() const { return m_ticker; }
    const std::deque<qint64> &rebuildFrameTimes() const { return m_rebuild; }
    const std::deque<std::pair<qint64, QString>> &frameSources() const { return m_sources; }
    void clear();

private:
    std::deque<qint64> m_ticker;
    std::deque<qint64> m_rebuild;
    std::deque<std::pair<qint64, QString>> m_sources;
};

// The frame records of the monitor and the batch step that fills them.
class FrameLedger
{
public:
    static constexpr int kFrameCapacity = 600;
    static constexpr int kMaxUnfocusedFrameTimes = 600;

    // What is in force when a batch arrives.
    struct BatchContext
    {
        qint64 nowMs = 0;
        PerfPhase phase = PerfPhase::focused;
        QString route = QStringLiteral("/");
        bool hibernating = false;
    };
    using Raise = std::function<void(const std::optional<PerfAlert> &)>;

    // One batch of frames, all stamped `context.nowMs`. Offers the freeze
    // frame and animation-leak alerts to `policy` and raises what they give.
    // An error ends the batch ("frame timings failed"): the frames handled
    // stay counted and the boundaries stay unpruned. False then.
    bool handleFrameTimings(const QList<FrameTiming> &timings, const BatchContext &context, PerfAlertPolicy &policy,
        PerfEventLog &events, const Raise &raise);

    // The engine time a change is stamped with: the latest frame start seen
    // here or by the window, whichever is later.
    qint64 engineNowUs(std::optional<qint64> windowFrameStartUs = std::nullopt) const;

    BoundaryList<PerfPhase> phaseBoundaries;
    BoundaryList<QString> routeBoundaries;
    BoundaryList<bool> hibernationBoundaries;
    qint64 lastVsyncUs = 0;

    RingBuffer<FrameSample> frames { kFrameCapacity };
    RouteStatsMap routeStats;
    FrameDrivers drivers;
    std::deque<qint64> unfocusedFrameTimes;

    qint64 totalFrames = 0;
    qint64 jankFrames = 0;
    qint64 severeFrames = 0;
    qint64 freezeFrames = 0;
    qint64 unfocusedFrames = 0;
    qint64 hiddenFrames = 0;
    qint64 hibernatingFrames = 0;
    std::array<qint64, kPerfPhaseCount> phaseFrames {};

    // Empties the records; the latest frame start seen stays.
    void reset();
};

} // namespace quorvalis
