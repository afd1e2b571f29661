// The coach's hardware-check report line and the cache record of its last
// result. The input is the report, and also the record: a JSON object turned
// into the map the box stores (texts, booleans, integers, nulls).

#include "core/services/coach/link/calibration_cache.h"
#include "core/services/coach/link/calibration_result.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"
#include "fuzz_support.h"
#include "memory_store.h"
#include "wait_for.h"

#include <QJsonDocument>

#include <stdexcept>

using namespace quorvalis;

namespace {

const QString kAppVersion = QStringLiteral("1.4.2+37");
const QString kCoachVersion = QStringLiteral("0.9.1");

// Leaves out fromCache(), the one answer that has to differ: a fresh report says no, the same
// result read back says yes.
bool sameFields(const CalibrationResult &a, const CalibrationResult &b)
{
    return a.usable() == b.usable() && a.usesGpu() == b.usesGpu() && a.summary() == b.summary()
        && a.verdict() == b.verdict() && a.exitCode() == b.exitCode() && a.gpuName() == b.gpuName()
        && a.driverVersion() == b.driverVersion() && a.voiceOnGpu() == b.voiceOnGpu();
}

// What a stored result looks like when read back under its own key, and that
// no other pair of versions ever gets it.
void checkStored(const CalibrationResult &result, const QString &appVersion, const QString &coachVersion)
{
    // A new store for every call, so a record left by an earlier result cannot answer the lookups
    // below.
    fuzz::MemoryStore box;
    CalibrationCache cache(box, Clock::system());
    test::waitFor(cache.store(result, appVersion, coachVersion));
    const std::optional<CalibrationResult> back = cache.lookup(appVersion, coachVersion);
    // Works both ways: a result that is not cacheable must leave no record behind.
    fuzz::require(back.has_value() == result.cacheable(), "a cacheable result is found under its key");
    if (back)
        fuzz::require(back->fromCache() && sameFields(*back, result), "a stored result reads back the same");
    // A near miss: "1.4.2+37x" would still be found if the lookup compared only the beginning of
    // the text.
    fuzz::require(!cache.lookup(appVersion + u'x', coachVersion), "no record for another app version");
    fuzz::require(!cache.lookup(appVersion, coachVersion + u'x'), "no record for another coach version");
    test::waitFor(cache.dropIfVoiceContradicted());
}

void checkReport(const std::optional<Json> &json)
{
    if (!json)
        return;
    // Once with exit code 0 and once with none, since the result has to hand back either
    // unchanged.
    for (const std::optional<int> exitCode : { std::optional<int>(0), std::optional<int>() }) {
        // Refusing a report with a runtime_error is a valid outcome. Any other exception type
        // leaves the target and counts as a crash.
        try {
            const CalibrationResult result
                = CalibrationResult::fromReport(*json, std::chrono::milliseconds(1500), exitCode);
            fuzz::require(!result.fromCache() && result.exitCode() == exitCode, "a report is this run's");
            fuzz::require(result.usesGpu() == (result.verdict() == QStringLiteral("gpu")), "gpu use is the verdict's");
            result.toString();
            checkStored(result, kAppVersion, kCoachVersion);
        } catch (const std::runtime_error &) { }
    }
}

void checkRecord(const QByteArray &bytes)
{
    // Broken JSON becomes an invalid variant and an array becomes a list, so the cache also meets
    // records that are no map. toMap() is empty for both, and the lookup then uses our own
    // versions.
    const QVariant record = QJsonDocument::fromJson(bytes).toVariant();
    fuzz::MemoryStore box;
    // Written straight under the cache's key, past store(), so the record can have shapes that
    // store() would not write.
    test::waitFor(box.put(QString::fromLatin1(CalibrationCache::kRecordKey), record));
    CalibrationCache cache(box, Clock::system());
    const QVariantMap map = record.toMap();
    // Under the record's own pair of versions when it names texts, else ours.
    const QVariant app = map.value(QStringLiteral("app_version"));
    const QVariant coach = map.value(QStringLiteral("coach_version"));
    // A record naming the text "2.0" is looked up as "2.0". One holding the number 2 is looked up
    // as kAppVersion, and a hit would then break the check below, because 2 is not that text.
    const QString appVersion = app.typeId() == QMetaType::QString ? app.toString() : kAppVersion;
    const QString coachVersion = coach.typeId() == QMetaType::QString ? coach.toString() : kCoachVersion;
    if (const std::optional<CalibrationResult> found = cache.lookup(appVersion, coachVersion)) {
        fuzz::require(
            record.typeId() == QMetaType::QVariantMap && app == QVariant(appVersion) && coach == QVariant(coachVersion),
            "a lookup returns only the record of its key");
        fuzz::require(found->fromCache(), "a cached result says so");
        found->toString();
        checkStored(*found, appVersion, coachVersion);
    }
    fuzz::require(!cache.lookup(appVersion + u'x', coachVersion), "no record for another app version");
    test::waitFor(cache.dropIfVoiceContradicted());
    // Reads whatever the drop has left, the record or nothing; the call only has to survive it.
    cache.lookup(appVersion, coachVersion);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    checkReport(parseJson(bytes));
    checkRecord(bytes);
    return 0;
}
