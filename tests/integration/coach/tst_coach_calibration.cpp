/*
 * Starts the coach's hardware check against a fake coach process and pins how each way it can end
 * becomes a CalibrationResult, then tests the cache that keeps such results. A process test builds
 * its own Probe, whose run() writes a scenario file, starts the check and pumps the event loop
 * until the result arrives. Time limits are read from a manual clock that the tests move
 * themselves through the step callback, while a separate real-time limit guards against a hang.
 * The cache tests need no process: they work on a fake key-value store whose values and write log
 * can be inspected.
 */
#include "core/services/coach/link/calibration_cache.h"
#include "core/services/coach/link/coach_calibration_service.h"
#include "support/fake_coach_bundle.h"
#include "support/fake_coach_key_value_store.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <qcorosignal.h>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// Holds what one check needs. The service is declared last because it takes the clock and its
// launch callback writes lastPid through this; it is therefore destroyed before the clock, the
// network manager and the directories.
struct Probe
{
    test::TempDir runtime;
    test::TempDir scenarios;
    test::ManualClock clock;
    QNetworkAccessManager network;
    // Chosen before the process starts, because the fake is told the port through its environment
    // and stop() posts to the same one.
    quint16 port = test::freeLoopbackPort();
    int stopCalls = 0;
    qint64 lastPid = 0;
    // Stands in for the normal way of launching the process. It blocks for up to 5 s until the
    // process has started, since processId() is 0 before that and the tests later use lastPid to
    // check that the process is gone.
    CoachCalibrationService service { clock, [this](QProcess &process) {
                                         process.start();
                                         process.waitForStarted(5000);
                                         lastPid = process.processId();
                                     } };

    // Writes the scenario file as a side effect and returns the variables that point the fake at
    // it. The name is pasted into the JSON unescaped, so "report" becomes {"calibrate": "report"};
    // a name with a quote or backslash would break the file.
    QMap<QString, QString> environment(const char *scenario) const
    {
        const QString file = scenarios.write("scenario.json", QByteArray(R"({"calibrate": ")") + scenario + "\"}");
        return { { "QUORVALIS_FAKE_COACH_SCENARIO", file }, { "QUORVALIS_RUNTIME_DIR", runtime.path() },
            { "QUORVALIS_COACH_HTTP_PORT", QString::number(port) } };
    }

    // The polite stop that the service may ask for. The counter goes up before the request is
    // sent, so stopCalls counts the attempts, including those the fake does not answer.
    CoachCalibrationService::StopRequest stop()
    {
        return [this]() -> QCoro::Task<> {
            ++stopCalls;
            QNetworkReply *reply = network.post(
                QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/stop").arg(port))), QByteArray());
            // A reply also emits finished when it fails, so the await ends even if nothing listens
            // on the port any more.
            auto finished = &QNetworkReply::finished;
            co_await qCoro(reply, finished);
            // Deleted later and not at once, because the coroutine can be resumed from inside the
            // reply's own signal.
            reply->deleteLater();
        };
    }

    // Runs one check; `step` may move virtual time while real time passes.
    CalibrationResult run(const char *scenario, std::function<void()> step = {},
        const QString &executable = QStringLiteral(QUORVALIS_FAKE_COACH))
    {
        // Filled by the runner coroutine through a reference, so this frame has to stay alive
        // until the check has ended; the loop below sees to that.
        std::optional<CalibrationResult> result;
        auto runner = [&](QCoro::Task<CalibrationResult> task) -> QCoro::Task<> { result.emplace(co_await task); };
        auto running = runner(service.calibrate(executable, stop(), environment(scenario),
            CoachCalibrationService::heartbeatReaderFor(runtime.path()), runtime.path()));
        QElapsedTimer limit;
        limit.start();
        // The 20 s are real time and do not depend on the manual clock. Each pass handles events
        // for at most 20 ms and then calls step, so step runs many times and must do its own
        // pacing.
        while (!result && limit.elapsed() < 20'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (step)
                step();
        }
        // Aborts the whole program. Returning would leave the runner with references to locals
        // that no longer exist, and there is no result to hand back.
        if (!result)
            qFatal("the check did not end");
        return *result;
    }
};

} // namespace

class TestCoachCalibration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void report()
    {
        Probe p;
        const CalibrationResult r = p.run("report");
        QVERIFY(r.usable());
        QVERIFY(r.usesGpu());
        QCOMPARE(r.summary(), QStringLiteral("GPU ready"));
        QCOMPARE(r.gpuName(), std::optional<QString>("Fake GPU"));
        QCOMPARE(r.driverVersion(), std::optional<QString>("551.23"));
        QCOMPARE(r.voiceOnGpu(), std::optional(true));
        // An exit code of 0 must be present as a value; an empty optional would mean that the code
        // is not known.
        QCOMPARE(r.exitCode(), std::optional(0));
        QCOMPARE(r.probeEnd(), std::optional(ProbeEnd::exited));
        QVERIFY(r.cacheable());
        QVERIFY(!r.fromCache());
    }

    void exitEndings_data()
    {
        // The rows fall into two groups. A process that ended without any report keeps its exit
        // code and may be cached; output that cannot be read as a report has no exit code, does
        // not count as exited and is not cached.
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<std::optional<int>>("exitCode");
        QTest::addColumn<bool>("exitedEnd");
        QTest::addColumn<bool>("cacheable");
        QTest::addRow("no result") << QByteArray("silent-exit-1") << "The hardware check produced no result."
                                   << std::optional(1) << true << true;
        QTest::addRow("report pushed out of the last 200 lines")
            << QByteArray("flood")
            << "The hardware check did not finish: FormatException: the report line is not a JSON object"
            << std::optional<int>() << false << false;
        QTest::addRow("device is a text")
            << QByteArray("device-text") << "The hardware check did not finish: device must be an object or null"
            << std::optional<int>() << false << false;
        QTest::addRow("last line not json")
            << QByteArray("not-json")
            << "The hardware check did not finish: FormatException: the report line is not a JSON object"
            << std::optional<int>() << false << false;
    }
    void exitEndings()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(QString, summary);
        QFETCH(std::optional<int>, exitCode);
        QFETCH(bool, exitedEnd);
        QFETCH(bool, cacheable);
        Probe p;
        const CalibrationResult r = p.run(scenario.constData());
        QCOMPARE(r.summary(), summary);
        QCOMPARE(r.exitCode(), exitCode);
        // With exitedEnd false this accepts another end as well as none at all, so those rows do
        // not say which one it was.
        QCOMPARE(r.probeEnd() == ProbeEnd::exited, exitedEnd);
        // Not a column, because the verdict is the same for every row above.
        QCOMPARE(r.verdict(), std::optional<QString>("unknown"));
        QCOMPARE(r.cacheable(), cacheable);
        QVERIFY(!r.usable());
    }

    void ttsNotAnObject()
    {
        Probe p;
        // A tts value of the wrong type only leaves voiceOnGpu empty and the verdict stands,
        // whereas a device of the wrong type makes the whole check fail.
        const CalibrationResult r = p.run("tts-text");
        QVERIFY(!r.voiceOnGpu());
        QVERIFY(!r.gpuName());
        QCOMPARE(r.verdict(), std::optional<QString>("cpu"));
        QCOMPARE(r.summary(), QStringLiteral("Hardware check complete."));
    }

    void normalPipelineFromOutput()
    {
        Probe p;
        // No step is passed, so virtual time stands still: the ending must come from what the
        // process prints, not from a limit.
        const CalibrationResult r = p.run("uvicorn");
        QCOMPARE(r.summary(), QStringLiteral("This coach does not support the hardware check"));
        QCOMPARE(r.verdict(), std::optional<QString>("unsupported"));
        QCOMPARE(r.probeEnd(), std::optional(ProbeEnd::normalPipeline));
        QVERIFY(r.cacheable());
        QCOMPARE(p.stopCalls, 1);
        // Polled, since the process may still be on its way out when the result arrives.
        QTRY_VERIFY_WITH_TIMEOUT(!test::processRunning(p.lastPid), 5000);
    }

    void normalPipelineFromFreshHeartbeat()
    {
        Probe p;
        // A heartbeat is already there before the start, so its mere existence proves nothing; the
        // check has to notice that the fake wrote a newer one.
        p.runtime.write("heartbeat.json", "{\"ts\": 1000.5}");
        QElapsedTimer pace;
        pace.start();
        // One virtual second per 50 ms of real time: the fake writes its heartbeat after 200 ms.
        const CalibrationResult r = p.run("heartbeat", [&] {
            // At this pace the 200 ms before the fake's heartbeat are about 4 virtual seconds, and
            // the 90 s cap would be reached only after some 4.5 s of real time.
            if (pace.elapsed() >= 50) {
                pace.restart();
                p.clock.advance(1s);
            }
        });
        QVERIFY2(r.probeEnd() == ProbeEnd::normalPipeline, qPrintable(r.toString()));
        QCOMPARE(p.stopCalls, 1);
        // The limit is 1'090'000 ms, which means "before the cap" as long as the manual clock
        // starts at 1'000'000 ms.
        QVERIFY(p.clock.monotonic() < 1'000'000ms + 90s);
    }

    void capWithStaleHeartbeat()
    {
        Probe p;
        // The same ts as before the start is not evidence of the normal pipeline.
        p.runtime.write("heartbeat.json", "{\"ts\": 1000.5}");
        QElapsedTimer started;
        started.start();
        const CalibrationResult r = p.run("hang", [&] {
            // The first 300 ms of real time leave the process room to start. After that each pass
            // of the loop adds a virtual second, so about 90 passes reach the cap.
            if (started.elapsed() > 300)
                p.clock.advance(1s);
        });
        QCOMPARE(r.summary(), QStringLiteral("The hardware check did not finish within 90 seconds and was stopped."));
        QCOMPARE(r.probeEnd(), std::optional(ProbeEnd::cap));
        // Measured on the manual clock; the real run takes far less than 90 s.
        QVERIFY(r.elapsed() >= 90s);
        QVERIFY(!r.cacheable());
        QCOMPARE(p.stopCalls, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!test::processRunning(p.lastPid), 5000);
    }

    void cancelDuringRun()
    {
        Probe p;
        QElapsedTimer started;
        started.start();
        bool cancelled = false;
        const CalibrationResult r = p.run("hang", [&] {
            // step is called on every pass, so the flag keeps this to a single cancel().
            if (!cancelled && started.elapsed() > 300) {
                cancelled = true;
                p.service.cancel();
            }
        });
        QCOMPARE(r.summary(), QStringLiteral("The hardware check was cancelled."));
        QCOMPARE(r.probeEnd(), std::optional(ProbeEnd::cancelled));
        QVERIFY(!r.cacheable());
        // Cancelling does not go through the stop request, yet the process must still be gone, as
        // the next line checks.
        QCOMPARE(p.stopCalls, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!test::processRunning(p.lastPid), 5000);
    }

    void missingExecutable()
    {
        Probe p;
        // The path lies in a fresh temporary directory, so no such file can exist.
        const CalibrationResult r = p.run("report", {}, p.runtime.filePath("no-such-coach"));
        QVERIFY(r.summary().startsWith(QStringLiteral("Could not run the hardware check: ")));
        // The reason after the prefix comes from the system and varies, so the test only asks that
        // there is one.
        QVERIFY(r.summary().size() > QStringLiteral("Could not run the hardware check: ").size());
        QCOMPARE(r.verdict(), std::optional<QString>("unknown"));
        QVERIFY(!r.probeEnd());
    }

    void unsupportedAndText()
    {
        const CalibrationResult r = CoachCalibrationService::unsupportedResult();
        QVERIFY(r.unsupported());
        QVERIFY(r.cacheable());
        QVERIFY(!r.probeEnd());
        QCOMPARE(r.toString(),
            QStringLiteral("CalibrationResult(verdict: unsupported, exit: null, gpu: null, driver: null, "
                           "elapsed: -, voiceOnGpu: null, fromCache: false, summary: This coach does "
                           "not support the hardware check)"));
        // The number 1 is not accepted for true, so this report is not usable. The 2500 ms appear
        // as "2s" below: the seconds are cut off, not rounded.
        const auto report
            = CalibrationResult::fromReport(*parseJson(std::string_view(R"({"ok":1,"verdict":"cpu"})")), 2500ms, 0);
        QVERIFY(!report.usable());
        QVERIFY(report.toString().contains(QStringLiteral("elapsed: 2s")));
    }

    void cacheLookup_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<int>("ageHours");
        QTest::addColumn<bool>("hit");
        const QVariantMap cpu { { "app_version", "2.4.0+57" }, { "coach_version", "1.9.0" }, { "verdict", "cpu" },
            { "usable", true }, { "uses_gpu", false }, { "summary", "CPU" }, { "exit_code", 0 } };
        QVariantMap unknown = cpu;
        unknown["verdict"] = "unknown";
        // A cpu verdict does not expire, even after 1000 hours, while an unknown one is kept for
        // 23 hours but not for 25. A negative age puts the time of storing ahead of the clock,
        // which is a miss too.
        QTest::addRow("cpu, old") << cpu << 1000 << true;
        QTest::addRow("unknown, 23 h") << unknown << 23 << true;
        QTest::addRow("unknown, 25 h") << unknown << 25 << false;
        QTest::addRow("unknown, from the future") << unknown << -1 << false;
        QVariantMap otherCoach = cpu;
        otherCoach["coach_version"] = "1.9.1";
        QTest::addRow("other coach version") << otherCoach << 0 << false;
        QVariantMap badExit = cpu;
        badExit["exit_code"] = "0";
        QTest::addRow("exit code of the wrong type") << badExit << 0 << false;
        // Holds only the mark that dropIfVoiceContradicted() leaves behind, with no verdict, so a
        // lookup must not take it for a result.
        QTest::addRow("reconcile record")
            << QVariantMap { { "app_version", "2.4.0+57" }, { "coach_version", "1.9.0" }, { "voice_reconciled", true } }
            << 0 << false;
    }
    void cacheLookup()
    {
        QFETCH(QVariantMap, record);
        QFETCH(int, ageHours);
        QFETCH(bool, hit);
        test::FakeCoachKeyValueStore box;
        test::ManualClock clock;
        // Widened before multiplying, because 1000 hours are 3'600'000'000 ms, more than a 32-bit
        // int holds. The record that carries only the mark gets no time.
        if (!record.contains("voice_reconciled"))
            record["stored_at_ms"] = clock.nowMsSinceEpoch() - qint64(ageHours) * 3'600'000;
        box.values.insert(CalibrationCache::kRecordKey, record);
        CalibrationCache cache(box, clock);
        const auto result = cache.lookup("2.4.0+57", "1.9.0");
        QCOMPARE(result.has_value(), hit);
        if (hit) {
            QVERIFY(result->fromCache());
            // A cached result tells nothing about a run, so the duration and the way the process
            // ended stay empty.
            QVERIFY(!result->elapsed());
            QVERIFY(!result->probeEnd());
        }
    }

    void cacheStoreAndReconcile()
    {
        test::FakeCoachKeyValueStore box;
        test::ManualClock clock;
        CalibrationCache cache(box, clock);
        // The tts result false is what lets dropIfVoiceContradicted() drop this record further
        // down.
        const auto cpu = CalibrationResult::fromReport(
            *parseJson(std::string_view(R"({"ok":true,"verdict":"cpu","summary":"CPU","tts":{"result":false}})")), 1s,
            0);
        test::waitFor(cache.store(cpu, "2.4.0+57", "1.9.0"));
        QCOMPARE(cache.lookup("2.4.0+57", "1.9.0")->verdict(), std::optional<QString>("cpu"));
        // Not cacheable: nothing written.
        test::waitFor(
            cache.store(CalibrationResult::failed("x", 1s, std::nullopt, ProbeEnd::cancelled), "2.4.0+57", "1.9.0"));
        // Counts the first store alone; a cancelled check must not overwrite the good record.
        QCOMPARE(box.writeLog.size(), 1);

        // The first call drops the record and says so. The second finds only the mark and returns
        // false.
        QVERIFY(test::waitFor(cache.dropIfVoiceContradicted()));
        QVERIFY(!cache.lookup("2.4.0+57", "1.9.0"));
        QVERIFY(!test::waitFor(cache.dropIfVoiceContradicted()));
        // The next result for the pair keeps the mark, so it is dropped at most once.
        test::waitFor(cache.store(cpu, "2.4.0+57", "1.9.0"));
        QCOMPARE(box.values.value(CalibrationCache::kRecordKey).toMap().value("voice_reconciled"), QVariant(true));
        QVERIFY(!test::waitFor(cache.dropIfVoiceContradicted()));

        // Without voice_on_gpu, a summary that says the voice uses the GPU stays.
        box.values.insert(CalibrationCache::kRecordKey,
            QVariantMap { { "app_version", "a" }, { "coach_version", "c" }, { "verdict", "cpu" },
                { "summary", "GPU used for voice" } });
        QVERIFY(!test::waitFor(cache.dropIfVoiceContradicted()));
        // This record has voice_on_gpu false and no mark, so it would be dropped if the write
        // worked. With failing writes the answer must be false, and the store after it must still
        // run to its end.
        box.failWrites = true;
        box.values.insert(CalibrationCache::kRecordKey,
            QVariantMap {
                { "app_version", "a" }, { "coach_version", "c" }, { "verdict", "gpu" }, { "voice_on_gpu", false } });
        QVERIFY(!test::waitFor(cache.dropIfVoiceContradicted()));
        test::waitFor(cache.store(cpu, "a", "c"));
    }
};

// Creates a QCoreApplication without a GUI, which is enough for the processes, sockets and timers
// used here.
QTEST_GUILESS_MAIN(TestCoachCalibration)
#include "tst_coach_calibration.moc"
