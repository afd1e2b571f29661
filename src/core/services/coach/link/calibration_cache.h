#pragma once

// The last hardware-check result per pair of application and coach versions,
// so the probe runs once per pair. One map record in the "coach_updater" box.

#include "core/services/coach/delivery/coach_key_value_store.h"
#include "core/services/coach/link/calibration_result.h"
#include "core/utils/clock.h"

#include <qcorotask.h>

#include <optional>

namespace quorvalis {

class CalibrationCache
{
public:
    static constexpr auto kRecordKey = "calibration_last_result_v1";
    static constexpr std::chrono::hours kUnknownMaxAge { 24 };

    CalibrationCache(CoachKeyValueStore &box, Clock &clock);

    std::optional<CalibrationResult> lookup(const QString &appVersion, const QString &coachVersion) const;
    QCoro::Task<> store(CalibrationResult result, QString appVersion, QString coachVersion);
    QCoro::Task<bool> dropIfVoiceContradicted();

private:
    std::optional<QVariantMap> storedRecord() const;

    CoachKeyValueStore &m_box;
    Clock &m_clock;
};

} // namespace quorvalis
