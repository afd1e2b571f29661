/*
 * Builds CalibrationResult values from a probe's JSON report or from a failure, and decides which
 * of them are worth caching. fromReport() checks the report's shape and throws on a wrong type, so
 * its caller must be ready to turn that into a failed() result. Both factories fill a Fields value
 * and move it into the result, which offers no setters afterwards.
 */
#include "core/services/coach/link/calibration_result.h"

#include <stdexcept>

namespace quorvalis {

namespace {

// The prefix in where only serves the error text: a number in the device's gpu_name gives
// "device.gpu_name must be a text or null".
std::optional<QString> optionalText(const Json &object, const char *key, const char *where)
{
    const Json &value = jsonAt(object, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        throw std::runtime_error(std::string(where) + key + " must be a text or null");
    return toQString(value.get<std::string>());
}

// The branches are chosen at compile time because QString::number() does not take a QString. The
// bool case comes before the general one so that a flag prints as true or false, not as 1 or 0.
template<typename T>
QString orNull(const std::optional<T> &value)
{
    if (!value)
        return QStringLiteral("null");
    if constexpr (std::is_same_v<T, bool>)
        return *value ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_same_v<T, QString>)
        return *value;
    else
        return QString::number(*value);
}

} // namespace

CalibrationResult::CalibrationResult(Fields fields) : m(std::move(fields))
{ }

CalibrationResult CalibrationResult::fromReport(
    const Json &report, std::chrono::milliseconds elapsed, std::optional<int> exitCode)
{
    if (!report.is_object())
        throw std::runtime_error("the report line is not a JSON object");
    const Json &device = jsonAt(report, "device");
    if (!device.is_null() && !device.is_object())
        throw std::runtime_error("device must be an object or null");
    Fields fields;
    const Json &ok = jsonAt(report, "ok");
    // Unlike the text fields, a flag of the wrong type does not throw; anything but a JSON true
    // leaves the result unusable.
    fields.usable = ok.is_boolean() && ok.get<bool>();
    fields.verdict = optionalText(report, "verdict", "");
    // Derived from the verdict alone, so a missing verdict or one spelled "GPU" gives false.
    fields.usesGpu = fields.verdict == QStringLiteral("gpu");
    fields.summary = optionalText(report, "summary", "").value_or(kDefaultSummary);
    fields.gpuName = optionalText(device, "gpu_name", "device.");
    fields.driverVersion = optionalText(device, "driver_version", "device.");
    const Json &tts = jsonAt(report, "tts");
    // Three outcomes are kept apart: without a tts object the field stays empty, with one it is
    // true only for a JSON true in result, and false otherwise.
    if (tts.is_object()) {
        const Json &result = jsonAt(tts, "result");
        fields.voiceOnGpu = result.is_boolean() && result.get<bool>();
    }
    fields.exitCode = exitCode;
    fields.elapsed = elapsed;
    fields.probeEnd = ProbeEnd::exited;
    return CalibrationResult(std::move(fields));
}

CalibrationResult CalibrationResult::failed(const QString &summary, std::optional<std::chrono::milliseconds> elapsed,
    std::optional<int> exitCode, std::optional<ProbeEnd> probeEnd, const QString &verdict)
{
    Fields fields;
    fields.summary = summary;
    fields.verdict = verdict;
    fields.exitCode = exitCode;
    fields.elapsed = elapsed;
    fields.probeEnd = probeEnd;
    return CalibrationResult(std::move(fields));
}

// An unsupported coach is cached even without an exit code, because that verdict is reached by
// stopping a running probe. Other results need an exit code, so a crash, a timeout or a failed
// start is tried again next time.
bool CalibrationResult::cacheable() const
{
    if (m.probeEnd == ProbeEnd::cancelled)
        return false;
    return unsupported() || m.exitCode.has_value();
}

QString CalibrationResult::toString() const
{
    // Whole seconds, rounded down: 2900 ms prints as "2s".
    const QString elapsedText = m.elapsed
        ? QString::number(std::chrono::duration_cast<std::chrono::seconds>(*m.elapsed).count()) + u's'
        : QStringLiteral("-");
    return QStringLiteral("CalibrationResult(verdict: %1, exit: %2, gpu: %3, driver: %4, elapsed: %5, "
                          "voiceOnGpu: %6, fromCache: %7, summary: %8)")
        .arg(orNull(m.verdict), orNull(m.exitCode), orNull(m.gpuName), orNull(m.driverVersion), elapsedText,
            orNull(m.voiceOnGpu), m.fromCache ? QStringLiteral("true") : QStringLiteral("false"), m.summary);
}

} // namespace quorvalis
