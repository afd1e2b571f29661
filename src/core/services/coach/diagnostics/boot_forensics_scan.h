#pragma once

// What the machine itself says about the moment the previous coach run
// ended. On Windows: one hidden PowerShell script that reads the event logs,
// the newest crash dump and the video adapters and prints one JSON document.
// On Linux: the previous boot's last journal entries, told apart into a
// clean and an abrupt end and given in the same event vocabulary, so one
// classification serves both. Anything that fails gives the empty scan.

#include "core/utils/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcorotask.h>

#include <chrono>
#include <optional>

namespace quorvalis {

struct WinEvent
{
    qint64 id = 0;
    QString provider;
    std::optional<QDateTime> timeCreated;
    QString message;
    QStringList properties;
};

struct MinidumpInfo
{
    QString path;
    std::optional<QDateTime> modified;
    std::optional<qint64> sizeBytes;

    QVariantMap toJson() const;
};

struct GpuAdapterHealth
{
    QString name;
    std::optional<QString> driverVersion;
    std::optional<QString> status;
    std::optional<qint64> configManagerErrorCode;

    QVariantMap toJson() const;
};

struct ForensicsScan
{
    QList<WinEvent> events;
    QList<GpuAdapterHealth> gpu;
    std::optional<MinidumpInfo> minidump;
    std::optional<QDateTime> bootTime;
};

namespace boot_forensics {
inline constexpr std::chrono::milliseconds kPowerShellTimeout { 18'000 };
// 9 queries of 40 events with their messages fit in far less.
inline constexpr qsizetype kMaxScanOutputBytes = 8 * 1024 * 1024;
inline constexpr std::chrono::milliseconds kJournalTimeout { 10'000 };
inline constexpr int kJournalLines = 40;
inline constexpr qsizetype kMaxJournalOutputBytes = 256 * 1024;
inline const QString kJournalProvider = QStringLiteral("EventLog (journald)");
} // namespace boot_forensics

// An ISO 8601 date-time (any number of fraction digits, Z or an offset) as
// UTC; none when it does not parse.
std::optional<QDateTime> parseIsoUtc(const QString &text);
// UTC, milliseconds, "Z".
QString isoUtc(const QDateTime &time);

std::optional<WinEvent> winEventFromJson(const Json &value);
std::optional<MinidumpInfo> minidumpFromJson(const Json &value);
std::optional<GpuAdapterHealth> gpuAdapterFromJson(const Json &value);
ForensicsScan parseForensicsScan(const QString &text);

QString buildForensicsScript(qint64 windowStartMs);
// UTF-16LE, then Base64 with padding: what -EncodedCommand takes.
QString encodePowerShellCommand(const QString &script);
QStringList powerShellArguments(const QString &script);
// The script's standard output, or none (time-out, error, no PowerShell).
QCoro::Task<std::optional<QString>> runPowerShell(QString script);

// `journalctl -o short-unix` lines of the previous boot, newest last. A
// shutdown that ran to its end gives a user-shutdown event, any other end an
// unexpected-shutdown event, each at the time of the last entry.
ForensicsScan parseJournalTail(const QString &text, std::optional<QDateTime> bootTime);
// The current boot's start from /proc/stat; none elsewhere.
std::optional<QDateTime> linuxBootTime();
QCoro::Task<ForensicsScan> runJournalScan();

// The scan of this system for a window that starts at `windowStartMs`.
QCoro::Task<ForensicsScan> runHostForensicsScan(qint64 windowStartMs);

} // namespace quorvalis
