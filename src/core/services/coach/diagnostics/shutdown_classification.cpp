/*
 * Works out why the previous coach run died and reports it once. BootForensicsService::run drives
 * it all: files left in the runtime directory give the last sign of life, a system scan gives
 * events and GPU adapters, classifyShutdown settles on one reason, and buildForensicsReport shapes
 * what telemetry receives. The local files are judged first, so the scan runs only when they leave
 * the ending unexplained. Two marker files carry state between runs: one names the boot already
 * examined, the other the time of the last reported event. When there is a report to send, both
 * are written only after the telemetry call returns.
 */
#include "core/services/coach/diagnostics/shutdown_classification.h"

#include "core/services/coach/diagnostics/coach_failure_reporter.h"
#include "core/services/telemetry/secret_redactor.h"
#include "core/services/telemetry/sentry_service.h"

#include <QFuture>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtConcurrent>
#include <qcorofuture.h>

#include <cmath>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcBootForensics, "quorvalis.coach.forensics")

namespace {

// Not owned. It holds what setInstance was given, or the static fallback that instance() creates.
BootForensicsService *g_instance = nullptr;

// Counted in UTF-16 units, as QString::size does, and applied after redaction.
constexpr qsizetype kMaxEventMessageChars = 4000;

// Lower case without padding: 278 becomes "0x116". The unsigned cast makes a negative code print
// as its 64-bit two's complement rather than with a minus sign.
QString hexCode(qint64 code)
{
    return QStringLiteral("0x") + QString::number(quint64(code), 16);
}

// Stop codes that classifyShutdown treats as a GPU reset instead of a plain bugcheck. A missing
// code gives false.
bool isGpuBugcheck(const std::optional<qint64> &code)
{
    return code && (*code == 0x113 || *code == 0x116 || *code == 0x117 || *code == 0x119 || *code == 0x141);
}

} // namespace

// The text goes into the report's fingerprint and its shutdown_reason tag, so renaming one changes
// how later reports are grouped.
QString shutdownReasonText(ShutdownReason reason)
{
    switch (reason) {
    case ShutdownReason::gpuTdr:
        return QStringLiteral("gpu_tdr");
    case ShutdownReason::bugcheck:
        return QStringLiteral("bugcheck");
    case ShutdownReason::hardwareFault:
        return QStringLiteral("hardware_fault");
    case ShutdownReason::powerLoss:
        return QStringLiteral("power_loss");
    case ShutdownReason::dirtyShutdown:
        return QStringLiteral("dirty_shutdown");
    case ShutdownReason::nativeCrash:
        return QStringLiteral("native_crash");
    case ShutdownReason::osDeclaredHang:
        return QStringLiteral("os_declared_hang");
    case ShutdownReason::oom:
        return QStringLiteral("oom");
    case ShutdownReason::abnormalExit:
        return QStringLiteral("abnormal_exit");
    case ShutdownReason::userShutdown:
        return QStringLiteral("user_shutdown");
    case ShutdownReason::suspend:
        return QStringLiteral("suspend");
    case ShutdownReason::none:
        return QStringLiteral("none");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new reason is left out.
    return {};
}

// Surrounding white space is ignored. "278" gives 278 and "0x116" gives 278 too; a sign is
// accepted only on the decimal form, and the "x" must be lower case.
std::optional<qint64> parseEventInteger(const QString &raw)
{
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?\d+$)"));
    static const QRegularExpression hex(QStringLiteral(R"(^0x[0-9a-fA-F]+$)"));
    const QString text = raw.trimmed();
    bool ok = false;
    qint64 value = 0;
    if (decimal.match(text).hasMatch())
        value = text.toLongLong(&ok, 10);
    else if (hex.match(text).hasMatch())
        value = text.mid(2).toLongLong(&ok, 16);
    // False both when neither pattern matched and when the digits overflow qint64, so
    // "0xffffffffffffffff" is none and not -1.
    if (!ok)
        return std::nullopt;
    return value;
}

namespace win_event {

// The provider is checked along with the id because event ids are unique only within one provider.
bool isUserShutdown(const WinEvent &event)
{
    return (event.id == 1074 && event.provider.contains(QLatin1String("User32")))
        || (event.id == 6006 && event.provider.contains(QLatin1String("EventLog")));
}

bool isKernelPower41(const WinEvent &event)
{
    return event.id == 41 && event.provider.contains(QLatin1String("Kernel-Power"));
}

bool isSuspendOrResume(const WinEvent &event)
{
    return (event.id == 42 || event.id == 107) && event.provider.contains(QLatin1String("Kernel-Power"));
}

bool isWhea(const WinEvent &event)
{
    return event.provider.contains(QLatin1String("WHEA-Logger"));
}

// classifyShutdown prefers such an event over any other WHEA record.
bool isFatalWhea(const WinEvent &event)
{
    return isWhea(event) && event.id == 18;
}

// The button value is the seventh property, so a record with fewer has nothing to read. A missing
// or unreadable value counts as not pressed, which leaves power loss possible as a reason.
bool powerButtonPressed(const WinEvent &event)
{
    if (!isKernelPower41(event) || event.properties.size() <= 6)
        return false;
    const std::optional<qint64> pressed = parseEventInteger(event.properties.at(6));
    return pressed && *pressed != 0;
}

// A zero code comes back as 0, not as none, so callers have to test for both.
std::optional<qint64> kernelPowerBugcheckCode(const WinEvent &event)
{
    if (!isKernelPower41(event) || event.properties.isEmpty())
        return std::nullopt;
    return parseEventInteger(event.properties.first());
}

// For id 1001 the code is searched in the message text, hex before decimal; for Kernel-Power 41 it
// is the first property. A message with "0x00000116" gives 278.
std::optional<qint64> bugcheckCode(const WinEvent &event)
{
    if (event.id == 1001) {
        static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]{1,8}"));
        static const QRegularExpression words(
            QStringLiteral(R"(bug ?check was:?\s*(\d+))"), QRegularExpression::CaseInsensitiveOption);
        // No conversion check is needed: the pattern allows at most eight hex digits, which fit in
        // qint64.
        if (const QRegularExpressionMatch match = hex.match(event.message); match.hasMatch())
            return match.captured(0).mid(2).toLongLong(nullptr, 16);
        // The decimal form has no limit on its digits, so here an overflow is possible and falls
        // through to none.
        if (const QRegularExpressionMatch match = words.match(event.message); match.hasMatch()) {
            bool ok = false;
            const qint64 code = match.captured(1).toLongLong(&ok, 10);
            if (ok)
                return code;
        }
    }
    const std::optional<qint64> kernel = kernelPowerBugcheckCode(event);
    // Zero in event 41 means that no stop code was recorded, so it must not pass for a bugcheck.
    if (kernel && *kernel != 0)
        return kernel;
    return std::nullopt;
}

// The labelled name wins and ends at a comma or space: "Faulting module name: ntdll.dll, version"
// gives "ntdll.dll". Without that label, the first .dll or .exe name in the message is taken.
std::optional<QString> faultingModule(const WinEvent &event)
{
    if (event.id != 1000)
        return std::nullopt;
    static const QRegularExpression named(QStringLiteral(R"([Ff]aulting module name:\s*([^\s,]+))"));
    static const QRegularExpression file(QStringLiteral(R"(([A-Za-z0-9_.-]+\.(?:dll|exe)))"));
    if (const QRegularExpressionMatch match = named.match(event.message); match.hasMatch())
        return match.captured(1);
    if (const QRegularExpressionMatch match = file.match(event.message); match.hasMatch())
        return match.captured(1);
    return std::nullopt;
}

// The text is lowered before the search, so names in the list must be lower case. When several
// occur, the earliest in the list wins, not the earliest in the text. gpuVendor maps these names
// to vendors, so a new one needs an entry there too.
std::optional<QString> gpuDriver(const WinEvent &event)
{
    const QString haystack = (event.provider + QLatin1Char(' ') + event.message).toLower();
    for (const char *driver : { "nvlddmkm", "amdkmdag", "atikmdag", "igdkmd64", "igfx" })
        if (haystack.contains(QLatin1String(driver)))
            return QString::fromLatin1(driver);
    return std::nullopt;
}

} // namespace win_event

// abnormalExit is excluded because it is the fallback reason, reached without any event that
// explains the ending.
bool ShutdownClassification::shouldReport() const
{
    return reason != ShutdownReason::none && reason != ShutdownReason::suspend && reason != ShutdownReason::userShutdown
        && reason != ShutdownReason::abnormalExit;
}

bool eventCorrelates(
    const std::optional<QDateTime> &bootTime, const WinEvent &event, const std::optional<double> &lastAlive)
{
    // An event without a time can't be placed before or after anything, so it never correlates.
    if (!event.timeCreated)
        return false;
    const qint64 created = event.timeCreated->toMSecsSinceEpoch();
    if (bootTime && created >= bootTime->toMSecsSinceEpoch())
        return false;
    // Without a usable last sign of life there is no window to apply, and an event that got this
    // far is accepted.
    if (lastAlive && *lastAlive > 0) {
        const qint64 alive = qint64(std::llround(*lastAlive * 1000.0));
        // Both ends are inclusive. With a last sign of life at 1000.0 s, events from 995,000 ms to
        // 1,300,000 ms are accepted: five seconds before, five minutes after.
        return created >= alive - 5'000 && created <= alive + 300'000;
    }
    return true;
}

namespace {

// Negative when the event came shortly before the last sign of life: an event at 998,000 ms
// against 1000.0 s gives -2.0. None when either time is missing.
std::optional<double> gapOf(const std::optional<WinEvent> &event, const std::optional<double> &lastAlive)
{
    if (!event || !event->timeCreated || !lastAlive || !(*lastAlive > 0))
        return std::nullopt;
    return (double(event->timeCreated->toMSecsSinceEpoch()) - *lastAlive * 1000.0) / 1000.0;
}

// Takes the first match in list order and returns a copy, so the result does not depend on the
// list staying alive.
template<typename Predicate>
std::optional<WinEvent> firstWhere(const QList<WinEvent> &events, Predicate predicate)
{
    for (const WinEvent &event : events)
        if (predicate(event))
            return event;
    return std::nullopt;
}

} // namespace

// The order of the tests is the ranking of the evidence, and the first that matches decides. One
// crash can leave several records: a 1001 event with code 0x116 also satisfies the bugcheck test,
// so the GPU test has to come before it.
ShutdownClassification classifyShutdown(const std::optional<QDateTime> &bootTime, const QList<WinEvent> &events,
    const QList<GpuAdapterHealth> &adapters, const std::optional<double> &lastAlive)
{
    using namespace win_event;
    QList<WinEvent> correlating;
    for (const WinEvent &event : events)
        if (eventCorrelates(bootTime, event, lastAlive))
            correlating.append(event);
    // One adapter with code 43 is enough. It never decides the reason; it is only carried along in
    // the result.
    bool code43 = false;
    for (const GpuAdapterHealth &adapter : adapters)
        code43 = code43 || adapter.configManagerErrorCode == 43;

    ShutdownClassification result;
    // Fills the shared result in place. Branches with nothing to add return the copy it hands
    // back; the others ignore that copy, set further fields on result and return it.
    const auto decide = [&](ShutdownReason reason, const WinEvent &event) {
        result.reason = reason;
        result.event = event;
        result.gapSec = gapOf(event, lastAlive);
        result.gpuCfgErrorCode43 = code43;
        return result;
    };
    const auto byId
        = [&](qint64 id) { return firstWhere(correlating, [id](const WinEvent &e) { return e.id == id; }); };

    const std::optional<WinEvent> gpuBugcheck
        = firstWhere(correlating, [](const WinEvent &e) { return isGpuBugcheck(bugcheckCode(e)); });
    const std::optional<WinEvent> reset
        = firstWhere(correlating, [](const WinEvent &e) { return e.id == 4101 || e.id == 4098 || e.id == 153; });
    if (gpuBugcheck || reset) {
        // With both kinds present the bugcheck becomes the deciding event, so the event and gap
        // describe it, while the driver name is still sought in the reset event first.
        decide(ShutdownReason::gpuTdr, gpuBugcheck ? *gpuBugcheck : *reset);
        result.bugcheckCode = gpuBugcheck ? bugcheckCode(*gpuBugcheck) : std::nullopt;
        result.gpuDriver = reset ? gpuDriver(*reset) : std::nullopt;
        // Covers a reset event that names no known driver as well as a bugcheck without any reset
        // event.
        if (!result.gpuDriver)
            result.gpuDriver = gpuDriver(*result.event);
        return result;
    }
    // A 1001 event is preferred. Kernel-Power 41 stands in only when its code is present and not
    // zero.
    std::optional<WinEvent> blueScreen = byId(1001);
    if (!blueScreen)
        blueScreen = firstWhere(correlating, [](const WinEvent &e) {
            const std::optional<qint64> code = kernelPowerBugcheckCode(e);
            return isKernelPower41(e) && code && *code != 0;
        });
    if (blueScreen) {
        decide(ShutdownReason::bugcheck, *blueScreen);
        // May stay empty: a 1001 message without a readable code is still classified as a
        // bugcheck.
        result.bugcheckCode = bugcheckCode(*blueScreen);
        return result;
    }
    // Two passes, so that a fatal record wins even when a lesser one comes earlier in the list.
    std::optional<WinEvent> hardware = firstWhere(correlating, isFatalWhea);
    if (!hardware)
        hardware = firstWhere(correlating, isWhea);
    if (hardware) {
        decide(ShutdownReason::hardwareFault, *hardware);
        // This is the event id, for example 18, not an error code from the record.
        result.wheaError = hardware->id;
        return result;
    }
    // Events 41 with a real stop code were taken above, so those left have a zero or unreadable
    // one. A pressed power button rules out power loss and lets the later tests decide.
    if (const std::optional<WinEvent> power = firstWhere(correlating,
            [](const WinEvent &e) { return isKernelPower41(e) && !bugcheckCode(e) && !powerButtonPressed(e); }))
        return decide(ShutdownReason::powerLoss, *power);
    if (const std::optional<WinEvent> dirty = byId(6008))
        return decide(ShutdownReason::dirtyShutdown, *dirty);
    if (const std::optional<WinEvent> crash = byId(1000)) {
        decide(ShutdownReason::nativeCrash, *crash);
        result.faultingModule = faultingModule(*crash);
        return result;
    }
    if (const std::optional<WinEvent> hang = byId(1002))
        return decide(ShutdownReason::osDeclaredHang, *hang);
    if (const std::optional<WinEvent> exhaustion = byId(2004))
        return decide(ShutdownReason::oom, *exhaustion);
    // Only the reason is set, since shouldReport rejects it and no report will need the event.
    if (firstWhere(correlating, isUserShutdown)) {
        result.reason = ShutdownReason::userShutdown;
        return result;
    }
    // The emptiness check matters: all_of is true for an empty list, which would turn "no events"
    // into a suspend. A single event of another kind also rules it out.
    if (!correlating.isEmpty() && std::all_of(correlating.begin(), correlating.end(), [](const WinEvent &e) {
            return isSuspendOrResume(e);
        })) {
        result.reason = ShutdownReason::suspend;
        return result;
    }
    result.reason = ShutdownReason::abnormalExit;
    result.gpuCfgErrorCode43 = code43;
    return result;
}

// The driver named by the event outranks the adapter list. Otherwise only the first adapter
// counts, so a machine listing an Intel adapter before an NVIDIA one gives "intel".
std::optional<QString> gpuVendor(const ShutdownClassification &classification, const QList<GpuAdapterHealth> &adapters)
{
    if (classification.gpuDriver) {
        const QString &driver = *classification.gpuDriver;
        if (driver == QLatin1String("nvlddmkm"))
            return QStringLiteral("nvidia");
        if (driver == QLatin1String("amdkmdag") || driver == QLatin1String("atikmdag"))
            return QStringLiteral("amd");
        if (driver == QLatin1String("igdkmd64") || driver == QLatin1String("igfx"))
            return QStringLiteral("intel");
    }
    if (adapters.isEmpty())
        return std::nullopt;
    const QString name = adapters.first().name.toLower();
    if (name.contains(QLatin1String("nvidia")) || name.contains(QLatin1String("geforce"))
        || name.contains(QLatin1String("rtx")))
        return QStringLiteral("nvidia");
    if (name.contains(QLatin1String("amd")) || name.contains(QLatin1String("radeon")))
        return QStringLiteral("amd");
    if (name.contains(QLatin1String("intel")))
        return QStringLiteral("intel");
    return std::nullopt;
}

ForensicsReport buildForensicsReport(const ForensicsReportInput &input)
{
    const ShutdownClassification &c = input.classification;
    ForensicsReport report;
    switch (c.reason) {
    case ShutdownReason::gpuTdr:
        report.message = QStringLiteral("gpu_tdr_during_session");
        break;
    case ShutdownReason::bugcheck:
        report.message = QStringLiteral("bsod_during_session");
        break;
    case ShutdownReason::hardwareFault:
        report.message = QStringLiteral("hardware_fault_during_session");
        break;
    case ShutdownReason::powerLoss:
        report.message = QStringLiteral("power_loss_during_session");
        break;
    case ShutdownReason::dirtyShutdown:
        report.message = QStringLiteral("dirty_shutdown_during_session");
        break;
    // Native crashes, declared hangs and memory exhaustion share this message; the shutdown_reason
    // tag and the fingerprint keep them apart.
    default:
        report.message = QStringLiteral("system_shutdown_during_session");
        break;
    }
    report.level = c.reason == ShutdownReason::powerLoss || c.reason == ShutdownReason::dirtyShutdown
        ? SentryLevel::warning
        : SentryLevel::fatal;
    // A GPU reset with code 278 gives { "gpu_tdr", "0x116" }; without a code only the reason
    // remains, which makes a separate group.
    report.fingerprint = { shutdownReasonText(c.reason) };
    if (c.bugcheckCode)
        report.fingerprint << hexCode(*c.bugcheckCode);

    // Power loss and dirty shutdown keep this general class although their messages are specific.
    QString failureClass = QStringLiteral("system_shutdown_during_session");
    if (c.reason == ShutdownReason::gpuTdr || c.reason == ShutdownReason::bugcheck
        || c.reason == ShutdownReason::hardwareFault)
        failureClass = report.message;
    report.tags = {
        { QStringLiteral("reporter"), kCoachReporterName },
        { QStringLiteral("component"), QStringLiteral("boot_forensics") },
        { QStringLiteral("failure_class"), failureClass },
        { QStringLiteral("shutdown_reason"), shutdownReasonText(c.reason) },
        { QStringLiteral("tdr_seen"),
            c.reason == ShutdownReason::gpuTdr ? QStringLiteral("true") : QStringLiteral("false") },
        { QStringLiteral("gpu_cfg_error_code_43"),
            c.gpuCfgErrorCode43 ? QStringLiteral("true") : QStringLiteral("false") },
    };
    // An unset value leaves the tag out, so a missing tag means unknown.
    const auto tagWhen = [&report](const char *key, const std::optional<QString> &value) {
        if (value)
            report.tags.insert(QString::fromLatin1(key), *value);
    };
    tagWhen("incident_id", input.incidentId);
    tagWhen("bugcheck_code", c.bugcheckCode ? std::optional(hexCode(*c.bugcheckCode)) : std::nullopt);
    tagWhen("whea_error", c.wheaError ? std::optional(QString::number(*c.wheaError)) : std::nullopt);
    tagWhen("gpu_vendor", gpuVendor(c, input.scan.gpu));
    tagWhen("faulting_module", c.faultingModule);
    tagWhen("coach_state_at_death", input.heartbeat ? input.heartbeat->state : std::nullopt);

    if (c.event) {
        // Event messages carry whatever the failing program wrote, a token
        // among it as likely as not.
        QString message = SecretRedactor::redact(c.event->message);
        // The cut comes after redaction on purpose: cutting first could split a secret at the
        // limit and leave a piece that the redactor no longer recognises.
        if (message.size() > kMaxEventMessageChars)
            message = message.left(kMaxEventMessageChars) + QStringLiteral("…");
        report.extras.insert(QStringLiteral("os_event"),
            QVariantMap { { QStringLiteral("id"), c.event->id }, { QStringLiteral("provider"), c.event->provider },
                { QStringLiteral("time_created"),
                    c.event->timeCreated ? QVariant(isoUtc(*c.event->timeCreated)) : QVariant() },
                { QStringLiteral("message"), message } });
    }
    if (c.minidump)
        report.extras.insert(QStringLiteral("minidump"), c.minidump->toJson());
    if (c.gapSec)
        report.extras.insert(QStringLiteral("seconds_between_last_heartbeat_and_shutdown"), *c.gapSec);
    if (input.scan.bootTime)
        report.extras.insert(QStringLiteral("current_boot_time"), isoUtc(*input.scan.bootTime));
    QStringList broken;
    QVariantList adapters;
    for (const GpuAdapterHealth &adapter : input.scan.gpu) {
        if (adapter.configManagerErrorCode == 43)
            broken << adapter.name;
        adapters << adapter.toJson();
    }
    if (!broken.isEmpty())
        report.extras.insert(QStringLiteral("gpu_broken_adapters"), broken);
    // Present even when the list is empty, unlike gpu_broken_adapters.
    report.extras.insert(QStringLiteral("gpu_adapters"), adapters);
    if (input.heartbeat && input.heartbeat->matchId)
        report.extras.insert(QStringLiteral("coach_match_id"), *input.heartbeat->matchId);
    // Counts all events the scan returned, not just those that correlated.
    report.extras.insert(QStringLiteral("event_count"), qint64(input.scan.events.size()));
    if (input.trajectory.sampleCount > 0)
        report.forensics = QVariantMap { { QStringLiteral("trajectory"), input.trajectory.toContext() } };
    return report;
}

BootForensicsService::BootForensicsService(Dependencies dependencies) : m_deps(std::move(dependencies))
{ }

// The fallback is static, so it is built at most once and is found again after
// setInstance(nullptr).
BootForensicsService &BootForensicsService::instance()
{
    if (!g_instance) {
        static BootForensicsService fallback(Dependencies { &SentryService::instance() });
        g_instance = &fallback;
    }
    return *g_instance;
}

// Takes no ownership: the service must outlive its use through instance(), or be replaced before
// it is destroyed.
void BootForensicsService::setInstance(BootForensicsService *service)
{
    g_instance = service;
}

// Resolved on first use and kept, so one service reads and writes its markers in the same
// directory throughout.
CoachRuntimeDir BootForensicsService::runtimeDir()
{
    if (!m_runtimeDir)
        m_runtimeDir = m_deps.runtimeDir();
    return *m_runtimeDir;
}

namespace {

// What a run reads before it decides whether to ask the system at all.
struct PriorRun
{
    std::optional<CoachHeartbeat> heartbeat;
    std::optional<CoachSession> session;
    bool cleanExit = false;
    std::optional<double> shutdownHint;
    std::optional<QString> incidentId;
    QList<FlightRecorderSample> tail;
};

// Runs on a worker thread, so it works from the directory alone and touches no member of the
// service.
PriorRun readPriorRun(const CoachRuntimeDir &dir)
{
    const CoachPersistedState state(dir);
    PriorRun prior;
    prior.heartbeat = state.readHeartbeat();
    prior.session = state.readSession();
    prior.cleanExit = state.hasCleanExitMarker();
    prior.shutdownHint = state.readShutdownExpectedHint();
    prior.incidentId = state.readIncidentId();
    prior.tail = state.readFlightRecorderTail();
    return prior;
}

// QSaveFile replaces the target only on commit, so a reader finds the old content or the new, not
// half a file. Failures are silent; a lost marker means that the next run may look at the same
// boot again.
void writeJsonFile(const QString &path, const Json &object)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(toPrettyJson(object));
    file.commit();
}

} // namespace

// Marks this boot as examined. run() compares boot_time as text, so both places must format it
// with isoUtc.
void BootForensicsService::writeDone(const CoachRuntimeDir &dir, const std::optional<QDateTime> &bootTime) const
{
    const double now = double(m_deps.clock->now().toMSecsSinceEpoch()) / 1000.0;
    Json done = Json::object();
    done["boot_time"] = bootTime ? Json(toStdString(isoUtc(*bootTime))) : Json(nullptr);
    done["done_by"] = toStdString(kCoachReporterName);
    done["ts"] = now;
    writeJsonFile(dir.forensicsDonePath(), done);
}

// Also returns reasons that are not reported, such as userShutdown. Its body sits in one try
// block, so a failure gives none instead of reaching the caller.
QCoro::Task<std::optional<ShutdownReason>> BootForensicsService::run()
{
    try {
        const CoachRuntimeDir dir = runtimeDir();
        // The flight recorder file can be large and reading it blocks, hence the worker. The
        // directory is captured by value and does not depend on this object.
        QFuture<PriorRun> reading = QtConcurrent::run([dir] { return readPriorRun(dir); });
        const PriorRun prior = co_await reading;
        const QDateTime now = m_deps.clock->now().toUTC();
        const std::optional<double> heartbeatTs
            = prior.heartbeat ? std::optional<double>(prior.heartbeat->ts) : std::nullopt;
        if (!isAbnormalPriorSession(prior.cleanExit, heartbeatTs, now, prior.session.has_value()))
            co_return std::nullopt;
        const TrajectorySummary trajectory = analyzeTrajectory(prior.tail);
        // The heartbeat is preferred. The recorder's last sample stands in for it, which relies on
        // the tail being sorted by ts.
        std::optional<double> lastAlive = heartbeatTs;
        if (!lastAlive && !prior.tail.isEmpty())
            lastAlive = prior.tail.last().ts;
        if (priorExitWasExpected(prior.shutdownHint, lastAlive))
            co_return std::nullopt;

        // The default looks back six hours and two minutes. A last sign of life at 1,000,000 s
        // starts the scan at 999,880 s instead; failing that, the session's start is used. The
        // 120-second margin is wider than the five seconds eventCorrelates allows, so no matching
        // event is lost before the window.
        double windowStartSec = double(now.toMSecsSinceEpoch()) / 1000.0 - 21'720.0;
        if (lastAlive && *lastAlive > 0)
            windowStartSec = *lastAlive - 120.0;
        else if (prior.session && prior.session->coachStartTs && *prior.session->coachStartTs > 0)
            windowStartSec = *prior.session->coachStartTs - 120.0;
        const qint64 windowStartMs = qint64(std::llround(windowStartSec * 1000.0));

        const ForensicsScan scan = co_await m_deps.scan(windowStartMs);

        // This check has to follow the scan, which supplies the boot time. When that is unknown,
        // only the event time below guards against a repeated report.
        if (scan.bootTime) {
            const std::optional<Json> done = coach_files::readJsonObjectFile(dir.forensicsDonePath());
            if (done && asString(jsonAt(*done, "boot_time")) == isoUtc(*scan.bootTime))
                co_return std::nullopt;
        }

        ShutdownClassification classification = classifyShutdown(scan.bootTime, scan.events, scan.gpu, lastAlive);
        if (scan.minidump
            && (classification.reason == ShutdownReason::bugcheck || classification.reason == ShutdownReason::gpuTdr))
            classification.minidump = scan.minidump;
        // Nothing is sent, but the boot is still marked, so another coach start in the same boot
        // ends at the check above.
        if (!classification.shouldReport()) {
            writeDone(dir, scan.bootTime);
            co_return classification.reason;
        }
        // A reportable reason always rests on a correlating event, and those have a time.
        const std::optional<QDateTime> eventTime
            = classification.event ? classification.event->timeCreated : std::nullopt;
        if (eventTime) {
            const std::optional<Json> last = coach_files::readJsonObjectFile(dir.lastForensicsScanPath());
            const std::optional<QString> lastText = last ? asString(jsonAt(*last, "last_event_ts")) : std::nullopt;
            const std::optional<QDateTime> lastTime = lastText ? parseIsoUtc(*lastText) : std::nullopt;
            // An equal time counts as already reported. This catches an event seen again when the
            // boot marker is absent or names another boot.
            if (lastTime && *lastTime >= *eventTime) {
                writeDone(dir, scan.bootTime);
                co_return std::nullopt;
            }
        }

        // The fields are filled by position, so this list must follow the member order of
        // ForensicsReportInput.
        const ForensicsReport report
            = buildForensicsReport({ classification, scan, prior.incidentId, prior.heartbeat, trajectory });
        // Awaited before either marker is written: if it throws, both stay unwritten and the next
        // run can try again. Without a telemetry service the markers are written all the same.
        if (m_deps.sentry)
            co_await m_deps.sentry->captureCoachFailure(report.message, report.extras, report.fingerprint, report.level,
                report.tags, std::nullopt, report.forensics);
        if (eventTime) {
            Json last = Json::object();
            last["last_event_ts"] = toStdString(isoUtc(*eventTime));
            writeJsonFile(dir.lastForensicsScanPath(), last);
        }
        writeDone(dir, scan.bootTime);
        co_return classification.reason;
    } catch (...) {
        // Catches whatever the steps above throw, including failures from the worker and the scan.
        qCDebug(lcBootForensics) << "boot forensics run ended early";
        co_return std::nullopt;
    }
}

} // namespace quorvalis
