/*
 * Holds the outcome of one hardware check as a value that is read through getters and cannot be
 * edited field by field. Callers fill a Fields object or use one of the two factories, then ask
 * the derived questions such as isUnknown() and cacheable(), which work from the verdict, the exit
 * code and the way the probe ended.
 */
#pragma once

// What one run of the coach's hardware check found, or why it found nothing.

#include "core/utils/json.h"

#include <QString>

#include <chrono>
#include <optional>

namespace quorvalis {

// Says how the watch over the probe ended: it exited by itself, it turned out to run the normal
// coach, it reached the time limit, or it was cancelled.
enum class ProbeEnd { exited, normalPipeline, cap, cancelled };

class CalibrationResult
{
public:
    struct Fields
    {
        bool usable = false;
        bool usesGpu = false;
        QString summary;
        std::optional<QString> verdict;
        // Empty when the process crashed, never started or was stopped before it exited.
        std::optional<int> exitCode;
        std::optional<QString> gpuName;
        std::optional<QString> driverVersion;
        std::optional<std::chrono::milliseconds> elapsed;
        std::optional<ProbeEnd> probeEnd;
        // Empty means the report said nothing about voice, which differs from a reported false.
        std::optional<bool> voiceOnGpu;
        bool fromCache = false;
    };

    static inline const QString kDefaultSummary = QStringLiteral("Hardware check complete.");

    explicit CalibrationResult(Fields fields);

    // A report line's object; a field of the wrong type throws std::runtime_error.
    static CalibrationResult fromReport(
        const Json &report, std::chrono::milliseconds elapsed, std::optional<int> exitCode);
    // usable and usesGpu stay false, and the default verdict "unknown" limits how long a cached
    // copy is reused.
    static CalibrationResult failed(const QString &summary, std::optional<std::chrono::milliseconds> elapsed,
        std::optional<int> exitCode = std::nullopt, std::optional<ProbeEnd> probeEnd = std::nullopt,
        const QString &verdict = QStringLiteral("unknown"));

    bool usable() const { return m.usable; }
    bool usesGpu() const { return m.usesGpu; }
    const QString &summary() const { return m.summary; }
    const std::optional<QString> &verdict() const { return m.verdict; }
    std::optional<int> exitCode() const { return m.exitCode; }
    const std::optional<QString> &gpuName() const { return m.gpuName; }
    const std::optional<QString> &driverVersion() const { return m.driverVersion; }
    std::optional<std::chrono::milliseconds> elapsed() const { return m.elapsed; }
    std::optional<ProbeEnd> probeEnd() const { return m.probeEnd; }
    std::optional<bool> voiceOnGpu() const { return m.voiceOnGpu; }
    bool fromCache() const { return m.fromCache; }

    bool unsupported() const { return m.verdict == QStringLiteral("unsupported"); }
    // A missing verdict counts as unknown, just like the text "unknown".
    bool isUnknown() const { return !m.verdict || *m.verdict == QStringLiteral("unknown"); }
    bool cacheable() const;

    QString toString() const;

private:
    Fields m;
};

} // namespace quorvalis
