/*
 * Drives the live performance view. open() takes a first snapshot, and each timer tick takes
 * another and turns it into list rows and trend specs, while a slower coach read runs as a
 * coroutine and refreshes only the tiles when it lands. The timer exists only while the controller
 * is open, visible and not paused. close() is final, since m_closed stops a second open().
 * Coroutines hold a QPointer to the controller and test it after each wait before they touch a
 * member.
 */
#include "presentation/screens/performance_monitor/perf_monitor_screen_controller.h"

#include "core/services/performance/perf_format.h"
#include "core/services/performance/perf_monitor_access.h"
#include "core/services/performance/perf_text_report.h"
#include "core/services/window_focus/app_lifecycle.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "presentation/widgets/common/custom_dialog_result.h"
#include "presentation/widgets/common/keyed_list_model.h"

#include <QLoggingCategory>

namespace quorvalis {

namespace {

Q_LOGGING_CATEGORY(lcPerfScreen, "quorvalis.performance.screen")

PerfMonitorScreenCollaborators &installedCollaborators()
{
    static PerfMonitorScreenCollaborators collaborators;
    return collaborators;
}

KeyedListModel *rowsModel(QObject *parent)
{
    return new KeyedListModel(QStringLiteral("key"), QByteArrayLiteral("row"), parent);
}

// The position serves as the key, so a tile keeps its identity while its texts change, as long as
// the order of the tiles stays the same.
QList<QVariantMap> tileMaps(const QList<PerfStatTileView> &tiles)
{
    QList<QVariantMap> maps;
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        QVariantMap map = tiles.at(i).toVariant();
        map.insert(QStringLiteral("key"), int(i));
        maps.append(map);
    }
    return maps;
}

} // namespace

// Each controller copies the collaborators when it is built, so installing new ones affects only
// controllers created later.
void PerfMonitorScreenCollaborators::install(PerfMonitorScreenCollaborators collaborators)
{
    installedCollaborators() = std::move(collaborators);
}

const PerfMonitorScreenCollaborators &PerfMonitorScreenCollaborators::installed()
{
    return installedCollaborators();
}

PerfMonitorScreenController::PerfMonitorScreenController(QObject *parent)
    : PerfMonitorScreenController(PerfMonitorScreenCollaborators::installed(), parent)
{ }

PerfMonitorScreenController::PerfMonitorScreenController(PerfMonitorScreenCollaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_c(std::move(collaborators))
    , m_tiles(rowsModel(this))
    , m_phaseRows(rowsModel(this))
    , m_processRows(rowsModel(this))
    , m_routeRows(rowsModel(this))
    , m_operationRows(rowsModel(this))
    , m_markRows(rowsModel(this))
    , m_eventRows(rowsModel(this))
{ }

PerfMonitorScreenController::~PerfMonitorScreenController()
{
    close();
}

// Timers are made from this clock, so an injected one controls both the refresh period and the
// life of a notice.
Clock &PerfMonitorScreenController::clock() const
{
    return m_c.clock ? *m_c.clock : Clock::system();
}

void PerfMonitorScreenController::open()
{
    if (m_open || m_closed)
        return;
    // Set before the calls below, because readCoach() and armTimer() do nothing while it is false.
    m_open = true;
    if (m_c.lifecycle) {
        const LifecycleState state = m_c.lifecycle->state();
        // A state that is not known yet counts as visible; otherwise the view would stay still
        // until the first state change.
        m_visible = !state || *state == AppLifecycleState::resumed;
        m_lifecycleConnection
            = connect(m_c.lifecycle, &AppLifecycle::stateChanged, this, &PerfMonitorScreenController::onLifecycle);
    }
    // The snapshot comes first because rebuildViews() works from it.
    takeSnapshot();
    readCoach();
    rebuildViews();
    armTimer();
}

// Runs from the destructor as well and may be called twice. Coroutines under way are not
// cancelled; they find m_open false, or the controller gone, and drop their result.
void PerfMonitorScreenController::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_open = false;
    disconnect(m_lifecycleConnection);
    cancelTimer();
    m_noticeTimer.reset();
}

void PerfMonitorScreenController::onLifecycle(AppLifecycleState state)
{
    if (!m_open)
        return;
    // Only resumed counts as visible, so a move between two other states changes nothing.
    const bool visible = state == AppLifecycleState::resumed;
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (visible) {
        // The shown figures have aged while the timer was off, so they are renewed at once instead
        // of one period later.
        refresh(true);
        armTimer();
    } else {
        cancelTimer();
    }
}

// A snapshot that throws leaves the previous one and its series in place, so the view goes on
// showing the last good figures.
void PerfMonitorScreenController::takeSnapshot()
{
    if (!m_c.monitor)
        return;
    try {
        m_snapshot = m_c.monitor->snapshot(true, &ProcessSnapshot::isCoachName);
    } catch (const std::exception &e) {
        qCDebug(lcPerfScreen) << "snapshot failed:" << e.what();
        return;
    } catch (...) {
        return;
    }
    const PerfSnapshot &s = *m_snapshot;
    // The series are rebuilt from the snapshot and not appended to, so they hold exactly the
    // samples it carries.
    m_frameWorkSeries.clear();
    for (const FrameSample &frame : s.frames)
        m_frameWorkSeries.append(frame.workMs());
    m_rssSeries.clear();
    m_cpuSeries.clear();
    for (const ResourceSample &sample : s.resourceSamples) {
        m_rssSeries.append(sample.rssMb);
        // Samples without a CPU reading are skipped, so the two series need not line up by index:
        // ten samples of which two lack it give ten memory values and eight CPU values.
        if (sample.cpuPct)
            m_cpuSeries.append(*sample.cpuPct);
    }
    m_coachTrend = CoachTrend::from(s.processSamples);
}

// An injected reader takes precedence. Otherwise the runtime directory is resolved on the first
// read and its state object is kept for later ones.
QCoro::Task<QList<FlightRecorderSample>> PerfMonitorScreenController::readCoachTail()
{
    if (m_c.readCoach)
        return m_c.readCoach();
    if (!m_coachState)
        m_coachState.emplace(m_c.coachRuntimeDir ? m_c.coachRuntimeDir() : CoachRuntimeDir::resolve());
    return m_coachState->readFlightRecorderTailAsync(kCoachWindow);
}

void PerfMonitorScreenController::readCoach()
{
    // A read still running answers for this one too: reads never pile up
    // behind a slow disk.
    if (!m_open || m_coachReading)
        return;
    // Set before the task is created: a QCoro task runs at once up to its first wait, so a read
    // that ends without waiting has already cleared the flag when control returns here.
    m_coachReading = true;
    runDetached(readCoachTask(), QStringLiteral("coach self-report read"));
}

QCoro::Task<> PerfMonitorScreenController::readCoachTask()
{
    QPointer<PerfMonitorScreenController> self(this);
    std::optional<FlightRecorderSample> newest;
    try {
        QCoro::Task<QList<FlightRecorderSample>> reading = readCoachTail();
        const QList<FlightRecorderSample> samples = co_await reading;
        if (!samples.isEmpty())
            newest = samples.last();
    } catch (...) {
        // A failed read counts as no sample, which clears the earlier one below instead of leaving
        // an old figure on the tiles.
        newest.reset();
    }
    if (!self)
        co_return;
    // Cleared before the open test, so the flag never outlasts its read.
    m_coachReading = false;
    if (!m_open)
        co_return;
    m_coachSample = newest;
    // The tiles are all that uses the coach sample, so the tables and trends are left alone.
    rebuildTiles();
}

void PerfMonitorScreenController::refresh(bool includeCoach)
{
    if (!m_open)
        return;
    takeSnapshot();
    if (includeCoach)
        readCoach();
    rebuildViews();
}

void PerfMonitorScreenController::armTimer()
{
    // Dropping the old timer first lets this be called repeatedly without two timers ticking; each
    // call starts a full period anew.
    cancelTimer();
    if (!m_open || !m_visible || m_paused)
        return;
    m_refreshTimer = clock().createTimer();
    m_refreshTimer->setSingleShot(false);
    connect(m_refreshTimer.get(), &ClockTimer::timeout, this, &PerfMonitorScreenController::onTick);
    m_refreshTimer->start(kRefreshPeriod);
}

void PerfMonitorScreenController::cancelTimer()
{
    // Destroying the timer also removes its connection to onTick().
    m_refreshTimer.reset();
}

bool PerfMonitorScreenController::refreshTimerRunning() const
{
    return m_refreshTimer && m_refreshTimer->isActive();
}

void PerfMonitorScreenController::onTick()
{
    if (!m_open)
        return;
    ++m_tickCount;
    // The coach is read on every kCoachEveryTicks-th tick: a value of 5 would mean ticks 5, 10 and
    // 15. The count runs on across a pause.
    refresh(m_tickCount % kCoachEveryTicks == 0);
}

void PerfMonitorScreenController::togglePaused()
{
    if (!m_open)
        return;
    m_paused = !m_paused;
    // Sent before any refresh, so the status chips, which depend on m_paused, follow the click
    // directly.
    Q_EMIT changed();
    if (m_paused) {
        cancelTimer();
        return;
    }
    refresh(true);
    // Resuming while the window is hidden starts no timer; onLifecycle() arms it when the window
    // returns.
    armTimer();
}

void PerfMonitorScreenController::watchResetDialog(DialogResult *result)
{
    if (!result)
        return;
    // Only a boolean true resets the monitor, so a dialog dismissed with no value or one of
    // another type does nothing. If the reset throws, the refresh still runs and shows the monitor
    // as it stands.
    auto answered = [this](const QVariant &value) {
        if (!m_open || value.typeId() != QMetaType::Bool || !value.toBool() || !m_c.monitor)
            return;
        try {
            m_c.monitor->reset();
        } catch (...) {
            qCDebug(lcPerfScreen) << "reset failed";
        }
        refresh(false);
    };
    // A dialog that was answered before this call is handled from its stored value. Otherwise the
    // connection serves one answer and ends with the controller.
    if (result->finished()) {
        answered(result->value());
        return;
    }
    connect(result, &DialogResult::resolved, this, answered, Qt::SingleShotConnection);
}

void PerfMonitorScreenController::copyReport()
{
    if (!m_open || !m_snapshot)
        return;
    // The text is built before the task starts, so the copy holds the snapshot on screen at the
    // click even if a tick replaces it meanwhile.
    runDetached(copyReportTask(toText(*m_snapshot)), QStringLiteral("performance report copy"));
}

QCoro::Task<> PerfMonitorScreenController::copyReportTask(QString text)
{
    QPointer<PerfMonitorScreenController> self(this);
    // A local copy keeps the callable alive in the coroutine should the controller be destroyed
    // during the wait.
    const auto copy = m_c.copyToClipboard;
    if (copy)
        co_await copy(std::move(text));
    if (self)
        showNotice(kCopiedText);
}

void PerfMonitorScreenController::exportJson()
{
    if (!m_open || m_exporting)
        return;
    // Blocks a second export until this one has ended; the signal lets the view show the change.
    m_exporting = true;
    Q_EMIT changed();
    runDetached(exportTask(), QStringLiteral("performance report export"));
}

QCoro::Task<> PerfMonitorScreenController::exportTask()
{
    QPointer<PerfMonitorScreenController> self(this);
    // Stays empty when there is no monitor or the export throws, and both cases end in the failure
    // notice.
    std::optional<QString> path;
    if (PerfMonitorAccess *monitor = m_c.monitor) {
        try {
            QCoro::Task<std::optional<QString>> writing = monitor->exportJson();
            path = co_await writing;
        } catch (...) {
            path.reset();
        }
    }
    // The order matters: m_open may be read only once self is known to be alive.
    if (!self || !m_open)
        co_return;
    m_exporting = false;
    Q_EMIT changed();
    if (!path || path->isEmpty()) {
        showNotice(kExportFailedText, true);
        co_return;
    }
    Q_EMIT exported(*path);
}

void PerfMonitorScreenController::copyExportedPath(const QString &path, DialogResult *dialog)
{
    runDetached(copyPathTask(path, dialog), QStringLiteral("exported report path copy"));
}

// The dialog can be closed or destroyed while the copy runs. In that case neither the close
// request nor the notice is sent.
QCoro::Task<> PerfMonitorScreenController::copyPathTask(QString path, QPointer<DialogResult> dialog)
{
    QPointer<PerfMonitorScreenController> self(this);
    const auto copy = m_c.copyToClipboard;
    if (copy)
        co_await copy(std::move(path));
    if (!self || !m_open || !dialog || dialog->finished())
        co_return;
    Q_EMIT exportDialogCloseRequested();
    showNotice(kPathCopiedText);
}

void PerfMonitorScreenController::showNotice(const QString &text, bool error)
{
    if (!m_open)
        return;
    // Replacing the timer destroys the one of an earlier notice, so that one cannot clear the new
    // text early and each notice gets its full time.
    m_noticeTimer = clock().singleShot(kNoticeFor);
    connect(m_noticeTimer.get(), &ClockTimer::timeout, this, [this] {
        if (!m_open)
            return;
        m_notice.clear();
        m_noticeIsError = false;
        Q_EMIT noticeChanged();
    });
    m_notice = text;
    m_noticeIsError = error;
    Q_EMIT noticeChanged();
}

QVariantList PerfMonitorScreenController::statusChips() const
{
    QVariantList chips;
    if (m_snapshot)
        for (const PerfChipView &chip : perfStatusChips(*m_snapshot, m_paused))
            chips.append(chip.toVariant());
    return chips;
}

QString PerfMonitorScreenController::uptimeText() const
{
    return m_snapshot ? QStringLiteral("uptime ") + fmtDuration(m_snapshot->uptimeMs) : QString();
}

QString PerfMonitorScreenController::alertsCaption() const
{
    return m_snapshot ? perfAlertsCaption(*m_snapshot) : QString();
}

QString PerfMonitorScreenController::eventsTitle() const
{
    return QStringLiteral("Events (newest first, last ") + QString::number(perf_view::kEventLimit) + u')';
}

void PerfMonitorScreenController::rebuildTiles()
{
    // Called both for a new snapshot and for a new coach sample, and combines the latest of each.
    if (m_snapshot)
        m_tiles->setRows(tileMaps(perfStatTiles(*m_snapshot, m_coachSample)));
}

// Turns the current snapshot and the series taken from it into rows and trend specs. With no
// snapshot yet, it only signals, so that other state such as the pause is still read again.
void PerfMonitorScreenController::rebuildViews()
{
    if (!m_snapshot) {
        Q_EMIT changed();
        return;
    }
    const PerfSnapshot &s = *m_snapshot;
    rebuildTiles();
    m_phaseRows->setRows(perfRowMaps(perfPhaseRows(s)));
    m_processRows->setRows(perfRowMaps(perfProcessRows(s.processes, s.cores)));
    m_routeRows->setRows(perfRowMaps(perfRouteRows(s)));
    m_operationRows->setRows(perfRowMaps(perfOperationRows(s)));
    m_markRows->setRows(perfRowMaps(perfMarkRows(s)));
    m_eventRows->setRows(perfRowMaps(perfEventRows(s)));

    PerfSparkData frame;
    frame.title = QStringLiteral("Frame work (ms, slower of build / raster), recent frames");
    frame.referenceCaption
        = QStringLiteral("line = ") + fmtMs(perf_view::kFrameBudgetMs) + QStringLiteral(" ms budget");
    frame.values = m_frameWorkSeries;
    frame.format = PerfSparkFormat::ms;
    frame.unit = QStringLiteral(" ms");
    frame.tone = MonitorTone::accent;
    // The drawn line and the warning threshold are the same budget, so a value that crosses the
    // line also enters the warning range. This is the only trend given thresholds.
    frame.reference = perf_view::kFrameBudgetMs;
    frame.warningAbove = perf_view::kFrameBudgetMs;
    frame.criticalAbove = perf_view::kFrameCriticalMs;
    frame.floorAtZero = true;
    m_frameTrend = PerfSparkSpec::of(std::move(frame));

    PerfSparkData rss;
    rss.title = QStringLiteral("Resident memory (MB)");
    rss.values = m_rssSeries;
    rss.format = PerfSparkFormat::mb;
    rss.unit = QStringLiteral(" MB");
    // Both memory trends leave floorAtZero at its default, unlike the CPU and frame trends.
    rss.tone = MonitorTone::secondary;
    m_rssTrend = PerfSparkSpec::of(std::move(rss));

    PerfSparkData cpu;
    cpu.title = QStringLiteral("App CPU (% of all cores)");
    cpu.values = m_cpuSeries;
    cpu.unit = QStringLiteral("%");
    cpu.tone = MonitorTone::accent;
    cpu.floorAtZero = true;
    m_cpuTrend = PerfSparkSpec::of(std::move(cpu));

    PerfSparkData coachCpu;
    coachCpu.title = QStringLiteral("Coach CPU (%), last hour");
    coachCpu.values = m_coachTrend.cpu;
    coachCpu.unit = QStringLiteral("%");
    coachCpu.tone = MonitorTone::accent;
    coachCpu.floorAtZero = true;
    // The highlights come from the same CoachTrend as the values, so the two must be replaced
    // together, as takeSnapshot() does.
    coachCpu.highlights = m_coachTrend.cpuInMatch;
    coachCpu.legend = QStringLiteral("in match");
    m_coachCpuTrend = PerfSparkSpec::of(std::move(coachCpu));

    PerfSparkData coachRss;
    coachRss.title = QStringLiteral("Coach RSS (MB), last hour");
    coachRss.values = m_coachTrend.rss;
    coachRss.format = PerfSparkFormat::mb;
    coachRss.unit = QStringLiteral(" MB");
    coachRss.tone = MonitorTone::secondary;
    coachRss.highlights = m_coachTrend.rssInMatch;
    coachRss.legend = QStringLiteral("in match");
    m_coachRssTrend = PerfSparkSpec::of(std::move(coachRss));

    // Sent last, so whoever reads the trends on this signal finds all five built from the same
    // snapshot.
    Q_EMIT changed();
}

int PerfMonitorScreenController::phaseRowCount() const
{
    return m_phaseRows->count();
}
int PerfMonitorScreenController::processRowCount() const
{
    return m_processRows->count();
}
int PerfMonitorScreenController::routeRowCount() const
{
    return m_routeRows->count();
}
int PerfMonitorScreenController::operationRowCount() const
{
    return m_operationRows->count();
}
int PerfMonitorScreenController::markRowCount() const
{
    return m_markRows->count();
}
int PerfMonitorScreenController::eventRowCount() const
{
    return m_eventRows->count();
}

// The models are created once in the constructor and only their rows are replaced, so these
// pointers stay the same through every refresh.
QObject *PerfMonitorScreenController::tilesObject() const
{
    return m_tiles;
}
QObject *PerfMonitorScreenController::phaseRowsObject() const
{
    return m_phaseRows;
}
QObject *PerfMonitorScreenController::processRowsObject() const
{
    return m_processRows;
}
QObject *PerfMonitorScreenController::routeRowsObject() const
{
    return m_routeRows;
}
QObject *PerfMonitorScreenController::operationRowsObject() const
{
    return m_operationRows;
}
QObject *PerfMonitorScreenController::markRowsObject() const
{
    return m_markRows;
}
QObject *PerfMonitorScreenController::eventRowsObject() const
{
    return m_eventRows;
}

} // namespace quorvalis
