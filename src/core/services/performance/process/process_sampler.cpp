/*
 * Turns one probe of the descendant processes into per-pid history and per-name figures. A pass
 * takes the wall time gathered by addWall, derives CPU percent per row through the tracker, stores
 * each sample in its pid's ring, then folds rows of one name together, updates that name's
 * statistics and hands an offer to the sink. Wall time must be added before the pass it belongs
 * to, because a successful probe consumes it. Rings, tracker and statistics persist between passes
 * until reset, while a sleep gap drops only the CPU baseline and the wall time.
 */
#include "core/services/performance/process/process_sampler.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcPerfProcesses, "quorvalis.perf.processes")

namespace {

constexpr double kAbsentRss = 0.0;

template<class T>
std::optional<T> sumPresent(const std::vector<ProcessSample> &group, std::optional<T> ProcessSample::*field)
{
    // Stays empty when no sample has the field, so unknown is not reported as zero; 1.5, absent
    // and 2.0 give 3.5.
    std::optional<T> sum;
    for (const ProcessSample &sample : group) {
        if (const auto &value = sample.*field) {
            sum = sum.value_or(T {}) + *value;
        }
    }
    return sum;
}

int clampedInt(std::uint32_t value)
{
    // The limit is applied before the cast: 4294967295 becomes 2147483647 instead of a negative
    // number.
    return int(std::min<std::uint32_t>(value, std::uint32_t(std::numeric_limits<int>::max())));
}

} // namespace

ProcessSampler::ProcessSampler(Probe probe, OfferSink offers) : m_probe(std::move(probe)), m_offers(std::move(offers))
{ }

ProcessSampler::Probe ProcessSampler::systemProbe()
{
    // Shared because std::function needs a copyable callable; copies of the returned probe use the
    // same ProcessProbe.
    auto probe = std::make_shared<native::ProcessProbe>();
    return [probe] { return probe->snapshotDescendantProcesses(); };
}

void ProcessSampler::addWall(qint64 ms)
{
    if (ms > 0) {
        m_wallSinceSampleMs += ms;
    }
}

void ProcessSampler::sample(qint64 nowMs, const Context &context) noexcept
{
    try {
        pass(nowMs, context);
    } catch (...) {
        qCWarning(lcPerfProcesses) << "process sampling failed";
    }
}

void ProcessSampler::pass(qint64 nowMs, const Context &context)
{
    const auto list = m_probe ? m_probe() : std::nullopt;
    if (!list) {
        return;
    }
    const qint64 wall = m_wallSinceSampleMs;
    // Cleared only after the probe has delivered, so a failed pass leaves its time to the next
    // one.
    m_wallSinceSampleMs = 0;

    // Complete before the first ringFor call, which may evict only pids that are missing from this
    // set.
    std::set<int> alive;
    for (const auto &row : *list) {
        alive.insert(clampedInt(row.pid));
    }

    // Groups by name in order of first appearance.
    std::vector<QString> order;
    std::map<QString, std::vector<ProcessSample>> groups;
    for (const auto &row : *list) {
        const int pid = clampedInt(row.pid);
        const QString name = QString::fromStdString(row.name);
        ProcessSample sample;
        sample.tMs = nowMs;
        sample.pid = pid;
        sample.name = name;
        sample.cpuPct = m_cpuTracker.sample(context.cores, row.cpuTime, name, pid, wall);
        sample.rssMb = row.rssMb;
        sample.threads = clampedInt(row.threads);
        if (row.handles) {
            sample.handles = clampedInt(*row.handles);
        }
        sample.phase = context.phase;
        sample.coachLive = context.coachLive;
        sample.coachReady = context.coachReady;
        // A process without a ring still counts in the statistics below; only its history is not
        // kept.
        if (RingBuffer<ProcessSample> *ring = ringFor(pid, alive)) {
            ring->add(sample);
        }
        auto &group = groups[name];
        if (group.empty()) {
            order.push_back(name);
        }
        group.push_back(std::move(sample));
    }
    m_cpuTracker.prune(alive);

    for (const QString &name : order) {
        const auto &group = groups.at(name);
        const ProcessSample aggregated = aggregate(group);
        std::set<int> pids;
        for (const auto &sample : group) {
            pids.insert(sample.pid);
        }
        // Known names keep their own entry once the table is full. With 16 entries, a new name
        // goes to "(other)", which becomes the seventeenth.
        const bool known = std::any_of(m_stats.begin(), m_stats.end(), [&](const auto &s) { return s.name == name; });
        const QString key = known || int(m_stats.size()) < kMaxNames ? name : kOtherName;
        ChildProcessStats &stats = statsFor(key);
        stats.add(aggregated, pids);
        if (m_offers) {
            Offer offer;
            offer.key = key;
            offer.cores = context.cores;
            offer.idleCpuAvg = stats.idleCpuAverage();
            offer.idleCount = stats.idleCount;
            offer.isCoach = ProcessSnapshot::isCoachName(name);
            offer.phase = context.phase;
            offer.route = context.route;
            // This name's memory in this pass, whereas the idle figures above are those of the key
            // and, for "(other)", cover every name folded into it.
            offer.rssMb = aggregated.rssMb;
            m_offers(offer);
        }
    }
}

ProcessSample ProcessSampler::aggregate(const std::vector<ProcessSample> &group)
{
    if (group.size() == 1) {
        return group.front();
    }
    const ProcessSample *representative = &group.front();
    for (const ProcessSample &sample : group) {
        // Absent memory counts as zero, and the strict comparison keeps the earlier process on a
        // tie.
        if (sample.rssMb.value_or(kAbsentRss) > representative->rssMb.value_or(kAbsentRss)) {
            representative = &sample;
        }
    }
    ProcessSample result = *representative;
    result.cpuPct = sumPresent(group, &ProcessSample::cpuPct);
    result.rssMb = sumPresent(group, &ProcessSample::rssMb);
    result.threads = sumPresent(group, &ProcessSample::threads);
    result.handles = sumPresent(group, &ProcessSample::handles);
    return result;
}

RingBuffer<ProcessSample> *ProcessSampler::ringFor(int pid, const std::set<int> &alive)
{
    // Found by pid alone, so a reused pid continues the ring of its predecessor.
    if (const auto found = m_rings.find(pid); found != m_rings.end()) {
        return &found->second;
    }
    if (int(m_rings.size()) >= kMaxRings) {
        // The ring of a gone pid whose newest sample is oldest makes room;
        // while all ringed pids live, a newcomer gets none.
        auto victim = m_rings.end();
        qint64 victimNewest = 0;
        for (auto it = m_rings.begin(); it != m_rings.end(); ++it) {
            if (alive.contains(it->first)) {
                continue;
            }
            // An empty ring ranks as -1, older than any sample with a non-negative time.
            const qint64 newest = it->second.isEmpty() ? -1 : it->second.last().tMs;
            if (victim == m_rings.end() || newest < victimNewest) {
                victim = it;
                victimNewest = newest;
            }
        }
        if (victim == m_rings.end()) {
            return nullptr;
        }
        m_rings.erase(victim);
    }
    return &m_rings.emplace(pid, RingBuffer<ProcessSample>(kRingCapacity)).first->second;
}

ChildProcessStats &ProcessSampler::statsFor(const QString &name)
{
    for (ChildProcessStats &stats : m_stats) {
        if (stats.name == name) {
            return stats;
        }
    }
    // Growing the vector can invalidate references returned earlier, so use each one before the
    // next call.
    m_stats.push_back(ChildProcessStats { .name = name });
    return m_stats.back();
}

void ProcessSampler::onSleepGap()
{
    m_wallSinceSampleMs = 0;
    m_cpuTracker.clear();
}

void ProcessSampler::reset()
{
    m_rings.clear();
    m_cpuTracker.clear();
    m_stats.clear();
    m_wallSinceSampleMs = 0;
}

QList<ProcessSnapshot> ProcessSampler::processSnapshots() const
{
    QList<ProcessSnapshot> out;
    out.reserve(qsizetype(m_stats.size()));
    for (const ChildProcessStats &stats : m_stats) {
        out.append(stats.toSnapshot());
    }
    return out;
}

QList<ProcessSample> ProcessSampler::mergedProcessSamples(const std::function<bool(const QString &)> &filter) const
{
    QList<ProcessSample> out;
    for (const auto &[pid, ring] : m_rings) {
        // Judged by the newest name only: a passing ring contributes all its samples, including
        // those under an earlier name.
        if (ring.isEmpty() || (filter && !filter(ring.last().name))) {
            continue;
        }
        for (const ProcessSample &sample : ring) {
            out.append(sample);
        }
    }
    // Rings were appended one pid after another, so their times interleave only after this sort.
    std::sort(out.begin(), out.end(),
        [](const ProcessSample &a, const ProcessSample &b) { return a.tMs != b.tMs ? a.tMs < b.tMs : a.pid < b.pid; });
    return out;
}

const RingBuffer<ProcessSample> *ProcessSampler::ring(int pid) const
{
    const auto found = m_rings.find(pid);
    // The pointer holds until the ring is evicted by a later pass or dropped by reset.
    return found == m_rings.end() ? nullptr : &found->second;
}

} // namespace quorvalis
