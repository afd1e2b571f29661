/*
 * Measures the running process from a repeating timer, reported frame timings and calls by other
 * services, and keeps one session record. debugFireTick() takes the readings and handleTick()
 * interprets them: sleep gaps, stalls, CPU per phase and, at longer intervals, resource samples
 * and flushed summaries. setPhase() and setRoute() book time to the old phase or route before
 * switching, so the order of their steps matters. snapshot() turns the shared state into the
 * figures that summaries and exports use. Much of the work runs inside guarded(), so a failure in
 * measuring does not reach the caller.
 */
#include "core/services/performance/perf_monitor.h"

#include "core/navigation/router.h"
#include "core/network/normalize_route.h"
#include "core/services/coach/link/coach_runtime_files.h"
#include "core/services/performance/perf_json.h"
#include "core/services/performance/perf_math.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "native/process_probe.h"
#include "native/system_queries.h"

#include <QDir>
#include <QFuture>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcorofuture.h>

#include <algorithm>
#include <exception>

namespace quorvalis {

namespace {

constexpr double kBytesPerMb = 1048576.0;
constexpr qint64 kRecentWindowMs = 2000;
// The same two seconds in microseconds, the unit of the frames' vsync times.
constexpr qint64 kRecentWindowUs = 2'000'000;
constexpr qint64 kLastMinuteMs = 60000;
// How far past its period a tick must come to count as a stall. Outside the focused phase a tick
// may be up to a second late.
constexpr double kFocusedStallMs = 250;
constexpr double kBackgroundStallMs = 1000;

// Runs the body and reports what it throws instead of passing it on. Nothing is rolled back: steps
// done before the exception keep their effect and the rest are skipped, so the order inside a
// guarded body counts.
template<typename F>
void guarded(const char *operation, F &&body) noexcept
{
    try {
        body();
    } catch (const std::exception &error) {
        perfReportFailure(operation, error.what());
    } catch (...) {
        perfReportFailure(operation, "unknown error");
    }
}

// Inactive still counts as visible, only without focus; the three states beyond it share one
// phase.
PerfPhase phaseFor(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::resumed:
        return PerfPhase::focused;
    case AppLifecycleState::inactive:
        return PerfPhase::unfocusedVisible;
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
    case AppLifecycleState::detached:
        return PerfPhase::hidden;
    }
    return PerfPhase::hidden;
}

// Month, day and time are padded to two digits, so the names sort by time: 9:05:07 ends in 090507.
QString reportFileName(const QDateTime &local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    return QStringLiteral("perf_report_%1%2%3_%4%5%6.json")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

// On the export's worker: the plain map in, whether the file was written out.
bool writeReport(const Json &map, const QString &path)
{
    try {
        const QByteArray text = toPrettyJson(map);
        // The data goes to a temporary file that takes the place of the target only in commit().
        // An early return therefore leaves an existing report as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        if (file.write(text) != text.size())
            return false;
        return file.commit();
    } catch (...) {
        // An exception that left the worker would come out of the future in exportJson(), at a
        // point outside its try block.
        return false;
    }
}

} // namespace

PerfMonitor::Platform PerfMonitor::Platform::system()
{
    Platform p;
    p.processCpuTime = [] { return native::ProcessProbe::processCpuTime(); };
    p.residentBytes = []() -> std::optional<qint64> {
        if (const auto bytes = native::currentProcessResidentBytes())
            return qint64(*bytes);
        return std::nullopt;
    };
    p.processProbe = ProcessSampler::systemProbe();
    p.cores = std::max(1, native::ProcessProbe::logicalProcessorCount());
    p.localNow = [] { return QDateTime::currentDateTime(); };
    return p;
}

PerfMonitor::PerfMonitor(Clock &clock, Platform platform, QObject *parent)
    : QObject(parent), m_clock(clock), m_platform(std::move(platform)), m_origin(clock.bootTime())
{
    // A platform built by hand may leave the count at zero, and the CPU percentage needs a
    // positive one.
    m_cores = m_platform.cores > 0 ? m_platform.cores : 1;
    // The fallback takes local time from the injected clock, so snapshots and report names follow
    // the same clock as the timer.
    if (!m_platform.localNow)
        m_platform.localNow = [this] { return m_clock.now().toLocalTime(); };
    // The sampler hands its figures back through this callback. The coach facts are gathered when
    // an offer arrives, so an alert describes the coach at that moment.
    m_processes = std::make_unique<ProcessSampler>(m_platform.processProbe, [this](const ProcessSampler::Offer &offer) {
        const QList<PerfAlert> alerts = m_alertPolicy.onProcess(offer.key, coachAlertContext(), offer.cores,
            offer.idleCpuAvg, offer.idleCount, offer.isCoach, offer.phase, offer.route, offer.rssMb);
        for (const PerfAlert &alert : alerts)
            raise(alert);
    });
}

PerfMonitor::~PerfMonitor()
{
    m_started = false;
    QObject::disconnect(m_routerConnection);
    QObject::disconnect(m_lifecycleConnection);
}

PerfMonitor &PerfMonitor::instance()
{
    // Nothing deletes this object, so it stays usable while static objects are destroyed at exit,
    // and its own destructor does not run.
    static PerfMonitor *monitor = new PerfMonitor(Clock::system(), Platform::system());
    return *monitor;
}

qint64 PerfMonitor::nowMs() const
{
    // Times are milliseconds since construction, not since start(), and neither stop() nor reset()
    // moves the origin.
    return (m_clock.bootTime() - m_origin).count();
}

void PerfMonitor::setSupportFolder(std::function<QString()> folder)
{
    m_platform.supportFolder = std::move(folder);
}

// A reading that throws counts as a missing one, which the callers already have to handle.
std::optional<std::chrono::microseconds> PerfMonitor::readCpuTime() const
{
    try {
        return m_platform.processCpuTime ? m_platform.processCpuTime() : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

// The window's frame start is only a hint: without a provider, or when it has no value, the ledger
// gets an empty optional.
qint64 PerfMonitor::engineNowUs() const
{
    std::optional<qint64> window;
    if (m_windowFrameStart)
        window = m_windowFrameStart();
    return m_ledger.engineNowUs(window);
}

void PerfMonitor::setWindowFrameStart(std::function<std::optional<qint64>()> provider)
{
    m_windowFrameStart = std::move(provider);
}

void PerfMonitor::addEvent(PerfEventKind kind, const QString &message, std::optional<double> valueMs)
{
    m_events.add(kind, message, m_route, nowMs(), valueMs);
}

void PerfMonitor::raise(const std::optional<PerfAlert> &alert)
{
    raisePerfAlert(alert, m_alerts, m_events, nowMs(), alertSink);
}

// --- start and stop --------------------------------------------------------

void PerfMonitor::start()
{
    if (m_started)
        return;
    guarded("start", [&] {
        // Set before the steps below because setPhase() reads CPU time and arms the timer only
        // while started.
        m_started = true;
        // A lifecycle report at start must not read the time before start
        // as a sleep gap.
        m_lastTickMs = nowMs();
        if (m_lifecycle && !m_lifecycleConnection) {
            m_lifecycleConnection = connect(m_lifecycle.data(), &AppLifecycle::stateChanged, this,
                [this](AppLifecycleState state) { didChangeAppLifecycleState(state); });
        }
        // The signal reports only later changes, so the current state is taken over here.
        if (m_lifecycle && m_lifecycle->state())
            setPhase(phaseFor(*m_lifecycle->state()));
        // attachRouter() also works before start(), so the listener may already be in place; after
        // a stop() it has to be attached again.
        if (m_router && !m_routerListenerAttached)
            attachRouteListener();
        m_lastTickMs = nowMs();
        // Two baselines from one reading: the first feeds the CPU totals per phase, the second the
        // percentage of the next resource sample.
        m_lastCpuTime = m_cpuTimeAtSample = readCpuTime();
        m_wallSinceSampleMs = 0;
        // Returns at once when setPhase() above has already armed the timer for this phase.
        armTimer();
        // Without a folder the log stays unset, and the next start() after a stop() tries again.
        if (!m_sessionLog)
            resolveSessionLog();
    });
}

void PerfMonitor::resolveSessionLog()
{
    try {
        const QString folder = m_platform.supportFolder ? m_platform.supportFolder() : QString();
        if (folder.isEmpty()) {
            perfReportFailure("session log", "no application-support folder");
            return;
        }
        if (!m_sessionLog)
            m_sessionLog = std::make_unique<PerfSessionLog>(QDir(folder).filePath(QString::fromLatin1(kSessionLogName)));
    } catch (const std::exception &error) {
        perfReportFailure("session log", error.what());
    }
}

void PerfMonitor::detach()
{
    m_started = false;
    if (m_timer)
        m_timer->stop();
    // The timer has to go, not just stop: armTimer() returns early for an existing timer with an
    // unchanged period, so a later start() would leave it stopped.
    m_timer.reset();
    m_timerPeriodMs = 0;
    QObject::disconnect(m_lifecycleConnection);
    m_lifecycleConnection = {};
    detachRouteListener();
}

QCoro::Task<> PerfMonitor::stop()
{
    if (!m_started)
        co_return;
    guarded("stop", [&] { detach(); });
    // The last summary is taken after the timer is gone, so no tick can start another flush while
    // this one waits. A stopped monitor has returned above and writes nothing.
    QCoro::Task<> last = flush();
    co_await last;
}

// --- router and lifecycle --------------------------------------------------

void PerfMonitor::attachRouter(Router *router)
{
    guarded("attachRouter", [&] {
        // The old router is disconnected before the pointer changes; otherwise its signals would
        // keep arriving next to those of the new one.
        detachRouteListener();
        m_router = router;
        if (m_router)
            attachRouteListener();
    });
}

void PerfMonitor::attachLifecycle(AppLifecycle *lifecycle)
{
    QObject::disconnect(m_lifecycleConnection);
    m_lifecycleConnection = {};
    m_lifecycle = lifecycle;
    // Before start() the object is only remembered, and start() makes the connection.
    if (m_started && m_lifecycle) {
        m_lifecycleConnection = connect(m_lifecycle.data(), &AppLifecycle::stateChanged, this,
            [this](AppLifecycleState state) { didChangeAppLifecycleState(state); });
    }
}

void PerfMonitor::attachRouteListener()
{
    if (!m_router)
        return;
    m_routerConnection = connect(m_router.data(), &Router::locationChanged, this, [this] {
        // The guard sits inside the slot because the guard around the connect call has long
        // returned when the signal fires.
        guarded("route listener", [&] {
            if (m_router && !m_router->path().isEmpty())
                setRoute(m_router->path());
        });
    });
    m_routerListenerAttached = true;
    // The signal tells only of later moves, so the present path is read once. An empty path leaves
    // the route as it was.
    if (!m_router->path().isEmpty())
        setRoute(m_router->path());
}

void PerfMonitor::detachRouteListener()
{
    if (!m_routerListenerAttached)
        return;
    QObject::disconnect(m_routerConnection);
    m_routerConnection = {};
    m_routerListenerAttached = false;
}

void PerfMonitor::setRoute(const QString &path)
{
    guarded("setRoute", [&] {
        // Comparing the normalized form means that a move between two paths with the same key
        // neither splits the statistics nor logs an event.
        const QString key = normalizeRoute(path);
        if (key == m_route)
            return;
        const qint64 now = nowMs();
        // The old route gets its time and its boundary while m_route still names it. After the
        // assignment below, the same span would go to the new route.
        m_ledger.routeStats.statsFor(m_route).timeOnRouteMs += now - m_routeSinceMs;
        m_ledger.routeBoundaries.push(m_route, engineNowUs());
        const QString old = m_route;
        m_route = key;
        m_routeSinceMs = now;
        m_events.add(PerfEventKind::route, perfRouteChangeText(old, key), key, now);
    });
}

void PerfMonitor::didChangeAppLifecycleState(AppLifecycleState state)
{
    // Nothing is lost by ignoring reports before start(), which reads the current state itself.
    if (!m_started)
        return;
    setPhase(phaseFor(state));
}

void PerfMonitor::setPhase(PerfPhase next)
{
    if (next == m_phase)
        return;
    guarded("phase change", [&] {
        qint64 now = nowMs();
        // One reading serves both the sleep gap and the phase total, so no CPU time falls between
        // the two.
        const std::optional<std::chrono::microseconds> cpu = m_started ? readCpuTime() : std::nullopt;
        // After a sleep this change can come before the overdue tick. Absorbing the gap first
        // moves the phase start and the CPU baseline to now, so the two bookings below add nothing
        // for the time asleep.
        if (m_started && now - m_lastTickMs > kSleepGapMs)
            absorbSleepGap(now, cpu);
        m_phaseWallMs[size_t(m_phase)] += now - m_phaseSinceMs;
        // accumulateCpu() books to m_phase, so it must run before the switch.
        if (m_started)
            accumulateCpu(cpu);
        const PerfPhase old = m_phase;
        m_ledger.phaseBoundaries.push(old, engineNowUs());
        m_phase = next;
        m_phaseSinceMs = now;
        m_events.add(PerfEventKind::phase, perfPhaseChangeText(old, next), m_route, now);
        // The tick period depends on the phase, so the timer is checked after the switch.
        if (m_started)
            armTimer();
    });
}

// --- ticks -----------------------------------------------------------------

void PerfMonitor::armTimer()
{
    const int period = m_phase == PerfPhase::focused ? kFocusedPeriodMs : kBackgroundPeriodMs;
    // A change between the two background phases keeps the period, and the running timer goes on
    // undisturbed.
    if (m_timer && m_timerPeriodMs == period)
        return;
    const bool rearm = bool(m_timer);
    if (rearm)
        m_timer->stop();
    m_timerPeriodMs = period;
    const qint64 now = nowMs();
    if (rearm) {
        // A tick that is overdue because of a sleep would be lost by restarting the timer, so the
        // gap is recorded here. The carried time below is then zero.
        if (m_started && now - m_lastTickMs > kSleepGapMs)
            absorbSleepGap(now, readCpuTime());
        // The restart cuts the current interval short. If it happens 300 ms after the last tick,
        // those 300 ms are added here; without them the next CPU percentage would divide by too
        // little wall time.
        carryWall(now - m_lastTickMs);
    }
    m_lastTickMs = now;
    if (!m_timer) {
        m_timer = m_clock.createTimer();
        connect(m_timer.get(), &ClockTimer::timeout, this, [this] { debugFireTick(); });
    }
    m_timer->setSingleShot(false);
    m_timer->start(std::chrono::milliseconds(period));
}

// Adds time to three separate counters: resource samples, the process sampler and the flush. They
// are reset independently, which is why each needs its own sum.
void PerfMonitor::carryWall(qint64 ms)
{
    if (ms <= 0)
        return;
    m_wallSinceSampleMs += ms;
    m_processes->addWall(ms);
    m_wallSinceFlushMs += ms;
}

void PerfMonitor::debugFireTick()
{
    guarded("tick", [&] {
        const qint64 now = nowMs();
        const qint64 elapsed = now - m_lastTickMs;
        // Moved before the readings, so the time they take counts towards the next interval.
        m_lastTickMs = now;
        const qint64 period = m_timerPeriodMs;
        const auto cpu = readCpuTime();
        const std::optional<qint64> rss = m_platform.residentBytes ? m_platform.residentBytes() : std::nullopt;
        if (!rss)
            return;
        handleTick(elapsed, cpu, period, double(*rss) / kBytesPerMb);
    });
}

void PerfMonitor::handleTick(
    qint64 elapsedMs, std::optional<std::chrono::microseconds> cpuTime, qint64 periodMs, double rssMb)
{
    guarded("handleTick", [&] {
        const qint64 now = nowMs();
        // Tested before the stall rule, so a long sleep is neither logged as a stall nor counted
        // as wall time for samples and flushes.
        if (elapsedMs > kSleepGapMs) {
            onSleepGap(now, elapsedMs, cpuTime);
            return;
        }
        if (elapsedMs >= 1 && periodMs >= 1) {
            // Lateness is what exceeds the period: with a period of 1000 ms, a tick after 1300 ms
            // is 300 ms late, a stall when focused but not in the background.
            const double lateness = double(elapsedMs - periodMs);
            const double threshold = m_phase == PerfPhase::focused ? kFocusedStallMs : kBackgroundStallMs;
            if (lateness >= threshold) {
                ++m_stallCount;
                m_worstStallMs = std::max(m_worstStallMs, lateness);
                m_ledger.routeStats.statsFor(m_route).addStall(lateness);
                m_events.add(PerfEventKind::stall, perfStallText(lateness, m_phase), m_route, now, lateness);
                // The alert has its own, higher limit of 2000 ms, so shorter stalls are counted
                // and logged without raising one.
                raise(m_alertPolicy.onStall(m_phase, m_route, lateness));
            }
        }
        accumulateCpu(cpuTime);
        // A zero or negative figure leaves the last reading and the peak alone.
        if (rssMb > 0) {
            m_rssMb = rssMb;
            m_rssMaxMb = std::max(m_rssMaxMb, rssMb);
            raise(m_alertPolicy.onRss(m_phase, m_route, rssMb));
        }
        // Added before the interval check, so the sample divides by wall time that includes this
        // tick.
        carryWall(elapsedMs >= 1 ? elapsedMs : 0);
        if (m_wallSinceSampleMs >= kResourceSampleMs) {
            const auto pct = cpuPercent(m_cores, cpuTime, m_cpuTimeAtSample, m_wallSinceSampleMs);
            // A failed calculation keeps the last known percentage for snapshots, while the sample
            // below stores the gap as an empty value.
            if (pct)
                m_cpuPct = pct;
            if (cpuTime)
                m_cpuTimeAtSample = cpuTime;
            m_wallSinceSampleMs = 0;
            m_resourceSamples.add(ResourceSample { now, m_rssMb, m_phase, pct });
            m_processes->sample(now, ProcessSampler::Context { m_cores, m_phase, m_route, m_coachLive, m_coachReady });
        }
        if (m_wallSinceFlushMs >= kFlushMs) {
            m_wallSinceFlushMs = 0;
            startFlush();
        }
    });
}

void PerfMonitor::startFlush()
{
    // The flush runs on its own, so the tick does not wait for the log to be written.
    runDetached(flush(), QStringLiteral("performance summary"), DetachedReport::logOnly);
}

// Books phase and route time only up to the start of the gap. For a phase begun at 1000 and a gap
// of 60000 ms noticed at 71000, the gap starts at 11000 and 10000 ms are added.
void PerfMonitor::onSleepGap(qint64 now, qint64 gapMs, std::optional<std::chrono::microseconds> cpuTime)
{
    // CPU used across the gap belongs to no phase. If the reading is missing, the next one only
    // sets a new baseline.
    m_lastCpuTime = m_cpuTimeAtSample = cpuTime;
    m_wallSinceSampleMs = 0;
    m_processes->onSleepGap();
    const qint64 gapStart = now - gapMs;
    // A phase that began after the last tick starts later than the gap, and the subtraction would
    // be negative.
    if (m_phaseSinceMs < gapStart)
        m_phaseWallMs[size_t(m_phase)] += gapStart - m_phaseSinceMs;
    m_phaseSinceMs = now;
    if (m_routeSinceMs < gapStart)
        m_ledger.routeStats.statsFor(m_route).timeOnRouteMs += gapStart - m_routeSinceMs;
    m_routeSinceMs = now;
    m_events.add(PerfEventKind::sleepGap, perfSleepGapText(double(gapMs)), m_route, now, double(gapMs));
}

void PerfMonitor::absorbSleepGap(qint64 now, std::optional<std::chrono::microseconds> cpuTime)
{
    // The length is computed from the old tick time, which is moved only afterwards. Moving it
    // keeps the next tick from reporting the same gap again.
    onSleepGap(now, now - m_lastTickMs, cpuTime);
    m_lastTickMs = now;
}

void PerfMonitor::accumulateCpu(std::optional<std::chrono::microseconds> cpuTime)
{
    if (!cpuTime)
        return;
    // The first reading has nothing to be compared with and only becomes the baseline. The
    // baseline also moves when the difference turns out negative, so counting resumes from the
    // newer value.
    const auto previous = m_lastCpuTime;
    m_lastCpuTime = cpuTime;
    if (!previous)
        return;
    const double delta = double((*cpuTime - *previous).count()) / 1000.0;
    if (delta < 0)
        return;
    m_phaseCpuMs[size_t(m_phase)] += delta;
    // Until a first difference is booked, snapshots leave the CPU time out instead of reporting
    // zero.
    m_phaseCpuValid = true;
}

// --- what others report ----------------------------------------------------

void PerfMonitor::mark(const QString &name)
{
    guarded("mark", [&] { m_marks.mark(name, nowMs(), m_route, m_events); });
}

void PerfMonitor::recordOperation(const QString &name, double ms, bool failed)
{
    guarded("recordOperation", [&] {
        // Asked before recording, because record() inserts the name.
        const bool known = m_operations.find(name) != nullptr;
        m_operations.record(name, ms, failed, nowMs(), m_route, m_events);
        if (!known) {
            // A name still not found after recording went into the shared entry. Each further new
            // name comes this way too, so the list is checked for a duplicate.
            const QString key = m_operations.find(name) ? name : OperationTable::otherName();
            if (!m_operationOrder.contains(key))
                m_operationOrder.append(key);
        }
    });
}

void PerfMonitor::noteFrameSource(const QString &name)
{
    m_ledger.drivers.noteFrameSource(nowMs(), m_phase, name);
}

void PerfMonitor::setCoachState(const std::optional<QString> &gameState, const std::optional<QString> &matchId)
{
    Q_UNUSED(matchId)
    guarded("setCoachState", [&] {
        m_coachState = gameState;
        const bool live = CoachPersistedState::isLive(gameState);
        // The stored state follows every call, but an event is logged only when the coach goes
        // live or stops being live, not for a move between two live states.
        if (live != m_coachLive) {
            m_coachLive = live;
            addEvent(PerfEventKind::phase, perfCoachLiveText(live, gameState.value_or(QString())));
        }
    });
}

void PerfMonitor::setCoachReady(bool ready, const QString &lifecycleName)
{
    guarded("setCoachReady", [&] {
        m_coachLifecycle = lifecycleName;
        // The lifecycle name above is updated even when readiness stays the same, since alerts
        // quote it.
        if (ready != m_coachReady) {
            m_coachReady = ready;
            addEvent(PerfEventKind::phase, perfCoachReadyText(ready));
        }
    });
}

void PerfMonitor::setCoachVersion(const QString &version)
{
    // An empty text counts as unknown, so alerts carry no blank version.
    m_coachVersion = version.isEmpty() ? std::nullopt : std::optional<QString>(version);
}

void PerfMonitor::setHibernating(bool on)
{
    guarded("setHibernating", [&] {
        if (on == m_hibernating)
            return;
        // The boundary stores the value that ends here, so it is pushed before the flag changes.
        m_ledger.hibernationBoundaries.push(m_hibernating, engineNowUs());
        m_hibernating = on;
        addEvent(PerfEventKind::phase, perfHibernationText(on));
    });
}

void PerfMonitor::handleFrameTimings(const QList<FrameTiming> &timings)
{
    if (!m_started || timings.isEmpty())
        return;
    // The callback sends frame alerts through raise(), so they land in the same list, event log
    // and sink as the alerts of a tick.
    FrameLedger::BatchContext context { nowMs(), m_phase, m_route, m_hibernating };
    m_ledger.handleFrameTimings(
        timings, context, m_alertPolicy, m_events, [this](const std::optional<PerfAlert> &alert) { raise(alert); });
}

void PerfMonitor::onFrameRendered(bool animationsPending)
{
    m_ledger.drivers.onFrameRendered(nowMs(), m_started, m_phase, animationsPending);
}

Json PerfMonitor::coachAlertContext() const
{
    // The qualified name selects the free function; unqualified, the lookup would stop at this
    // member.
    return quorvalis::coachAlertContext(CoachAlertFacts { m_coachState, m_coachReady, m_coachLifecycle, m_coachVersion });
}

// --- summaries, snapshots and reports --------------------------------------

Json PerfMonitor::summaryJson()
{
    // Leaving the series out spares copying and sorting the frames at each flush.
    return snapshot(false).toSummaryJson();
}

QCoro::Task<> PerfMonitor::flush()
{
    Json summary;
    // Without a snapshot there is nothing to write, so a failure ends the flush. The try block is
    // written out because a lambda inside guarded() could not return from this coroutine.
    try {
        summary = summaryJson();
    } catch (const std::exception &error) {
        perfReportFailure("flush snapshot", error.what());
        co_return;
    } catch (...) {
        perfReportFailure("flush snapshot", "unknown error");
        co_return;
    }
    // The gate line and the sink are guarded separately, so if one throws, the log still gets its
    // entry.
    guarded("foreground gate line", [&] {
        if (foregroundGateLine)
            summary["fg_gate"] = toStdString(foregroundGateLine());
    });
    guarded("diagnostic sink", [&] {
        if (diagnosticSink)
            diagnosticSink(QStringLiteral("[perf] ") + QString::fromUtf8(toCompactJson(summary)));
    });
    if (m_sessionLog) {
        // Moving the summary is possible only here, after the sink has made its text from it.
        QCoro::Task<> append = m_sessionLog->append(std::move(summary));
        co_await append;
    }
}

const std::array<double, 5> &PerfMonitor::framePercentiles()
{
    // The total changes with each recorded frame, so an equal total means the ring is unchanged
    // and the four sorts can be skipped.
    if (m_percentileCacheFrames == m_ledger.totalFrames)
        return m_percentileCache;
    QList<double> spans, builds, rasters, works;
    const int n = m_ledger.frames.length();
    spans.reserve(n);
    builds.reserve(n);
    rasters.reserve(n);
    works.reserve(n);
    for (const FrameSample &f : m_ledger.frames) {
        spans.append(f.spanMs);
        builds.append(f.buildMs);
        rasters.append(f.rasterMs);
        works.append(f.workMs());
    }
    for (QList<double> *list : { &spans, &builds, &rasters, &works })
        std::sort(list->begin(), list->end());
    // Callers read these by position: span 50 and 95, then build, raster and work at 95. A new
    // order has to be carried over to snapshot() and sentryContext().
    m_percentileCache = { percentile(spans, 50), percentile(spans, 95), percentile(builds, 95),
        percentile(rasters, 95), percentile(works, 95) };
    m_percentileCacheFrames = m_ledger.totalFrames;
    return m_percentileCache;
}

double PerfMonitor::recentFps(const QList<FrameSample> &frames, qint64 now)
{
    if (frames.isEmpty())
        return 0;
    const FrameSample &last = frames.last();
    // When drawing has stopped for over two seconds, the rate is zero rather than that of the last
    // burst.
    if (now - last.tMs > kRecentWindowMs)
        return 0;
    qint64 count = 0;
    // With vsync times the window ends at the newest frame, so late delivery does not lower the
    // rate. A zero vsync time means there is none, and the window then ends now.
    if (last.vsyncUs != 0) {
        for (const FrameSample &f : frames)
            count += f.vsyncUs >= last.vsyncUs - kRecentWindowUs ? 1 : 0;
    } else {
        for (const FrameSample &f : frames)
            count += f.tMs >= now - kRecentWindowMs ? 1 : 0;
    }
    // Frames in a window of two seconds: 120 of them give 60.
    return double(count) / 2.0;
}

PerfSnapshot PerfMonitor::snapshot(bool includeSeries, const ProcessFilter &processFilter)
{
    const qint64 now = nowMs();
    PerfSnapshot s;
    for (int i = 0; i < kPerfPhaseCount; ++i) {
        PhaseSnapshot p;
        p.phase = PerfPhase(i);
        // The current phase is still running, so its open span is added to the copy only and the
        // stored total stays untouched. The current route gets the same treatment below.
        p.wallMs = m_phaseWallMs[size_t(i)] + (p.phase == m_phase ? now - m_phaseSinceMs : 0);
        p.frames = int(m_ledger.phaseFrames[size_t(i)]);
        if (m_phaseCpuValid)
            p.cpuMs = m_phaseCpuMs[size_t(i)];
        s.phases.append(p);
    }
    for (const RouteStats &r : m_ledger.routeStats.bySeverity()) {
        RouteSnapshot out;
        out.route = r.route;
        out.frames = r.frames;
        out.jank = r.jank;
        out.severe = r.severe;
        out.freeze = r.freeze;
        out.stalls = r.stalls;
        out.worstStallMs = r.worstStallMs;
        out.worstWorkMs = r.worstWorkMs;
        out.worstFrameMs = r.worstFrameMs;
        // A route can have time or stalls without a single frame, and dividing would then give
        // NaN.
        out.avgBuildMs = r.frames > 0 ? r.buildSumMs / r.frames : 0.0;
        out.avgRasterMs = r.frames > 0 ? r.rasterSumMs / r.frames : 0.0;
        out.timeOnRouteMs = r.timeOnRouteMs + (r.route == m_route ? now - m_routeSinceMs : 0);
        s.routes.append(out);
    }
    if (includeSeries) {
        s.frames = QList<FrameSample>(m_ledger.frames.begin(), m_ledger.frames.end());
        const auto &pcts = framePercentiles();
        s.recentP50Ms = pcts[0];
        s.recentP95Ms = pcts[1];
        s.recentBuildP95Ms = pcts[2];
        s.recentRasterP95Ms = pcts[3];
        s.recentWorkP95Ms = pcts[4];
        s.recentFps = recentFps(s.frames, now);
        s.events = QList<PerfEvent>(m_events.events().begin(), m_events.events().end());
        s.resourceSamples = QList<ResourceSample>(m_resourceSamples.begin(), m_resourceSamples.end());
        s.processSamples = m_processes->mergedProcessSamples(processFilter);
    }
    s.takenAt = m_platform.localNow();
    // Follows the order in which the names first appeared, where the map itself is sorted by name.
    for (const QString &name : m_operationOrder) {
        const OperationStats *op = m_operations.find(name);
        if (!op)
            continue;
        s.operations.append(OperationSnapshot {
            op->name, op->count, op->failures, op->avgMs(), op->p50(), op->p95(), op->maxMs, op->lastMs });
    }
    s.marks = m_marks.marks();
    s.alerts = m_alerts;
    s.processes = m_processes->processSnapshots();
    // Times older than a minute may still be in the list, so the window is applied at reading.
    for (const qint64 t : m_ledger.unfocusedFrameTimes)
        s.unfocusedLastMinute += t >= now - kLastMinuteMs ? 1 : 0;
    s.uptimeMs = now;
    s.phase = m_phase;
    s.hibernating = m_hibernating;
    s.route = m_route;
    s.cores = m_cores;
    s.totalFrames = m_ledger.totalFrames;
    s.jank = m_ledger.jankFrames;
    s.severe = m_ledger.severeFrames;
    s.freeze = m_ledger.freezeFrames;
    s.unfocusedFrames = m_ledger.unfocusedFrames;
    s.hiddenFrames = m_ledger.hiddenFrames;
    s.hibernatingFrames = m_ledger.hibernatingFrames;
    s.stalls = m_stallCount;
    s.worstStallMs = m_worstStallMs;
    s.rssMb = m_rssMb;
    s.rssMaxMb = m_rssMaxMb;
    s.cpuPct = m_cpuPct;
    s.coachLive = m_coachLive;
    s.coachVersion = m_coachVersion;
    return s;
}

// Clears what was measured but keeps what is current: phase, route, coach state, hibernation and
// the running timer. Uptime goes on counting.
void PerfMonitor::reset()
{
    guarded("reset", [&] {
        const qint64 now = nowMs();
        m_ledger.reset();
        m_resourceSamples.clear();
        m_events.clear();
        m_marks.clear();
        m_operations.clear();
        m_operationOrder.clear();
        // Forgetting the raised kinds lets each alert fire once more.
        m_alertPolicy.reset();
        m_alerts.clear();
        m_processes->reset();
        // The new session may reach the same frame total as the cached one, so the key is set to a
        // value no count can have.
        m_percentileCacheFrames = -1;
        m_stallCount = 0;
        m_worstStallMs = 0;
        // The peak starts again from the present memory figure, since zero would stand below it
        // until the next tick.
        m_rssMaxMb = m_rssMb;
        m_cpuPct.reset();
        m_phaseWallMs.fill(0);
        m_phaseCpuMs.fill(0);
        m_phaseCpuValid = false;
        // The sample baseline moves up with the wall counter, or the next percentage would set CPU
        // time from before the reset against wall time from after it.
        m_cpuTimeAtSample = m_lastCpuTime;
        m_wallSinceSampleMs = 0;
        m_wallSinceFlushMs = 0;
        m_phaseSinceMs = now;
        m_routeSinceMs = now;
    });
}

QCoro::Task<std::optional<QString>> PerfMonitor::exportJson()
{
    QString path;
    Json map;
    try {
        const QString folder = m_platform.supportFolder ? m_platform.supportFolder() : QString();
        // A missing folder is thrown so that it takes the same path as other failures: one report
        // and an empty result.
        if (folder.isEmpty() || !QDir().mkpath(folder))
            throw std::runtime_error("no application-support folder");
        path = QDir(folder).filePath(reportFileName(m_platform.localNow()));
        // The snapshot is taken before the worker starts, and the worker gets only the finished
        // map and path, so it never touches the monitor's state.
        map = snapshot().toJson();
    } catch (const std::exception &error) {
        perfReportFailure("exportJson", error.what());
        co_return std::nullopt;
    } catch (...) {
        perfReportFailure("exportJson", "unknown error");
        co_return std::nullopt;
    }
    QFuture<bool> written = QtConcurrent::run([map = std::move(map), path] { return writeReport(map, path); });
    const bool ok = co_await written;
    if (!ok) {
        perfReportFailure("exportJson", "the report could not be written");
        co_return std::nullopt;
    }
    co_return path;
}

// Builds a compact status for error reports. It must return something even when part of it fails,
// so a failure falls back to route and phase, and a second one to an empty object.
Json PerfMonitor::sentryContext() noexcept
{
    try {
        const qint64 now = nowMs();
        Json out = Json::object();
        out["route"] = toStdString(m_route);
        out["phase"] = toStdString(perfPhaseText(m_phase));
        out["hibernating"] = m_hibernating;
        out["uptime_ms"] = now;
        const QList<FrameSample> frames(m_ledger.frames.begin(), m_ledger.frames.end());
        out["recent_fps"] = perfRound1(recentFps(frames, now));
        out["recent_frame_p95_ms"] = perfRound1(framePercentiles()[1]);
        out["over_budget_frames"] = m_ledger.jankFrames + m_ledger.severeFrames + m_ledger.freezeFrames;
        out["unfocused_frames"] = m_ledger.unfocusedFrames;
        out["stalls"] = m_stallCount;
        out["worst_stall_ms"] = perfRound1(m_worstStallMs);
        out["rss_mb"] = perfRound1(m_rssMb);
        out["rss_max_mb"] = perfRound1(m_rssMaxMb);
        if (m_cpuPct)
            out["cpu_pct"] = perfRound1(*m_cpuPct);
        Json alerts = Json::array();
        for (const QString &alert : m_alerts)
            alerts.push_back(toStdString(alert));
        out["alerts"] = std::move(alerts);
        for (const ProcessSnapshot &process : m_processes->processSnapshots()) {
            // The name is lowered before the comparison, so capitals do not matter. The loop ends
            // at the first match, and without one the key is absent.
            if (!process.name.toLower().contains(QStringLiteral("quorvalis coach")))
                continue;
            Json coach = Json::object();
            coach["name"] = toStdString(process.name);
            if (process.rssMb)
                coach["rss_mb"] = perfRound1(*process.rssMb);
            if (process.cpuPct)
                coach["cpu_pct"] = perfRound1(*process.cpuPct);
            coach["restarts"] = process.restarts;
            out["coach"] = std::move(coach);
            break;
        }
        return out;
    } catch (...) {
        try {
            Json out = Json::object();
            out["route"] = toStdString(m_route);
            out["phase"] = toStdString(perfPhaseText(m_phase));
            return out;
        } catch (...) {
            return Json::object();
        }
    }
}

} // namespace quorvalis
