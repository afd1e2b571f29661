#pragma once

// Runs the coach executable once with "--calibrate" as a probe, watches it,
// stops it when it overruns or turns out to run the normal coach instead, and
// turns its one-line JSON report into a CalibrationResult. Never fails.

#include "core/services/coach/link/calibration_result.h"
#include "core/utils/clock.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace quorvalis {

class CoachCalibrationService : public QObject
{
    Q_OBJECT

public:
    // Starts the configured process (the supervisor binds it to its
    // kill-on-close job and logs it as the "Calibration probe").
    using ProbeLauncher = std::function<void(QProcess &process)>;
    using StopRequest = std::function<QCoro::Task<>()>;
    // The `ts` of the probe runtime directory's heartbeat.json, if any.
    using HeartbeatReader = std::function<std::optional<double>()>;

    static constexpr std::chrono::seconds kCap { 90 };
    static constexpr std::chrono::seconds kHeartbeatPoll { 1 };
    static constexpr std::chrono::seconds kStreamDrain { 5 };
    static constexpr std::chrono::seconds kStopRequestLimit { 5 };
    static constexpr int kKeptLines = 200;

    explicit CoachCalibrationService(
        Clock &clock = Clock::system(), ProbeLauncher launcher = {}, QObject *parent = nullptr);
    ~CoachCalibrationService() override;

    QCoro::Task<CalibrationResult> calibrate(QString executable, StopRequest stop, QMap<QString, QString> environment,
        HeartbeatReader heartbeat, QString workingDirectory);
    void cancel();

    static CalibrationResult unsupportedResult();
    // Reads heartbeat.json's `ts` in `runtimeDir`.
    static HeartbeatReader heartbeatReaderFor(const QString &runtimeDir);

private:
    Clock &m_clock;
    ProbeLauncher m_launcher;
    QPointer<QProcess> m_current;
};

} // namespace quorvalis
