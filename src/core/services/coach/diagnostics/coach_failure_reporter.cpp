/*
 * Turns what went wrong with the coach into one error report and hands it to the error-reporting
 * service. The report methods fill a CoachFailureReport and await emitReport, which reads the
 * runtime directory on a worker thread, builds the tags and sends the result. Events the coach
 * queued itself take a shorter way, from relaySpoolAndForensics through relaySpooled and
 * spooledReport, and get no data gathered now, because they describe an earlier moment. Exceptions
 * from reading files or from sending end here, so reporting a failure does not become a second
 * failure for the caller.
 */
#include "core/services/coach/diagnostics/coach_failure_reporter.h"

#include "core/services/telemetry/sentry_service.h"
#include "core/utils/json_variant.h"

#include <QFuture>
#include <QLoggingCategory>
#include <QtConcurrent>
#include <qcorofuture.h>

#include <cmath>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcCoachFailure, "quorvalis.coach.failure")

namespace {

// Not owned. Whoever registers a reporter keeps it alive for as long as it is registered here.
CoachFailureReporter *g_instance = nullptr;

// What one report reads from the runtime directory besides the heartbeat:
// the ring may be tens of MiB, so this runs on a worker.
struct Gathered
{
    // Filled for reports that are not application-only, so those leave out the episode_id tag.
    std::optional<Episode> episode;
    // An application-only report leaves this false, so its sentinel_seen tag says "false" without
    // the sentinel having been looked for.
    bool sentinelSeen = false;
    std::optional<QString> incidentId;
    TrajectorySummary trajectory;
    std::optional<QString> faulthandlerTail;
};

// Runs on a worker thread, so it works from its arguments alone and touches no member of the
// reporter.
Gathered gather(const CoachRuntimeDir &dir, bool shared, bool withTail)
{
    const CoachPersistedState state(dir);
    Gathered gathered;
    if (shared) {
        gathered.episode = currentEpisode(state);
        gathered.sentinelSeen = state.readSentinelInfo().has_value();
    }
    // The incident id and the trajectory are read for application-only reports too, so those can
    // still be tied to the coach run they concern.
    gathered.incidentId = state.readIncidentId();
    gathered.trajectory = state.readTrajectory();
    if (withTail)
        gathered.faulthandlerTail = state.readFaulthandlerTail();
    return gathered;
}

// A value with no text form becomes "null" instead of being dropped, so a fingerprint keeps its
// number of parts and their positions.
QString jsonText(const Json &value)
{
    return coach_files::anyAsText(value).value_or(QStringLiteral("null"));
}

} // namespace

// These texts are sent as the failure_class tag, so changing one separates new reports from those
// already stored under the old text.
QString coachFailureClassText(CoachFailureClass failureClass)
{
    switch (failureClass) {
    case CoachFailureClass::coachWontLaunch:
        return QStringLiteral("coach_wont_launch");
    case CoachFailureClass::coachWontStart:
        return QStringLiteral("coach_wont_start");
    case CoachFailureClass::coachCrashed:
        return QStringLiteral("coach_crashed");
    case CoachFailureClass::coachHung:
        return QStringLiteral("coach_hung");
    case CoachFailureClass::sentinelDead:
        return QStringLiteral("sentinel_dead");
    case CoachFailureClass::observabilityMisconfigured:
        return QStringLiteral("observability_misconfigured");
    case CoachFailureClass::coachRecovered:
        return QStringLiteral("coach_recovered");
    case CoachFailureClass::coachRestartPaused:
        return QStringLiteral("coach_restart_paused");
    }
    // Reached by a value outside the enumerators. Leaving out a default case lets the compiler
    // warn when a new class has no text.
    return {};
}

CoachFailureReporter::CoachFailureReporter(Dependencies dependencies) : m_deps(std::move(dependencies))
{ }

// Without a registered reporter, the first call builds a fallback around the shared SentryService
// and registers it. The fallback is a function static, so it is built once and later calls get the
// same object with its cached runtime directory.
CoachFailureReporter &CoachFailureReporter::instance()
{
    if (!g_instance) {
        static CoachFailureReporter fallback(Dependencies { &SentryService::instance() });
        g_instance = &fallback;
    }
    return *g_instance;
}

// Takes no ownership. Passing null makes the next instance() call return to the fallback.
void CoachFailureReporter::setInstance(CoachFailureReporter *reporter)
{
    g_instance = reporter;
}

// If the resolver throws, nothing is cached and the next call tries again. Callers therefore call
// this inside a try block of their own.
CoachRuntimeDir CoachFailureReporter::runtimeDir()
{
    if (!m_runtimeDir)
        m_runtimeDir = m_deps.runtimeDir();
    return *m_runtimeDir;
}

// Takes the report by value so that the coroutine owns it across its suspensions. Without a sentry
// service it ends before anything is read from disk.
QCoro::Task<> CoachFailureReporter::emitReport(CoachFailureReport report)
{
    try {
        if (!m_deps.sentry)
            co_return;
        // Resolved before the worker starts, because the cached directory has no lock. The lambda
        // below captures copies and not the reporter.
        const CoachRuntimeDir dir = runtimeDir();
        const bool shared = !report.appExclusive;
        const bool withTail = report.withFaulthandlerTail;
        QFuture<Gathered> reading
            = QtConcurrent::run([dir, shared, withTail] { return gather(dir, shared, withTail); });
        // An exception thrown by the worker comes out of this await and is caught below. The
        // reporter must still exist on resumption, since m_deps is used again.
        const Gathered gathered = co_await reading;

        QMap<QString, QString> tags;
        tags.insert(QStringLiteral("reporter"), kCoachReporterName);
        tags.insert(QStringLiteral("component"), kFrontendMonitorComponent);
        tags.insert(QStringLiteral("failure_class"), coachFailureClassText(report.failureClass));
        tags.insert(QStringLiteral("dedup_role"), QStringLiteral("primary"));
        tags.insert(
            QStringLiteral("sentinel_seen"), gathered.sentinelSeen ? QStringLiteral("true") : QStringLiteral("false"));
        if (gathered.episode)
            tags.insert(QStringLiteral("episode_id"), gathered.episode->episodeId);
        if (gathered.incidentId)
            tags.insert(QStringLiteral("incident_id"), *gathered.incidentId);
        if (report.coachState)
            tags.insert(QStringLiteral("coach_state"), *report.coachState);
        if (report.matchId)
            tags.insert(QStringLiteral("coach_match_id"), *report.matchId);
        // Inserted last, and insert replaces an existing key, so a tag the report sets itself wins
        // over the common one of the same name.
        for (auto it = report.tags.constBegin(); it != report.tags.constEnd(); ++it)
            tags.insert(it.key(), it.value());

        // With no samples the context is left out altogether, instead of sending a trajectory full
        // of zeros and false flags.
        std::optional<QVariantMap> forensics;
        if (gathered.trajectory.sampleCount > 0)
            forensics = QVariantMap { { QStringLiteral("trajectory"), gathered.trajectory.toContext() } };

        co_await m_deps.sentry->captureCoachFailure(report.message, report.extras, report.fingerprint, report.level,
            tags, report.heartbeat, forensics, gathered.faulthandlerTail);
    } catch (...) {
        qCDebug(lcCoachFailure) << "coach failure report dropped";
    }
}

// The report methods call this outside emitReport's try block, so a failing read has to end here
// as "no heartbeat". It reads on the calling thread.
std::optional<CoachHeartbeat> CoachFailureReporter::currentHeartbeat()
{
    try {
        return CoachPersistedState(runtimeDir()).readHeartbeat();
    } catch (...) {
        return std::nullopt;
    }
}

// The exit code goes into the message and the extras but not into the fingerprint, so exits with
// different codes in the same coach state share a group. Exit code 3 without a heartbeat gives
// "Coach exited unexpectedly (code 3)" and the fingerprint coach_exit, unknown.
QCoro::Task<> CoachFailureReporter::reportCrashed(int exitCode)
{
    const std::optional<CoachHeartbeat> heartbeat = currentHeartbeat();
    CoachFailureReport report;
    report.failureClass = CoachFailureClass::coachCrashed;
    report.message = QStringLiteral("Coach exited unexpectedly (code %1)").arg(exitCode);
    report.coachState = heartbeat && heartbeat->state ? *heartbeat->state : QStringLiteral("unknown");
    report.matchId = heartbeat ? heartbeat->matchId : std::nullopt;
    report.fingerprint = { QStringLiteral("coach_exit"), *report.coachState };
    report.extras = { { QStringLiteral("exit_code"), exitCode } };
    if (heartbeat)
        report.heartbeat = heartbeat->toContext();
    report.withFaulthandlerTail = true;
    co_await emitReport(std::move(report));
}

// Fills in the message and extras alone. The state and match id stay empty, so reportHung takes
// them from the heartbeat.
CoachFailureReporter::HungDetails CoachFailureReporter::httpWatchdogHang(qint64 silentSec, int failedProbes)
{
    HungDetails details;
    details.message = QStringLiteral("Coach hung — HTTP server unresponsive while the process is alive");
    details.extras = { { QStringLiteral("detector"), QStringLiteral("http_watchdog") },
        { QStringLiteral("silent_sec"), silentSec }, { QStringLiteral("failed_probes"), failedProbes } };
    return details;
}

// What the caller passes in comes before what the heartbeat says, and "unknown" is the last resort
// for the state. The state is part of the fingerprint, so stalls in different states form
// different groups.
QCoro::Task<> CoachFailureReporter::reportHung(HungDetails details)
{
    const std::optional<CoachHeartbeat> heartbeat = currentHeartbeat();
    CoachFailureReport report;
    report.failureClass = CoachFailureClass::coachHung;
    report.message = details.message.value_or(kDefaultHungMessage);
    report.coachState = details.coachState ? *details.coachState
        : heartbeat && heartbeat->state    ? *heartbeat->state
                                           : QStringLiteral("unknown");
    report.matchId = details.matchId ? details.matchId : (heartbeat ? heartbeat->matchId : std::nullopt);
    report.fingerprint = { QStringLiteral("stall"), *report.coachState };
    if (details.heartbeatAgeSec)
        report.extras.insert(QStringLiteral("hb_age_sec"), *details.heartbeatAgeSec);
    // Runs after hb_age_sec is set, so an entry of that name in the caller's extras replaces the
    // value from heartbeatAgeSec.
    for (auto it = details.extras.constBegin(); it != details.extras.constEnd(); ++it)
        report.extras.insert(it.key(), it.value());
    if (heartbeat)
        report.heartbeat = heartbeat->toContext();
    report.withFaulthandlerTail = true;
    co_await emitReport(std::move(report));
}

// The fingerprint is constant, so start-up time-outs share one group whatever their state or
// reason. A missing state is not replaced by "unknown" here; the coach_state tag is simply left
// out.
QCoro::Task<> CoachFailureReporter::reportWontStart(std::optional<QString> coachState, std::optional<QString> reason)
{
    CoachFailureReport report;
    report.failureClass = CoachFailureClass::coachWontStart;
    report.message = QStringLiteral("Coach failed to reach ready within the startup deadline");
    report.fingerprint = { QStringLiteral("startup_timeout"), QStringLiteral("startup") };
    if (reason)
        report.extras.insert(QStringLiteral("reason"), *reason);
    report.coachState = coachState;
    if (const std::optional<CoachHeartbeat> heartbeat = currentHeartbeat())
        report.heartbeat = heartbeat->toContext();
    co_await emitReport(std::move(report));
}

// No coach process came up, so no heartbeat is read and the report is application-only. The
// system's error text and the path stay out of the fingerprint, which keeps launch failures with
// different errors in one group.
QCoro::Task<> CoachFailureReporter::reportWontLaunch(QString executablePath, QString error)
{
    CoachFailureReport report;
    report.failureClass = CoachFailureClass::coachWontLaunch;
    report.message = QStringLiteral("Coach failed to launch (%1 threw)").arg(kProcessStartCall);
    report.fingerprint = { QStringLiteral("coach_wont_launch") };
    report.extras = { { QStringLiteral("os_error"), error }, { QStringLiteral("binary_path"), executablePath } };
    report.appExclusive = true;
    co_await emitReport(std::move(report));
}

// The limit is part of both the message and the fingerprint, the cause just a tag: "burst" gives
// "(burst cap reached)" and a group of its own, whatever led to the restarts.
QCoro::Task<> CoachFailureReporter::reportRestartPaused(QString cause, QString limit, int restartsInWindow)
{
    CoachFailureReport report;
    report.failureClass = CoachFailureClass::coachRestartPaused;
    report.message = QStringLiteral("Coach automatic restart paused (%1 cap reached)").arg(limit);
    report.fingerprint = { QStringLiteral("coach_restart_paused"), limit };
    report.extras = { { QStringLiteral("restarts_in_window"), restartsInWindow } };
    report.tags = { { QStringLiteral("recovery_cause"), cause }, { QStringLiteral("restart_limit"), limit } };
    report.appExclusive = true;
    co_await emitReport(std::move(report));
}

// Sent at info level because it announces a success. The downtime is rounded down to whole
// seconds, so 1999 ms is reported as 1.
QCoro::Task<> CoachFailureReporter::reportRecovered(int attempts, QString cause, std::chrono::milliseconds downtime)
{
    CoachFailureReport report;
    report.failureClass = CoachFailureClass::coachRecovered;
    report.message = QStringLiteral("Coach recovered automatically after %1").arg(cause);
    report.fingerprint = { QStringLiteral("coach_recovered"), cause };
    report.extras = { { QStringLiteral("attempts"), attempts },
        { QStringLiteral("downtime_sec"), qint64(std::chrono::floor<std::chrono::seconds>(downtime).count()) } };
    report.tags = { { QStringLiteral("recovery_cause"), cause } };
    report.level = SentryLevel::info;
    report.appExclusive = true;
    co_await emitReport(std::move(report));
}

// Does not check the sentinel itself; the caller must already have established what the fixed
// reason text states.
QCoro::Task<> CoachFailureReporter::reportSentinelDead()
{
    CoachFailureReport report;
    report.failureClass = CoachFailureClass::sentinelDead;
    report.message = QStringLiteral("Coach Sentinel is dead or was never spawned");
    report.fingerprint = { QStringLiteral("sentinel_dead") };
    report.extras = { { QStringLiteral("reason"),
        QStringLiteral("sentinel.json beacon stale/absent and the Sentinel pid is gone while a match is live") } };
    report.appExclusive = true;
    co_await emitReport(std::move(report));
}

QCoro::Task<> CoachFailureReporter::reportObservabilityMisconfig(
    QString appRuntimeDir, std::optional<QString> coachRuntimeDir, QStringList problems)
{
    CoachFailureReport report;
    report.failureClass = CoachFailureClass::observabilityMisconfigured;
    report.message = QStringLiteral("Coach observability misconfigured — app/coach runtime contract disagrees");
    report.fingerprint = { QStringLiteral("observability_misconfigured") };
    report.extras = { { QStringLiteral("problems"), problems }, { QStringLiteral("app_runtime_dir"), appRuntimeDir } };
    if (coachRuntimeDir)
        report.extras.insert(QStringLiteral("coach_runtime_dir"), *coachRuntimeDir);
    report.appExclusive = true;
    co_await emitReport(std::move(report));
}

// Takes the heartbeat on disk as the previous run's, so it has to run before a new coach writes
// its own. It reports when a heartbeat exists, isAbnormalPriorSession judges the end abnormal and
// no announced stop accounts for it.
QCoro::Task<> CoachFailureReporter::reportAbnormalPriorExitIfAny()
{
    CoachFailureReport report;
    try {
        const CoachPersistedState state(runtimeDir());
        const std::optional<CoachHeartbeat> heartbeat = state.readHeartbeat();
        if (!heartbeat)
            co_return;
        const bool marker = state.hasCleanExitMarker();
        const bool session = state.readSession().has_value();
        if (!isAbnormalPriorSession(marker, heartbeat->ts, m_deps.clock->now().toUTC(), session))
            co_return;
        if (priorExitWasExpected(state.readShutdownExpectedHint(), heartbeat->ts))
            co_return;
        report.failureClass = CoachFailureClass::coachCrashed;
        report.message = QStringLiteral("Coach from a previous session exited without a clean marker");
        report.coachState = heartbeat->state;
        report.matchId = heartbeat->matchId;
        // Starts with coach_exit like reportCrashed, so a crash found at the next start groups
        // with one seen live in the same state. Without a state the fingerprint says "unknown",
        // while the coach_state tag is left out.
        report.fingerprint = { QStringLiteral("coach_exit"), heartbeat->state.value_or(QStringLiteral("unknown")) };
        report.extras = { { QStringLiteral("detected_at"), QStringLiteral("boot") } };
        report.heartbeat = heartbeat->toContext();
        report.withFaulthandlerTail = true;
    } catch (...) {
        co_return;
    }
    co_await emitReport(std::move(report));
}

// The failureClass field keeps its default, because relaySpooled does not send it; the entry's own
// class travels as a tag.
CoachFailureReport CoachFailureReporter::spooledReport(const Json &entry)
{
    CoachFailureReport report;
    const Json &fingerprint = jsonAt(entry, "fingerprint");
    const std::optional<QString> failureClass = coach_files::anyAsText(jsonAt(entry, "failure_class"));
    if (fingerprint.is_array()) {
        for (const Json &part : fingerprint)
            report.fingerprint << jsonText(part);
    } else {
        // An entry without a fingerprint array is grouped by its class: "coach_hung" gives
        // coach_spooled, coach_hung, and no class at all gives coach_spooled, event.
        report.fingerprint = { QStringLiteral("coach_spooled"), failureClass.value_or(QStringLiteral("event")) };
    }
    report.message
        = coach_files::anyAsText(jsonAt(entry, "message")).value_or(QStringLiteral("Relayed coach event (spooled)"));
    report.tags.insert(QStringLiteral("reporter"), kCoachReporterName);
    report.tags.insert(QStringLiteral("component"), kFrontendMonitorComponent);
    report.tags.insert(QStringLiteral("relayed_by"), kFrontendMonitorComponent);
    if (failureClass)
        report.tags.insert(QStringLiteral("failure_class"), *failureClass);
    // The entry's tags come after the defaults above and replace them, so an event can name its
    // own reporter and component.
    const Json &tags = jsonAt(entry, "tags");
    if (tags.is_object())
        for (auto it = tags.begin(); it != tags.end(); ++it)
            report.tags.insert(toQString(it.key()), jsonText(it.value()));
    const Json &extra = jsonAt(entry, "extra");
    if (extra.is_object())
        for (auto it = extra.begin(); it != extra.end(); ++it)
            report.extras.insert(toQString(it.key()), jsonToVariant(it.value()));
    // Set after the entry's extras, so the entry's id and time win over extras that happen to use
    // these names.
    report.extras.insert(QStringLiteral("spooled_id"), jsonToVariant(jsonAt(entry, "id")));
    report.extras.insert(QStringLiteral("spooled_ts"), jsonToVariant(jsonAt(entry, "ts")));
    const Json &level = jsonAt(entry, "level");
    // Just these two texts are recognised. Anything else, a missing level or "info" included, is
    // sent as an error.
    report.level = level == "warning" ? SentryLevel::warning
        : level == "fatal"            ? SentryLevel::fatal
                                      : SentryLevel::error;
    return report;
}

// Gives drainSpool its verdict on one entry. True means that the capture call finished without
// throwing, not that the event has left the machine.
QCoro::Task<bool> CoachFailureReporter::relaySpooled(Json entry)
{
    try {
        if (!m_deps.sentry)
            co_return false;
        const CoachFailureReport report = spooledReport(entry);
        co_await m_deps.sentry->captureCoachFailure(
            report.message, report.extras, report.fingerprint, report.level, report.tags);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

// The spool is drained before the outbox, each in its own try block, so a failure in the first
// does not keep the second from running. Without a sender the outbox is left untouched.
QCoro::Task<> CoachFailureReporter::relaySpoolAndForensics(std::optional<OutboxSender> outboxSender)
{
    std::optional<CoachPersistedState> state;
    try {
        state.emplace(runtimeDir());
    } catch (...) {
        co_return;
    }
    try {
        co_await state->drainSpool([this](Json entry) { return relaySpooled(std::move(entry)); });
    } catch (...) { }
    if (!outboxSender)
        co_return;
    try {
        OutboxSender send = *outboxSender;
        // A lambda's captures live in the closure and not in the coroutine's frame, so the
        // closure, with its copy of the sender, must outlive each call made through it.
        co_await state->drainOutbox([send](Json entry) -> QCoro::Task<bool> {
            // A throwing sender counts as a failed delivery of this entry, so drainOutbox receives
            // false instead of an exception.
            try {
                co_return co_await send(std::move(entry));
            } catch (...) {
                co_return false;
            }
        });
    } catch (...) { }
}

} // namespace quorvalis
