/*
 * Keeps duration figures per operation name. OperationStats::add() updates the running totals,
 * overwrites the oldest slot of a ring and drops the sorted copy, which the percentile readers
 * rebuild on demand. OperationTable::record() picks the entry by name, shares one entry among
 * names past the limit, and turns a slow duration into an event.
 */
#include "core/services/performance/operation_stats.h"

#include "core/services/performance/perf_math.h"

#include <algorithm>

namespace quorvalis {

void OperationStats::add(double ms, bool failed)
{
    ++count;
    if (failed)
        ++failures;
    totalMs += ms;
    lastMs = ms;
    maxMs = std::max(maxMs, ms);
    recent[size_t(writes % kCapacity)] = ms;
    ++writes;
    m_sortedCache.reset();
}

const QList<double> &OperationStats::sortedRecent() const
{
    if (!m_sortedCache) {
        // Before the ring is full, its tail holds initial zeros that would pull the percentiles
        // down.
        const auto held = size_t(std::min<qint64>(count, kCapacity));
        QList<double> sorted(recent.begin(), recent.begin() + held);
        std::sort(sorted.begin(), sorted.end());
        m_sortedCache = std::move(sorted);
    }
    return *m_sortedCache;
}

double OperationStats::p50() const
{
    return percentile(sortedRecent(), 50);
}

double OperationStats::p95() const
{
    return percentile(sortedRecent(), 95);
}

void OperationTable::record(
    const QString &name, double ms, bool failed, qint64 nowMs, const QString &route, PerfEventLog &events)
{
    QString key = name;
    auto it = m_stats.find(key);
    if (it == m_stats.end()) {
        // The check precedes the insertion of "(other)", so that entry can be the 129th.
        if (m_stats.size() >= size_t(kMaxNames))
            key = otherName();
        it = m_stats.try_emplace(key, key).first;
    }
    it->second.add(ms, failed);
    if (ms >= kSlowMs)
        events.add(PerfEventKind::operation, perfOperationText(key, failed), route, nowMs, ms);
}

const OperationStats *OperationTable::find(const QString &name) const
{
    const auto it = m_stats.find(name);
    return it == m_stats.end() ? nullptr : &it->second;
}

} // namespace quorvalis
