/*
 * Runs a probe process and waits for whichever comes first: its exit, a sign that it started the
 * normal coach, a failed start or the time limit. Signal handlers feed a shared ProbeWatch, which
 * settles once and wakes calibrate(); that coroutine then stops or disposes of the process and
 * picks the result. m_current names the probe that may still be cancelled, and calibrate()
 * compares it with its own probe after waiting to learn whether cancel() or a newer run took over.
 */
#include "core/services/coach/link/coach_calibration_service.h"

#include "core/services/coach/delivery/coach_file_ops.h"
#include "core/services/coach/link/coach_runtime_files.h"
#include "core/utils/with_timeout.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <qcorosignal.h>

#include <deque>

Q_LOGGING_CATEGORY(lcCalibration, "quorvalis.coach.calibration")

namespace quorvalis {

namespace {

// A killed probe is deleted once it has exited, never while it still runs.
void disposeOf(QPointer<QProcess> probe)
{
    if (!probe)
        return;
    if (probe->state() == QProcess::NotRunning)
        probe->deleteLater();
    else
        QObject::connect(probe, &QProcess::finished, probe, &QObject::deleteLater);
}

// Shared by unsupportedResult() and the normal-pipeline outcome of calibrate(), so both show the
// same text.
const QString kUnsupported = QStringLiteral("This coach does not support the hardware check");

// The watch of one probe: its output lines and the outcome, settled once.
class ProbeWatch : public QObject
{
    Q_OBJECT

public:
    struct Stream
    {
        // The decoder keeps its state between reads, so a UTF-8 character split across two chunks
        // is still decoded whole.
        QStringDecoder decoder { QStringDecoder::Utf8 };
        QString partial;
        std::deque<QString> lines;
        bool ended = false;
    };

    bool settled = false;
    bool exited = false;
    std::optional<int> exitCode;
    std::optional<QString> pipelineLine;
    std::optional<QString> startError;
    Stream out;
    Stream err;

    // The first outcome wins and later calls are ignored. A probe stopped at the cap therefore
    // stays a timeout even though its exit is signalled afterwards. The fields are set before
    // done() is emitted, because the waiting coroutine reads them when it resumes.
    void settle(bool byExit, std::optional<int> code, std::optional<QString> line)
    {
        if (settled)
            return;
        settled = true;
        exited = byExit;
        exitCode = code;
        pipelineLine = std::move(line);
        Q_EMIT done();
    }

    // Splits the output into lines across reads. The chunks "ab\ncd" and "ef\n" give the lines
    // "ab" and "cdef", with "cd" waiting in partial between them.
    void take(Stream &stream, const QByteArray &bytes, bool atEnd)
    {
        stream.partial += stream.decoder.decode(bytes);
        qsizetype newline;
        while ((newline = stream.partial.indexOf(u'\n')) >= 0) {
            addLine(stream, stream.partial.left(newline));
            stream.partial.remove(0, newline + 1);
        }
        // A last line without a newline is still a line once the process has ended; otherwise a
        // report printed without one would be lost.
        if (atEnd && !stream.partial.isEmpty()) {
            addLine(stream, stream.partial);
            stream.partial.clear();
        }
    }

    // Called after the final reads, so the ended flags mean that lines holds everything that will
    // arrive.
    void endStreams()
    {
        out.ended = err.ended = true;
        Q_EMIT streamsEnded();
    }

Q_SIGNALS:
    void done();
    void streamsEnded();

private:
    void addLine(Stream &stream, QString line)
    {
        if (line.endsWith(u'\r'))
            line.chop(1);
        // These are the start-up messages of a web server, which a hardware check would not print.
        // Seeing one on either stream settles the watch while the process is still running.
        if (line.contains(QStringLiteral("Uvicorn running"))
            || line.contains(QStringLiteral("Application startup complete")))
            settle(false, std::nullopt, line.trimmed());
        stream.lines.push_back(std::move(line));
        // Only the newest 200 lines are kept, which bounds memory and still retains the report, as
        // it is looked for from the end.
        if (stream.lines.size() > size_t(CoachCalibrationService::kKeptLines))
            stream.lines.pop_front();
    }
};

} // namespace

CoachCalibrationService::CoachCalibrationService(Clock &clock, ProbeLauncher launcher, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_launcher(launcher ? std::move(launcher) : ProbeLauncher([](QProcess &process) { process.start(); }))
{ }

// A running probe is killed here rather than left to the QProcess child's own destruction.
CoachCalibrationService::~CoachCalibrationService()
{
    cancel();
}

CalibrationResult CoachCalibrationService::unsupportedResult()
{
    return CalibrationResult::failed(
        kUnsupported, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("unsupported"));
}

// The returned reader holds its own copy of the path and reads the file anew on each call. A
// missing, unreadable or malformed file gives nullopt, so polling before the file exists does no
// harm.
CoachCalibrationService::HeartbeatReader CoachCalibrationService::heartbeatReaderFor(const QString &runtimeDir)
{
    return [path = runtimeDir + QStringLiteral("/heartbeat.json")]() -> std::optional<double> {
        const std::optional<QByteArray> bytes = readCoachWritableFile(path, coach_files::kMaxJsonFileBytes);
        if (!bytes)
            return std::nullopt;
        const auto json = parseJson(*bytes);
        if (!json)
            return std::nullopt;
        return asDouble(jsonAt(*json, "ts"));
    };
}

void CoachCalibrationService::cancel()
{
    // m_current is cleared before the kill. When calibrate() resumes after the exit, the mismatch
    // tells it that the probe was cancelled and did not end by itself.
    QPointer<QProcess> probe = m_current;
    m_current.clear();
    if (!probe)
        return;
    const qint64 pid = probe->processId();
    if (probe->state() == QProcess::NotRunning) {
        qCDebug(lcCalibration).noquote() << "[Calibration] could not kill probe: the process is not running";
        return;
    }
    probe->kill();
    qCDebug(lcCalibration).noquote() << QStringLiteral("[Calibration] probe killed (pid %1)").arg(pid);
}

QCoro::Task<CalibrationResult> CoachCalibrationService::calibrate(QString executable, StopRequest stop,
    QMap<QString, QString> environment, HeartbeatReader heartbeat, QString workingDirectory)
{
    const auto started = m_clock.monotonic();
    auto elapsed = [this, started] { return m_clock.monotonic() - started; };
    // Only one probe runs under m_current; starting another cancels the earlier one.
    cancel();
    // Read before the launch, so that a heartbeat file left by a previous run is not taken for a
    // sign of life from this probe.
    const std::optional<double> baseline = heartbeat ? heartbeat() : std::nullopt;

    auto *process = new QProcess(this);
    // The probe gets the variables passed in instead of inheriting this process's full
    // environment.
    QProcessEnvironment env;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());
    process->setProgram(executable);
    process->setArguments({ QStringLiteral("--calibrate") });
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(workingDirectory);
    QPointer<QProcess> probe(process);

    // The handlers share ownership of the watch, so a late signal from the process still finds it
    // after calibrate() has returned.
    auto watch = std::make_shared<ProbeWatch>();
    QObject::connect(process, &QProcess::readyReadStandardOutput, watch.get(),
        [watch, process] { watch->take(watch->out, process->readAllStandardOutput(), false); });
    QObject::connect(process, &QProcess::readyReadStandardError, watch.get(),
        [watch, process] { watch->take(watch->err, process->readAllStandardError(), false); });
    // The remaining output is read before settling. If the last chunk holds a server start-up
    // line, that outcome therefore wins over the exit. A crash leaves the exit code empty.
    QObject::connect(
        process, &QProcess::finished, watch.get(), [watch, process](int code, QProcess::ExitStatus status) {
            watch->take(watch->out, process->readAllStandardOutput(), true);
            watch->take(watch->err, process->readAllStandardError(), true);
            watch->settle(true, status == QProcess::NormalExit ? std::optional(code) : std::nullopt, std::nullopt);
            watch->endStreams();
        });
    QObject::connect(process, &QProcess::errorOccurred, watch.get(), [watch, process](QProcess::ProcessError error) {
        // QProcess does not emit finished() when the program cannot be started, so without this
        // handler the wait would last until the cap.
        if (error == QProcess::FailedToStart && !watch->settled) {
            watch->startError = process->errorString();
            watch->settle(true, std::nullopt, std::nullopt);
        }
    });

    m_current = process;
    m_launcher(*process);

    auto cap = m_clock.singleShot(kCap);
    QObject::connect(
        cap.get(), &ClockTimer::timeout, watch.get(), [watch] { watch->settle(false, std::nullopt, std::nullopt); });
    auto poll = m_clock.createTimer();
    poll->setSingleShot(false);
    QObject::connect(poll.get(), &ClockTimer::timeout, watch.get(), [watch, heartbeat, baseline] {
        if (watch->settled || !heartbeat)
            return;
        const auto ts = heartbeat();
        // Only a newer timestamp counts: with a baseline of 100.0, another 100.0 is ignored and
        // 101.5 settles the watch. Without a baseline a positive value is enough.
        if (ts && *ts > 0 && (!baseline || *ts > *baseline))
            watch->settle(false, std::nullopt, QStringLiteral("heartbeat.json written"));
    });
    poll->start(kHeartbeatPoll);

    // The launch can fail at once and settle the watch before this point. Waiting for done() then
    // would miss the signal and never resume.
    if (!watch->settled) {
        auto doneSignal = &ProbeWatch::done;
        co_await qCoro(watch.get(), doneSignal);
    }
    cap->stop();
    poll->stop();

    if (watch->startError) {
        cancel();
        if (probe)
            disposeOf(probe);
        co_return CalibrationResult::failed(
            QStringLiteral("Could not run the hardware check: ") + *watch->startError, elapsed());
    }

    if (!watch->exited) {
        // The coach is first asked to stop, for at most 5 seconds. Errors and a timeout are
        // ignored because the kill below follows in any case.
        if (stop) {
            try {
                auto stopping = withTimeout(stop(), kStopRequestLimit, m_clock);
                co_await stopping;
            } catch (...) { }
        }
        // cancel() acts on m_current, so it is used only while that is still this probe. If a
        // newer run has replaced it, this process is killed directly and the newer one is left
        // alone.
        if (probe && m_current == probe) {
            cancel();
        } else if (probe) {
            probe->kill();
        }
        if (probe)
            disposeOf(probe);
        // Without a pipeline line, the only remaining reason for a probe that did not exit is the
        // cap.
        if (!watch->pipelineLine) {
            co_return CalibrationResult::failed(
                QStringLiteral("The hardware check did not finish within 90 seconds and was stopped."), elapsed(),
                std::nullopt, ProbeEnd::cap);
        }
        qCDebug(lcCalibration).noquote() << QStringLiteral(
            "[Calibration] probe is running the normal pipeline (%1) after %2ms — this coach ignores --calibrate")
                                                .arg(*watch->pipelineLine)
                                                .arg(elapsed().count());
        co_return CalibrationResult::failed(
            kUnsupported, elapsed(), std::nullopt, ProbeEnd::normalPipeline, QStringLiteral("unsupported"));
    }

    // The process did exit, but cancel() or a newer calibrate() has changed m_current meanwhile,
    // so its output is not used.
    if (m_current != probe) {
        if (probe)
            disposeOf(probe);
        co_return CalibrationResult::failed(
            QStringLiteral("The hardware check was cancelled."), elapsed(), watch->exitCode, ProbeEnd::cancelled);
    }
    m_current.clear();
    // The finished handler settles the watch before it marks the streams as ended. A coroutine
    // resumed straight from done() can get here in between, and waits for at most 5 seconds.
    if (!(watch->out.ended && watch->err.ended)) {
        // Signal pointers are locals: qCoro keeps a reference to them across the suspension.
        auto endedSignal = &ProbeWatch::streamsEnded;
        auto drained = withTimeout(qCoro(watch.get(), endedSignal), kStreamDrain, m_clock);
        co_await drained;
    }
    if (probe)
        disposeOf(probe);

    std::optional<QString> reportLine;
    // The report is the last non-blank line of standard output, so log lines printed before it are
    // harmless.
    for (auto it = watch->out.lines.rbegin(); it != watch->out.lines.rend(); ++it) {
        if (!it->trimmed().isEmpty()) {
            reportLine = it->trimmed();
            break;
        }
    }
    // The exit code is passed on, so after a normal exit this unknown result can be cached. The
    // parse failure below omits it and is therefore not cacheable.
    if (!reportLine)
        co_return CalibrationResult::failed(
            QStringLiteral("The hardware check produced no result."), elapsed(), watch->exitCode, ProbeEnd::exited);
    try {
        const auto report = parseJson(reportLine->toUtf8());
        if (!report || !report->is_object())
            throw std::runtime_error("FormatException: the report line is not a JSON object");
        co_return CalibrationResult::fromReport(*report, elapsed(), watch->exitCode);
    } catch (const std::exception &e) {
        co_return CalibrationResult::failed(
            QStringLiteral("The hardware check did not finish: ") + QString::fromUtf8(e.what()), elapsed());
    }
}

} // namespace quorvalis

#include "coach_calibration_service.moc"
