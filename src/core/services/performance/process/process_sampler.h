#pragma once

// The monitor's pass over its descendant processes, about every 5 s: CPU
// percent per pid, a ring of samples for up to eight pids, running figures
// for up to sixteen process names plus "(other)", and the figures of each
// name offered to the alert policy. Runs on the UI thread inside the tick;
// no pass ever throws.

#include "core/services/performance/process/child_process_stats.h"
#include "core/services/performance/process/process_cpu_tracker.h"
#include "core/services/performance/process/process_sample.h"
#include "core/services/performance/ring_buffer.h"
#include "native/process_probe.h"

#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quorvalis {

Q_DECLARE_LOGGING_CATEGORY(lcPerfProcesses)

class ProcessSampler
{
public:
    static constexpr int kRingCapacity = 720;
    static constexpr int kMaxRings = 8;
    static constexpr int kMaxNames = 16;
    static inline const QString kOtherName = QStringLiteral("(other)");

    using Probe = std::function<std::optional<std::vector<native::ProcessInfoSample>>()>;

    // What the monitor knows at the moment of the pass.
    struct Context
    {
        int cores = 1;
        PerfPhase phase = PerfPhase::focused;
        QString route;
        bool coachLive = false;
        bool coachReady = false;
    };

    // The figures of one name after a pass, for the alert policy.
    struct Offer
    {
        // The statistics key: the name, or "(other)".
        QString key;
        int cores = 1;
        std::optional<double> idleCpuAvg;
        int idleCount = 0;
        // Whether the process name itself (not the key) is the coach's.
        bool isCoach = false;
        PerfPhase phase = PerfPhase::focused;
        QString route;
        std::optional<double> rssMb;
    };
    using OfferSink = std::function<void(const Offer &)>;

    explicit ProcessSampler(Probe probe, OfferSink offers = {});

    // The descendants of this process as the system reports them.
    static Probe systemProbe();

    // Wall time since the last pass; a pass measures CPU over all of it.
    void addWall(qint64 ms);
    qint64 wallSinceProcessSampleMs() const { return m_wallSinceSampleMs; }

    // One pass at nowMs. A probe that yields none leaves everything as it was,
    // the wall time still growing.
    void sample(qint64 nowMs, const Context &context) noexcept;

    // After a sleep gap the CPU burnt across it belongs to no interval.
    void onSleepGap();
    void reset();

    // One per name (or "(other)"), in order of first sight.
    QList<ProcessSnapshot> processSnapshots() const;
    // All ringed samples, by time then pid; with a filter, only the rings whose
    // newest sample's name passes it.
    QList<ProcessSample> mergedProcessSamples(const std::function<bool(const QString &)> &filter = {}) const;

    int ringCount() const { return int(m_rings.size()); }
    const RingBuffer<ProcessSample> *ring(int pid) const;
    const ProcessCpuTracker &cpuTracker() const { return m_cpuTracker; }

    // Several processes of one name as one: the figures summed, the pid and
    // moment of the one with most memory.
    static ProcessSample aggregate(const std::vector<ProcessSample> &group);

private:
    RingBuffer<ProcessSample> *ringFor(int pid, const std::set<int> &alive);
    ChildProcessStats &statsFor(const QString &name);
    void pass(qint64 nowMs, const Context &context);

    Probe m_probe;
    OfferSink m_offers;
    qint64 m_wallSinceSampleMs = 0;
    ProcessCpuTracker m_cpuTracker;
    std::map<int, RingBuffer<ProcessSample>> m_rings;
    std::vector<ChildProcessStats> m_stats;
};

} // namespace quorvalis
