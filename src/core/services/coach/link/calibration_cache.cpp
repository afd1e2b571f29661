/*
 * Keeps one hardware-check result in a key-value store and decides when it may stand in for a new
 * probe. store() writes the record, lookup() turns it back into a CalibrationResult if both
 * versions match, and dropIfVoiceContradicted() replaces it with a small marker that lookup()
 * treats as a miss. All three work on the same key, so a new write replaces the previous record
 * whatever versions it held. Exceptions from reading or writing are logged and handled as an empty
 * cache or a skipped write, so callers need no error handling for them.
 */
#include "core/services/coach/link/calibration_cache.h"

#include <QLoggingCategory>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcCalibrationCache, "quorvalis.coach.calibration")

namespace quorvalis {

namespace {

QString recordKey()
{
    return QString::fromLatin1(CalibrationCache::kRecordKey);
}

// Accepts a real boolean only. QVariant::toBool() alone would also convert numbers and texts, so a
// stored 1 or "true" counts as false here.
bool isTrue(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// Doubles and booleans are refused, although QVariant could convert both to an integer.
bool isInteger(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
        || type == QMetaType::ULongLong;
}

// A missing or null entry gives nullopt, while a value of another type throws. lookup() catches
// that, so one damaged text field discards the whole record.
std::optional<QString> textOrNull(const QVariantMap &record, const char *key)
{
    const QVariant value = record.value(QString::fromLatin1(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        throw std::runtime_error(std::string(key) + " is not a text");
    return value.toString();
}

// The inverse of textOrNull(): an absent text becomes an invalid QVariant, which reads back as
// nullopt.
QVariant orNull(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

CalibrationCache::CalibrationCache(CoachKeyValueStore &box, Clock &clock) : m_box(box), m_clock(clock)
{ }

std::optional<QVariantMap> CalibrationCache::storedRecord() const
{
    const auto stored = m_box.get(recordKey());
    if (!stored || stored->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return stored->toMap();
}

std::optional<CalibrationResult> CalibrationCache::lookup(const QString &appVersion, const QString &coachVersion) const
{
    try {
        const auto record = storedRecord();
        // Both versions must match exactly. After an update of either one the old record is
        // ignored, though it stays in the box until the next write.
        if (!record || record->value("app_version") != QVariant(appVersion)
            || record->value("coach_version") != QVariant(coachVersion))
            return std::nullopt;
        CalibrationResult::Fields fields;
        fields.usable = isTrue(record->value("usable"));
        fields.usesGpu = isTrue(record->value("uses_gpu"));
        fields.summary = textOrNull(*record, "summary").value_or(CalibrationResult::kDefaultSummary);
        fields.verdict = textOrNull(*record, "verdict");
        const QVariant exitCode = record->value("exit_code");
        if (exitCode.isValid() && !exitCode.isNull()) {
            if (!isInteger(exitCode))
                throw std::runtime_error("exit_code is not an integer");
            fields.exitCode = exitCode.toInt();
        }
        fields.gpuName = textOrNull(*record, "gpu_name");
        fields.driverVersion = textOrNull(*record, "driver_version");
        const QVariant voice = record->value("voice_on_gpu");
        if (voice.isValid() && !voice.isNull()) {
            if (voice.typeId() != QMetaType::Bool)
                throw std::runtime_error("voice_on_gpu is not a boolean");
            fields.voiceOnGpu = voice.toBool();
        }
        fields.fromCache = true;
        CalibrationResult result(std::move(fields));
        // A definite verdict has no age limit and holds as long as the versions match. Only an
        // unknown one goes on to the age check.
        if (!result.isUnknown())
            return result;
        const QVariant storedAt = record->value("stored_at_ms");
        if (!isInteger(storedAt))
            return std::nullopt;
        // An unknown result is reused for up to 24 hours, which is 86,400,000 ms. One stored 25
        // hours ago has an age of 90,000,000 ms and is a miss. A negative age means the clock was
        // set back since the write, and is a miss too.
        const qint64 age = m_clock.nowMsSinceEpoch() - storedAt.toLongLong();
        if (age < 0 || age > std::chrono::duration_cast<std::chrono::milliseconds>(kUnknownMaxAge).count())
            return std::nullopt;
        return result;
    } catch (const std::exception &e) {
        qCDebug(lcCalibrationCache).noquote() << "[Calibration] cache read failed (treated as empty):" << e.what();
    }
    return std::nullopt;
}

QCoro::Task<> CalibrationCache::store(CalibrationResult result, QString appVersion, QString coachVersion)
{
    if (!result.cacheable())
        co_return;
    try {
        // The reconciled mark is carried over from the old record when the versions are the same.
        // Without it, dropIfVoiceContradicted() could discard the fresh result again and cause a
        // probe after each drop.
        bool reconciled = false;
        if (const auto old = storedRecord()) {
            reconciled = old->value("app_version") == QVariant(appVersion)
                && old->value("coach_version") == QVariant(coachVersion) && isTrue(old->value("voice_reconciled"));
        }
        QVariantMap record {
            { "app_version", appVersion },
            { "coach_version", coachVersion },
            { "verdict", orNull(result.verdict()) },
            { "usable", result.usable() },
            { "uses_gpu", result.usesGpu() },
            { "summary", result.summary() },
            { "exit_code", result.exitCode() ? QVariant(*result.exitCode()) : QVariant() },
            { "gpu_name", orNull(result.gpuName()) },
            { "driver_version", orNull(result.driverVersion()) },
            { "voice_on_gpu", result.voiceOnGpu() ? QVariant(*result.voiceOnGpu()) : QVariant() },
            { "stored_at_ms", m_clock.nowMsSinceEpoch() },
        };
        if (reconciled)
            record.insert("voice_reconciled", true);
        const QString key = recordKey();
        co_await m_box.put(key, record);
    } catch (const std::exception &e) {
        qCDebug(lcCalibrationCache).noquote() << "[Calibration] cache write failed:" << e.what();
    }
}

// Discards a "gpu" or "cpu" result that does not report voice on the GPU, at most once per version
// pair while the mark survives. Returns true only after the replacement has been written.
QCoro::Task<bool> CalibrationCache::dropIfVoiceContradicted()
{
    try {
        const auto record = storedRecord();
        if (!record || isTrue(record->value("voice_reconciled")))
            co_return false;
        const QVariant verdict = record->value("verdict");
        if (verdict != QVariant(QStringLiteral("gpu")) && verdict != QVariant(QStringLiteral("cpu")))
            co_return false;
        const QVariant voice = record->value("voice_on_gpu");
        // A record without a boolean voice_on_gpu is judged by the wording of its summary instead.
        const bool voiceOnGpu = voice.typeId() == QMetaType::Bool
            ? voice.toBool()
            : record->value("summary").toString().contains(QStringLiteral("used for voice"));
        if (voiceOnGpu)
            co_return false;
        // The marker keeps the versions but has no verdict and no stored_at_ms. lookup() therefore
        // sees an unknown result without a time and returns nullopt, while store() still finds the
        // mark to carry over.
        const QVariantMap reconcile { { "app_version", record->value("app_version") },
            { "coach_version", record->value("coach_version") }, { "voice_reconciled", true } };
        const QString key = recordKey();
        co_await m_box.put(key, reconcile);
        co_return true;
    } catch (const std::exception &e) {
        qCDebug(lcCalibrationCache).noquote() << "[Calibration] cache reconcile failed:" << e.what();
    }
    co_return false;
}

} // namespace quorvalis
