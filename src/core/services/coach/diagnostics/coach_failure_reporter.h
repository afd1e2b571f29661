#pragma once

// Every way in which the coach fails, and its automatic recovery, as one
// error report of a fixed shape. Reports carry the coach's incident id, the
// failure episode its own monitors share (so reports of one failure from
// both sides group together) and the trajectory of its last five minutes.
// Consent is the error-reporting service's to check: without it nothing
// leaves, and queued coach events are still consumed.

#include "core/services/coach/link/coach_runtime_files.h"
#include "core/services/telemetry/sentry_event.h"
#include "core/utils/clock.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace quorvalis {

class SentryService;

enum class CoachFailureClass {
    coachWontLaunch,
    coachWontStart,
    coachCrashed,
    coachHung,
    sentinelDead,
    observabilityMisconfigured,
    coachRecovered,
    coachRestartPaused,
};
QString coachFailureClassText(CoachFailureClass failureClass);

// The application side's name in the `reporter` tag and in the forensics
// bookkeeping file.
inline const QString kCoachReporterName = QStringLiteral("desktop_app");
inline const QString kFrontendMonitorComponent = QStringLiteral("frontend_monitor");

// One report before it is sent; public so the shapes can be tested alone.
struct CoachFailureReport
{
    CoachFailureClass failureClass = CoachFailureClass::coachCrashed;
    QString message;
    QStringList fingerprint;
    QVariantMap extras;
    QMap<QString, QString> tags;
    SentryLevel level = SentryLevel::error;
    // Application-only reports do not read the episode or the sentinel.
    bool appExclusive = false;
    std::optional<QString> coachState;
    std::optional<QString> matchId;
    // The heartbeat's context map, for the heartbeat-based reports.
    std::optional<QVariantMap> heartbeat;
    bool withFaulthandlerTail = false;
};

class CoachFailureReporter
{
public:
    // One outbox entry re-posted; true when it was delivered.
    using OutboxSender = std::function<QCoro::Task<bool>(Json entry)>;

    struct Dependencies
    {
        SentryService *sentry = nullptr;
        Clock *clock = &Clock::system();
        // Resolved on the first report and kept.
        std::function<CoachRuntimeDir()> runtimeDir = [] { return CoachRuntimeDir::resolve(); };
    };

    struct HungDetails
    {
        std::optional<QString> coachState;
        QVariantMap extras;
        std::optional<double> heartbeatAgeSec;
        std::optional<QString> matchId;
        std::optional<QString> message;
    };

    static inline const QString kDefaultHungMessage
        = QStringLiteral("Coach hung — heartbeat stalled while a match is live");
    // The process-start call named in the won't-launch message.
    static inline const QString kProcessStartCall = QStringLiteral("QProcess::start");

    explicit CoachFailureReporter(Dependencies dependencies);

    static CoachFailureReporter &instance();
    static void setInstance(CoachFailureReporter *reporter);

    // Start-up: a coach of the previous run that died without its clean-exit
    // marker and without an announced stop.
    QCoro::Task<> reportAbnormalPriorExitIfAny();
    // The coach's spool as error reports, then (with a sender) its outbox.
    QCoro::Task<> relaySpoolAndForensics(std::optional<OutboxSender> outboxSender = std::nullopt);

    QCoro::Task<> reportCrashed(int exitCode);
    QCoro::Task<> reportHung(HungDetails details = {});
    // The HTTP watchdog's hang, for reportHung.
    static HungDetails httpWatchdogHang(qint64 silentSec, int failedProbes);
    QCoro::Task<> reportWontStart(std::optional<QString> coachState, std::optional<QString> reason);
    QCoro::Task<> reportWontLaunch(QString executablePath, QString error);
    // `limit`: "burst", "hourly" or "plugin_restart".
    QCoro::Task<> reportRestartPaused(QString cause, QString limit, int restartsInWindow);
    QCoro::Task<> reportRecovered(int attempts, QString cause, std::chrono::milliseconds downtime);
    QCoro::Task<> reportSentinelDead();
    QCoro::Task<> reportObservabilityMisconfig(
        QString appRuntimeDir, std::optional<QString> coachRuntimeDir, QStringList problems);

    // The error report a spooled coach event becomes.
    static CoachFailureReport spooledReport(const Json &entry);

    CoachRuntimeDir runtimeDir();

private:
    QCoro::Task<> emitReport(CoachFailureReport report);
    QCoro::Task<bool> relaySpooled(Json entry);
    std::optional<CoachHeartbeat> currentHeartbeat();

    Dependencies m_deps;
    std::optional<CoachRuntimeDir> m_runtimeDir;
};

} // namespace quorvalis
