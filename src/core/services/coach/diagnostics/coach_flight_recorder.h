#pragma once

// The coach's flight recorder as the application reads it: a binary ring of
// fixed-size little-endian records behind a 64-byte "QFR1" header, the
// previous ring, and a text twin of one JSON object per line. The coach
// writes them while we read, so every decoder takes whatever is on disk,
// skips what is torn and never throws.

#include "core/services/coach/supervision/runtime_directory.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <qcorotask.h>

#include <chrono>
#include <optional>

namespace quorvalis {

struct FlightRecorderSample
{
    double ts = 0;
    std::optional<double> rssMb;
    std::optional<double> cpuPct;
    std::optional<double> availableMb;
    std::optional<double> commitPct;
    std::optional<double> gpuUtil;
    std::optional<double> gpuMemUsedMb;
    std::optional<double> gpuMemTotalMb;
    std::optional<double> gpuTempC;
    std::optional<qint64> gpuCfgErrorCode;
    std::optional<qint64> providerInUse;
    std::optional<bool> samplerTimedOut;
};

struct FlightRecorderHeader
{
    quint16 version = 0;
    quint16 recordSize = 0;
    quint32 capacity = 0;
    // 8-4-4-4-12 lower-case hex; empty when the coach had no session id.
    QString sessionId;
};

struct FlightRecorderRing
{
    FlightRecorderHeader header;
    // Sorted by ts, ascending.
    QList<FlightRecorderSample> samples;
};

struct TrajectorySummary
{
    qint64 sampleCount = 0;
    double spanSec = 0;
    double lastSampleTs = 0;
    std::optional<double> rssLastMb;
    std::optional<double> rssSlopeMbPerMin;
    std::optional<double> sysAvailMinMb;
    std::optional<double> commitMaxPct;
    std::optional<double> gpuTempMaxC;
    std::optional<double> gpuMemMaxPct;
    std::optional<QString> lastProvider;
    bool samplerEverTimedOut = false;
    std::optional<qint64> gpuCfgErrorCode;
    bool oomSuspected = false;
    bool thermalRamp = false;
    bool vramExhaustion = false;

    QVariantMap toContext() const;
};

namespace flight_recorder {
inline constexpr qsizetype kHeaderBytes = 64;
inline constexpr int kMinRecordSize = 24;
inline constexpr int kMaxRecordSize = 4096;
inline constexpr quint32 kMaxCapacity = 5'000'000;
// A ring of 5,000,000 slots of 4 KiB would be 20 GB; no real recorder comes
// near this, and nothing larger is ever read.
inline constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
inline constexpr std::chrono::milliseconds kDefaultWindow { 300'000 };
} // namespace flight_recorder

// None when the bytes are not a recorder file.
std::optional<FlightRecorderRing> decodeFlightRecorder(QByteArrayView bytes);
// Reads only the header and the slots that the header's capacity and the
// file's length allow; a missing file, or one above kMaxFileBytes, is none.
std::optional<FlightRecorderRing> readFlightRecorderFile(const QString &path);

// Sorted by ts; lines that do not decode are skipped.
QList<FlightRecorderSample> decodeFlightRecorderNdjson(QStringView text);

QList<FlightRecorderSample> tailWithin(const QList<FlightRecorderSample> &samples, std::chrono::milliseconds window);
TrajectorySummary analyzeTrajectory(const QList<FlightRecorderSample> &samples);

// The last `window` of samples from the best file in the directory: the
// ring, then the previous ring, then the text twin; empty when none has one.
// Blocking: a ring may be up to 64 MiB, so UI-thread callers use the task.
QList<FlightRecorderSample> readFlightRecorderTail(
    const CoachRuntimeDir &dir, std::chrono::milliseconds window = flight_recorder::kDefaultWindow);
// The same, decoded on a worker.
QCoro::Task<QList<FlightRecorderSample>> readFlightRecorderTailAsync(
    CoachRuntimeDir dir, std::chrono::milliseconds window = flight_recorder::kDefaultWindow);

} // namespace quorvalis
