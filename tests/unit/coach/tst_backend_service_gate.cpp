// The supervisor's spawn gate, its stop without a coach, its install check
// and the user texts of install failures, with the inner start and time
// replaced.

#include "core/services/coach/supervision/quorvalis_backend_service.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// The service borrows the clock as a pointer, so each test declares the clock and the directory
// before the service and they are destroyed after it. The support directory is the test's own
// temporary one. The app version is the value that the install check rows compare their stamps
// with.
QuorvalisBackendService::Dependencies dependencies(test::ManualClock &clock, const QString &support)
{
    QuorvalisBackendService::Dependencies deps;
    deps.clock = &clock;
    deps.supportDirectory = support;
    deps.appVersion = QStringLiteral("2.3.1+6");
    deps.debug = [](const QString &) {};
    deps.runtimeDir = CoachRuntimeDir(support + QStringLiteral("/runtime"));
    return deps;
}

} // namespace

// Each test builds its own service over a manual clock, so delays pass only when the test advances
// the time. Starts are replaced by a short inner task; the install and calibration tests use real
// files in a temporary directory.
class TstBackendServiceGate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartWaitsAtTheGate()
    {
        test::ManualClock clock;
        test::TempDir dir;
        QuorvalisBackendService service(dependencies(clock, dir.path()));
        int inners = 0;
        // Counts real starts and stays busy for two seconds of manual time, which leaves room for
        // a second caller to arrive at the gate.
        service.setInnerStartForTesting([&](bool, QuorvalisBackendService::StatusLine) -> QCoro::Task<> {
            ++inners;
            return clock.sleep(2s);
        });
        auto first = test::startTask(service.startBackend());
        auto second = test::startTask(service.startBackend());
        QVERIFY(!first->done);
        QVERIFY(!second->done);
        // At 1999 ms the shared start is still running. The last millisecond ends it, and both
        // callers finish inside that same advance().
        clock.advance(1999ms);
        QVERIFY(!second->done);
        clock.advance(1ms);
        QVERIFY(first->done);
        QVERIFY(second->done);
        QVERIFY(!first->error);
        QVERIFY(!second->error);
        QCOMPARE(inners, 1);

        // The gate is gone once the start ended: a later start runs again.
        auto third = test::startTask(service.startBackend());
        clock.advance(2s);
        QVERIFY(third->done);
        // The count went from 1 to 2, so the finished start was not kept as a lasting result that
        // later callers would be given.
        QCOMPARE(inners, 2);
    }

    void waiterSeesTheFirstStartsError()
    {
        test::ManualClock clock;
        test::TempDir dir;
        QuorvalisBackendService service(dependencies(clock, dir.path()));
        int inners = 0;
        service.setInnerStartForTesting([&](bool, QuorvalisBackendService::StatusLine) -> QCoro::Task<> {
            ++inners;
            // The clock is handed over as an argument and not captured. This lambda is a temporary
            // that dies after the call, while the coroutine is still asleep and would read its
            // captures from a destroyed object; arguments live in the coroutine's own frame.
            return [](Clock &c) -> QCoro::Task<> {
                QCoro::Task<> pause = c.sleep(1s);
                co_await pause;
                throw std::runtime_error("bundle directory unreachable");
            }(clock);
        });
        auto first = test::startTask(service.startBackend());
        auto second = test::startTask(service.startBackend());
        clock.advance(1s);
        QVERIFY(first->done && second->done);
        QCOMPARE(inners, 1);
        // The waiter gets the same exception type and text as the caller that ran the start, and
        // its failure does not set off a second attempt.
        for (const auto &outcome : { first, second }) {
            const std::optional<std::runtime_error> error = outcome->errorAs<std::runtime_error>();
            QVERIFY(error.has_value());
            QCOMPARE(QString::fromUtf8(error->what()), QStringLiteral("bundle directory unreachable"));
        }
    }

    void stopWithoutCoach()
    {
        test::ManualClock clock;
        test::TempDir dir;
        QuorvalisBackendService service(dependencies(clock, dir.path()));
        // Made but idle: nothing ticks until a coach is spawned.
        QCOMPARE(clock.activeTimerCount(), 0);
        QVERIFY(!service.heartbeatMonitor().running());
        QVERIFY(!service.recovery().watchdogRunning());
        // A crash left a respawn pending; the stop cancels it.
        service.recovery().onExit(1, false);
        QVERIFY(service.recovery().respawnPending());
        QCOMPARE(service.lifecycle(), CoachLifecycle::reconnecting);
        // With no process to end, the stop still has work to do: it must call off the planned
        // respawn, or the coach would come back after the user stopped it.
        test::waitFor(service.stopBackend());
        QVERIFY(!service.recovery().respawnPending());
        QVERIFY(!service.recovery().recoveryUnderWay());
        QCOMPARE(service.lifecycle(), CoachLifecycle::stopped);
        // The log file is not created by a service that is only made and stopped.
        QVERIFY(!QFileInfo::exists(service.supervisorLog().filePath()));
        QCOMPARE(QuorvalisBackendService::userMessage(QStringLiteral("x")), QStringLiteral("UIMSG - x"));
    }

    // A respawn whose start fails before anything is spawned (here the
    // inner start throws at once) still counts against the budgets, so the
    // lifecycle ends degraded instead of reconnecting with nothing pending.
    void respawnFailingBeforeItsSpawnEndsDegraded()
    {
        test::ManualClock clock;
        test::TempDir dir;
        QuorvalisBackendService service(dependencies(clock, dir.path()));
        int inners = 0;
        service.setInnerStartForTesting([&](bool isRespawn, QuorvalisBackendService::StatusLine) -> QCoro::Task<> {
            ++inners;
            // QVERIFY leaves with a bare return, which a function returning a task does not allow.
            // The small void lambda gives it a place to return from, and a failure is still
            // recorded.
            [&] { QVERIFY(isRespawn); }();
            // This lambda has no co_await or co_return, so it is an ordinary function and the
            // exception leaves the call itself, before any task exists. Recovery has to cope with
            // that as it does with a failed task.
            throw std::runtime_error("no free webhook port");
        });
        service.recovery().onExit(1, false);
        QCOMPARE(service.lifecycle(), CoachLifecycle::reconnecting);
        // One second brings the first respawn. It fails, is counted, and the next one is planned,
        // so the state has not given up yet.
        clock.advance(1s);
        QCOMPARE(inners, 1);
        QVERIFY(service.recovery().respawnPending());
        QCOMPARE(service.lifecycleNotifier().cause(), CoachRecoveryCause::wontLaunch);
        // Long enough for all the remaining delays. Four more starts follow the first, five in
        // total, and then the budget is spent: degraded, with nothing left pending.
        clock.advance(10min);
        QCOMPARE(inners, 5);
        QCOMPARE(service.lifecycle(), CoachLifecycle::degraded);
        QCOMPARE(service.lifecycleNotifier().cause(), CoachRecoveryCause::wontLaunch);
        QVERIFY(!service.recovery().respawnPending());
    }

    // The warm-up progress is held while the coach is ready and dropped as
    // soon as it is not.
    void voiceWarmupLastsWhileReady()
    {
        test::ManualClock clock;
        test::TempDir dir;
        QuorvalisBackendService service(dependencies(clock, dir.path()));
        QSignalSpy changes(&service, &QuorvalisBackendService::voiceWarmupChanged);
        // The coach must be ready before progress is noted, as progress is held only in that
        // state.
        service.lifecycleNotifier().set(CoachLifecycle::ready);
        service.noteVoiceWarmup(parseJson(QByteArray(R"({"state":"loading","done":2,"total":9})")));
        QCOMPARE(service.voiceWarmup()->toString(), QStringLiteral("VoiceWarmupProgress(loading, 2/9)"));
        // The same report again is no change, so the signal count stays at 1. Leaving the ready
        // state below clears the value and makes it 2.
        service.noteVoiceWarmup(parseJson(QByteArray(R"({"state":"loading","done":2,"total":9})")));
        QCOMPARE(changes.count(), 1);
        service.lifecycleNotifier().set(CoachLifecycle::reconnecting, CoachRecoveryCause::hung);
        QVERIFY(!service.voiceWarmup());
        QCOMPARE(changes.count(), 2);
        service.lifecycleNotifier().set(CoachLifecycle::ready);
        // Here "done" is text and not a number. The report is turned down as a whole, and nothing
        // is held although the coach is ready.
        service.noteVoiceWarmup(parseJson(QByteArray(R"({"state":"loading","done":"2","total":9})")));
        QVERIFY(!service.voiceWarmup());
    }

    // Each file is written as "path=content", and an entry without "=" gets a placeholder as its
    // content. Together the rows pin the order of the checks: the executable decides "missing",
    // then come the VERSION file, the lowest accepted version, and last the stamp of the app that
    // installed the bundle.
    void installCheck_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("reason");
        const QString exe
            = QStringLiteral("quorvalis_backend/quorvalis-coach-windows/Quorvalis Coach/Quorvalis Coach.exe");
        const QString version
            = QStringLiteral("quorvalis_backend/quorvalis-coach-windows/Quorvalis Coach/_internal/VERSION");
        const QString stamp = QStringLiteral("quorvalis_backend/app_version.txt");
        QTest::addRow("nothing installed") << QStringList {} << "missing"
                                           << "";
        // The stamp is absent here too, but the reason names the VERSION file, because the first
        // check that fails supplies the text.
        QTest::addRow("no version file") << QStringList { exe } << "needsUpgrade"
                                         << "no Coach VERSION file; expected >= 1.7.0";
        QTest::addRow("below the floor") << QStringList { exe, version + "=1.6.9", stamp + "=2.3.1+6" }
                                         << "needsUpgrade"
                                         << "Coach 1.6.9 < expected 1.7.0";
        QTest::addRow("no stamp") << QStringList { exe, version + "=1.9.0" } << "needsUpgrade"
                                  << "no app-version stamp; current app 2.3.1+6";
        // Only the build number differs, 5 against 6, and that is enough to ask for an upgrade.
        // The newline in the file must not reach the reason text.
        QTest::addRow("older app") << QStringList { exe, version + "=1.9.0", stamp + "=2.3.1+5\n" } << "needsUpgrade"
                                   << "installed for app 2.3.1+5; current app 2.3.1+6";
        // Blanks around the stamp are trimmed before the comparison, so " 2.3.1+6 " counts as
        // equal.
        QTest::addRow("ready") << QStringList { exe, version + "=1.9.0", stamp + "= 2.3.1+6 " } << "ready"
                               << "";
        // A bundle set aside under the ".previous" name does not count as installed.
        QTest::addRow("only a previous bundle")
            << QStringList { "quorvalis_backend/quorvalis-coach-windows.previous/Quorvalis Coach/Quorvalis Coach.exe" }
            << "missing"
            << "";
    }

    void installCheck()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, state);
        QFETCH(QString, reason);
        test::ManualClock clock;
        test::TempDir dir;
        for (const QString &file : files) {
            // The part after the first "=" is the content, so a content with its own "=" would be
            // cut short. None of the rows has one.
            const QStringList parts = file.split(QLatin1Char('='));
            dir.write(parts[0], parts.value(1, QStringLiteral("x")).toUtf8());
        }
        QStringList records;
        auto deps = dependencies(clock, dir.path());
        deps.lifecycleRecord = [&](const QString &line, const QString &) { records << line; };
        QuorvalisBackendService service(deps);
        const CoachInstallCheck check = test::waitFor(service.checkCoachInstall());
        QCOMPARE(coachInstallStateName(check.state), state);
        QCOMPARE(check.reason.value_or(QString()), reason);
        QCOMPARE(service.needsUpgrade(), state == QLatin1String("needsUpgrade"));
        // Looking for an install must not create its folder. The other rows read the last record,
        // which needs a list that is not empty.
        if (files.isEmpty())
            QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("quorvalis_backend"))));
        else
            QVERIFY(records.last().startsWith(QStringLiteral("[Backend] Coach install check: ") + state));
    }

    void interruptedInstallIsRestored()
    {
        test::TempDir dir;
        const QString bundle = dir.filePath(QStringLiteral("quorvalis_backend/quorvalis-coach-windows"));
        // The state after a swap that broke off: a partial new bundle in the real place, and the
        // complete old one beside it under the bootstrap backup name.
        dir.write(QStringLiteral("quorvalis_backend/quorvalis-coach-windows/half"), "x");
        dir.write(
            QStringLiteral(
                "quorvalis_backend/quorvalis-coach-windows.bootstrap.previous/Quorvalis Coach/Quorvalis Coach.exe"),
            "old");
        QVERIFY(recoverInterruptedBootstrapInstall(CoachBundleLayout::bootstrapSwapPaths(bundle)));
        QVERIFY(QFileInfo::exists(bundle + QStringLiteral("/Quorvalis Coach/Quorvalis Coach.exe")));
        QVERIFY(!QFileInfo::exists(bundle + QStringLiteral("/half")));
        // The first call used up the backup, so a second one finds nothing to restore and reports
        // false, leaving the restored bundle alone.
        QVERIFY(!recoverInterruptedBootstrapInstall(CoachBundleLayout::bootstrapSwapPaths(bundle)));
    }

    void failureTexts()
    {
        // Takes each error by value with its own type, so the exception pointer holds that exact
        // class and the message can be chosen by it.
        auto message = [](auto error) { return coachFailureUserMessage(std::make_exception_ptr(error)); };
        QCOMPARE(message(CoachInstallException(CoachInstallStage::verify, QStringLiteral("SHA-256 mismatch"))),
            QStringLiteral(
                "The coach download was damaged and was discarded. Restart Quorvalis to download it again."));
        // The leading "Exception: " is dropped and the line break with its spaces becomes one
        // space, giving "boom again". A reason that is blank after this clean-up loses its
        // brackets too, as the next case shows.
        QCOMPARE(message(std::runtime_error("Exception: boom\n  again")),
            QStringLiteral("The coach failed to start (boom again). Restart Quorvalis to try again."));
        QCOMPARE(message(std::runtime_error("   ")),
            QStringLiteral("The coach failed to start. Restart Quorvalis to try again."));
        // The limit is 120 characters including the dots: 120 pass unchanged, while 200 are cut to
        // 117 and "..." is added.
        QCOMPARE(shortReason(QString(120, QLatin1Char('a'))).size(), 120);
        const QString cut = shortReason(QString(200, QLatin1Char('a')));
        QCOMPARE(cut, QString(117, QLatin1Char('a')) + QStringLiteral("..."));

        // Disk full by the Linux code, whatever the step.
        const CoachInstallException full = classifyInstallError(std::make_exception_ptr(FileSystemError(
            FileSystemError::Kind::generic, ENOSPC, QStringLiteral("write"), QStringLiteral("/x"), false)));
        QCOMPARE(full.stage(), CoachInstallStage::diskSpace);
        const CoachInstallException other
            = classifyInstallError(std::make_exception_ptr(std::runtime_error("connection reset")));
        // An error that matches no special case is put down to the download step.
        QCOMPARE(other.stage(), CoachInstallStage::download);
    }

    void hardwareCheckSkips()
    {
        test::ManualClock clock;
        test::TempDir dir;
        int dotaQueries = 0;
        bool matchInProgress = false;
        auto deps = dependencies(clock, dir.path());
        deps.isDotaRunning = [&]() -> QCoro::Task<bool> {
            ++dotaQueries;
            co_return true;
        };
        deps.isMatchInProgress = [&] { return matchInProgress; };
        QuorvalisBackendService service(deps);
        // Opened by hand because no start does it here, and the reasons for skipping are read back
        // from this log at the end.
        QVERIFY(service.supervisorLog().open());
        const QString exe = dir.write(QStringLiteral("b/Quorvalis Coach/Quorvalis Coach.exe"), "x");
        const QString version = QStringLiteral("b/Quorvalis Coach/_internal/VERSION");
        QStringList status;
        auto statusSink = [&](const QString &l) { status << l; };

        // A coach below 1.8.2 yields a result marked unsupported, which differs from a skip: the
        // skips below return no value at all. It is not taken from the cache, and the coach is not
        // probed.
        dir.write(version, "1.8.1");
        const std::optional<CalibrationResult> old
            = test::waitFor(service.runCalibrationStep(exe, {}, false, statusSink, dir.path()));
        QVERIFY(old && old->unsupported() && !old->fromCache());
        QCOMPARE(dotaQueries, 0);

        dir.write(version, "1.9.0");
        // The third argument marks a respawn and ends the step before the match or the game is
        // looked at.
        QVERIFY(!test::waitFor(service.runCalibrationStep(exe, {}, true, statusSink, dir.path())).has_value());
        QCOMPARE(dotaQueries, 0);
        matchInProgress = true;
        QVERIFY(!test::waitFor(service.runCalibrationStep(exe, {}, false, statusSink, dir.path())).has_value());
        // Still no query: a match in progress is known from a plain call and is checked first,
        // which spares the slower question about the running game.
        QCOMPARE(dotaQueries, 0);
        matchInProgress = false;
        QVERIFY(!test::waitFor(service.runCalibrationStep(exe, {}, false, statusSink, dir.path())).has_value());
        // Only with the version, respawn and match checks passed is the game asked about, once,
        // and its answer then stops the calibration.
        QCOMPARE(dotaQueries, 1);
        // Closed before reading, so that the lines written so far are in the file.
        service.supervisorLog().close();
        const QString log = QString::fromUtf8(dir.read(QString::fromLatin1(SupervisorLog::kFileName)));
        QVERIFY(log.contains(
            QStringLiteral("[Backend] calibration: coach 1.8.1 predates --calibrate (needs 1.8.2) — not probing")));
        QVERIFY(log.contains(QStringLiteral("[Backend] calibration skipped (respawn)")));
        QVERIFY(log.contains(QStringLiteral("[Backend] calibration skipped (matchInProgress)")));
        QVERIFY(log.contains(QStringLiteral("[Backend] calibration skipped (dotaRunning)")));
        // The status sink gets nothing from a step that did not run; the reasons go to the log
        // alone.
        QVERIFY(status.isEmpty());
    }

    void voiceProviderLines()
    {
        // The last matching line wins: the session reported the CPU first and CUDA later, so CUDA
        // is the provider in use.
        QCOMPARE(runtimeTtsProviderIn(QStringLiteral("x [KOKORO] ONNX session active provider: CPUExecutionProvider\n"
                                                     "[KOKORO] ONNX session active provider: CUDAExecutionProvider")),
            QStringLiteral("CUDAExecutionProvider"));
        // The tag is matched with its capitals, so a lower-case "[kokoro]" line gives no provider.
        QCOMPARE(runtimeTtsProviderIn(QStringLiteral("[kokoro] ONNX session active provider: CUDAExecutionProvider")),
            std::optional<QString>());
        QVERIFY(isGpuTtsProvider(QStringLiteral("CUDAExecutionProvider")));
        QVERIFY(!isGpuTtsProvider(QStringLiteral("CPUExecutionProvider")));
        // The full provider name is needed; a part of it does not count as a GPU.
        QVERIFY(!isGpuTtsProvider(QStringLiteral("CUDA")));
    }

    void requiredHash()
    {
        // Parsing accepts a malformed hash, so the bad values below get through to the function
        // under test. A parse failure would be a mistake in the test itself; the lambda must
        // return an entry and cannot use QVERIFY, so it aborts.
        auto entry = [](const QString &sha) {
            Json json { { "version", "1.9.0" }, { "url", "https://h/c.zip" }, { "sha256", sha.toStdString() },
                { "size_bytes", 10 } };
            QString error;
            std::optional<CoachPlatformEntry> parsed = CoachPlatformEntry::fromJson(json, &error);
            if (!parsed)
                qFatal("entry: %s", qPrintable(error));
            return *parsed;
        };
        const QString good = QString(64, QLatin1Char('A'));
        // Capitals are accepted and returned in lower case, which lets the result be compared with
        // a computed hash as plain text.
        QCOMPARE(requiredCoachBundleSha(entry(good)), good.toLower());
        // One character short, empty, and the right length with a letter that is not hexadecimal:
        // each breaks a different part of the rule of 64 hex digits.
        for (const QString &bad : { QString(63, QLatin1Char('a')), QString(), QString(64, QLatin1Char('g')) }) {
            try {
                requiredCoachBundleSha(entry(bad));
                // Reached only when nothing was thrown. QFAIL records the failure and returns from
                // the test, so the catch below does not see it.
                QFAIL("a malformed hash was accepted");
            } catch (const CoachInstallException &e) {
                QCOMPARE(e.stage(), CoachInstallStage::unverifiable);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TstBackendServiceGate)
#include "tst_backend_service_gate.moc"
