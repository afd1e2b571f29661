#pragma once

// Durations of the named operations other services report (HTTP requests,
// wakes, the coach's ready wait): per name the latest 64 for percentiles and
// running totals over every recording.

#include "core/services/performance/perf_events.h"

#include <QList>
#include <QString>

#include <array>
#include <map>
#include <optional>

namespace quorvalis {

class OperationStats
{
public:
    static constexpr int kCapacity = 64;

    explicit OperationStats(QString name = {}) : name(std::move(name)) { }

    void add(double ms, bool failed = false);
    // Percentiles of the latest (at most 64) durations.
    double p50() const;
    double p95() const;
    // Over every recording, not only the latest 64.
    double avgMs() const { return count > 0 ? totalMs / double(count) : 0.0; }
    // The latest durations, ascending; sorted once per recording.
    const QList<double> &sortedRecent() const;

    QString name;
    std::array<double, kCapacity> recent {};
    int capacity = kCapacity;
    qint64 writes = 0;
    qint64 count = 0;
    qint64 failures = 0;
    double totalMs = 0;
    double maxMs = 0;
    double lastMs = 0;

private:
    mutable std::optional<QList<double>> m_sortedCache;
};

// The operation map: at most 128 names; every later name is "(other)".
class OperationTable
{
public:
    static constexpr int kMaxNames = 128;
    static constexpr double kSlowMs = 500;

    static QString otherName() { return QStringLiteral("(other)"); }

    // Records one duration; an operation of 500 ms or more is also an event,
    // named as recorded (so a capped name reads "(other)").
    void record(const QString &name, double ms, bool failed, qint64 nowMs, const QString &route, PerfEventLog &events);

    const std::map<QString, OperationStats> &stats() const { return m_stats; }
    const OperationStats *find(const QString &name) const;
    void clear() { m_stats.clear(); }

private:
    std::map<QString, OperationStats> m_stats;
};

} // namespace quorvalis
