#pragma once

// Why the previous coach run ended, when it ended abnormally and nobody had
// announced it: a GPU driver reset, a blue screen, a hardware error, a power
// loss, an unexpected shutdown, an application crash or hang, memory
// exhaustion. Examined once per boot of the machine and reported once per
// event, with the event that shows it and the coach's last trajectory.

#include "core/services/coach/diagnostics/boot_forensics_scan.h"
#include "core/services/coach/link/coach_runtime_files.h"
#include "core/services/telemetry/sentry_event.h"
#include "core/utils/clock.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quorvalis {

class SentryService;

enum class ShutdownReason {
    gpuTdr,
    bugcheck,
    hardwareFault,
    powerLoss,
    dirtyShutdown,
    nativeCrash,
    osDeclaredHang,
    oom,
    abnormalExit,
    userShutdown,
    suspend,
    none,
};
QString shutdownReasonText(ShutdownReason reason);

// The derived readings of one event-log record.
namespace win_event {
bool isUserShutdown(const WinEvent &event);
bool isKernelPower41(const WinEvent &event);
bool isSuspendOrResume(const WinEvent &event);
bool isWhea(const WinEvent &event);
bool isFatalWhea(const WinEvent &event);
bool powerButtonPressed(const WinEvent &event);
std::optional<qint64> kernelPowerBugcheckCode(const WinEvent &event);
std::optional<qint64> bugcheckCode(const WinEvent &event);
std::optional<QString> faultingModule(const WinEvent &event);
std::optional<QString> gpuDriver(const WinEvent &event);
} // namespace win_event

// An optional sign and decimal digits, or "0x" and hex digits.
std::optional<qint64> parseEventInteger(const QString &text);

struct ShutdownClassification
{
    ShutdownReason reason = ShutdownReason::none;
    std::optional<WinEvent> event;
    std::optional<qint64> bugcheckCode;
    std::optional<qint64> wheaError;
    std::optional<QString> gpuDriver;
    std::optional<QString> faultingModule;
    std::optional<MinidumpInfo> minidump;
    // Seconds from the coach's last sign of life to the deciding event.
    std::optional<double> gapSec;
    bool gpuCfgErrorCode43 = false;

    bool shouldReport() const;
};

bool eventCorrelates(
    const std::optional<QDateTime> &bootTime, const WinEvent &event, const std::optional<double> &lastAlive);
ShutdownClassification classifyShutdown(const std::optional<QDateTime> &bootTime, const QList<WinEvent> &events,
    const QList<GpuAdapterHealth> &adapters, const std::optional<double> &lastAlive);
std::optional<QString> gpuVendor(const ShutdownClassification &classification, const QList<GpuAdapterHealth> &adapters);

// The report of one classification, ready for captureCoachFailure.
struct ForensicsReport
{
    QString message;
    QStringList fingerprint;
    SentryLevel level = SentryLevel::fatal;
    QMap<QString, QString> tags;
    QVariantMap extras;
    std::optional<QVariantMap> forensics;
};

struct ForensicsReportInput
{
    ShutdownClassification classification;
    ForensicsScan scan;
    std::optional<QString> incidentId;
    std::optional<CoachHeartbeat> heartbeat;
    TrajectorySummary trajectory;
};
ForensicsReport buildForensicsReport(const ForensicsReportInput &input);

class BootForensicsService
{
public:
    using ScanRunner = std::function<QCoro::Task<ForensicsScan>(qint64 windowStartMs)>;

    struct Dependencies
    {
        SentryService *sentry = nullptr;
        Clock *clock = &Clock::system();
        std::function<CoachRuntimeDir()> runtimeDir = [] { return CoachRuntimeDir::resolve(); };
        ScanRunner scan = [](qint64 windowStartMs) { return runHostForensicsScan(windowStartMs); };
    };

    explicit BootForensicsService(Dependencies dependencies);

    static BootForensicsService &instance();
    static void setInstance(BootForensicsService *service);

    // None when the run stopped early or the event had been reported before.
    QCoro::Task<std::optional<ShutdownReason>> run();

private:
    CoachRuntimeDir runtimeDir();
    void writeDone(const CoachRuntimeDir &dir, const std::optional<QDateTime> &bootTime) const;

    Dependencies m_deps;
    std::optional<CoachRuntimeDir> m_runtimeDir;
};

} // namespace quorvalis
