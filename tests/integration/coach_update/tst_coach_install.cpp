// The install of a staged coach over real folders: when it waits, when it
// goes ahead, and that every outcome leaves a coach running from `current`,
// with no folder renamed while a coach may hold its files.

#include "integration/coach_update/updater_fixture.h"

#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// Written into the live bundle before an install and compared byte for byte with what `current`
// holds afterwards, so the swap has to carry the settings over unaltered.
const QByteArray kConfig = R"({"voice":"af_sky","volume":70})";
// Presence of this key is what counts: a settled install removes it, so the tests ask contains()
// and do not look for an empty value.
const QString kPendingKey = QStringLiteral("pending_install");

QVariant pendingRecord(const QString &version, const QString &previous)
{
    return QVariantMap { { QStringLiteral("version"), version }, { QStringLiteral("previous"), previous } };
}

// Live `from` running and ready, `to` staged; the player busy so that the
// automatic install waits for the test.
bool stage(UpdaterFixture &f, const QString &from, Json entry)
{
    // Set before initialize(): the updater tries the install by itself once the release is staged,
    // and only the busy answer holds it back.
    f.busy = true;
    // The order matters and stops at the first failure: the live bundle and the served release
    // have to be in place before initialize() looks for them.
    if (!f.installLive(from, kConfig) || !f.serveRelease(std::move(entry)) || !f.initialize())
        return false;
    // Waiting for the state alone could return while the automatic attempt still asks whether the
    // player is busy. The deferred flag shows that this attempt is over, so a later install() does
    // not overlap with it.
    return runVirtually(f.clock,
        [&] { return f.updater->state() == CoachUpdaterState::readyToInstall && f.updater->installDeferred(); });
}

// The return value tells only that the task ended; whether the coach was installed is in
// `*result`. A deferred or rolled-back install therefore returns true with `*result` false.
// Callers preset their bool to the opposite of what they expect, so a result that was not written
// fails the test.
bool install(UpdaterFixture &f, bool force, bool *result = nullptr)
{
    auto run = startTask(f.updater->tryAutoInstall(force));
    if (!runVirtually(f.clock, [&] { return run->done; }))
        return false;
    // A task that ended without a value counts as not installed.
    if (result)
        *result = run->value.value_or(false);
    return true;
}

// Each recorded rename ends with the version that ran at that moment, so "[running=]" means none
// did and "[running=1.8.3]" fails the check. An empty list passes too; that a swap took place has
// to be shown by the versions in the folders.
bool noRenameWhileRunning(const UpdaterFixture &f)
{
    return std::none_of(f.fileOps.renames.cbegin(), f.fileOps.renames.cend(),
        [](const QString &line) { return !line.endsWith(QStringLiteral("[running=]")); });
}

} // namespace

// No test leans on another: each builds its own fixture with its own folders, stored values and
// clock. `events` is the main witness, holding "stop", "kill" and "start <version>" in the order
// in which the updater used its hooks.
class TstCoachInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void busyPlayerDefersUntilForced()
    {
        UpdaterFixture f;
        QVERIFY(stage(f, QStringLiteral("1.8.3"), Json { { "version", "1.9.0" } }));
        bool done = true;
        QVERIFY(install(f, false, &done));
        QVERIFY(!done);
        QCOMPARE(f.updater->state(), CoachUpdaterState::readyToInstall);
        // Polled, because the stored flag may be written only after the attempt has returned.
        QTRY_COMPARE(f.box.values.value(QStringLiteral("install_deferred")), QVariant(true));
        // The busy check comes before the coach is touched, so a deferral leaves not even a "stop"
        // behind.
        QVERIFY(f.events.isEmpty());
        QVERIFY(f.logged(QStringLiteral("user is busy (Dota / match in progress); install deferred to next launch")));

        // The title bar's install skips the busy check.
        QVERIFY(install(f, true, &done));
        QVERIFY(done);
        QCOMPARE(f.updater->state(), CoachUpdaterState::installCompleted);
        // The whole list is compared, not just its end: the old coach is stopped and killed before
        // the new one starts, and one extra start of 1.8.3 would fail here.
        QCOMPARE(f.events, (QStringList { "stop", "kill", "start 1.9.0" }));
        QCOMPARE(f.running, QStringLiteral("1.9.0"));
        // The folders have moved on by one place: staging became `current` and the old `current`
        // became `previous`, which is what a rollback would put back.
        QCOMPARE(f.versionIn(f.paths().current), QStringLiteral("1.9.0"));
        QCOMPARE(f.versionIn(f.paths().previous), QStringLiteral("1.8.3"));
        QCOMPARE(snapshotConfigJson(f.paths().current), std::optional(kConfig));
        QCOMPARE(f.updater->installedVersion(), QStringLiteral("1.9.0"));
        QCOMPARE(f.box.values.value(QStringLiteral("installed_version")).toString(), QStringLiteral("1.9.0"));
        QCOMPARE(f.box.values.value(QStringLiteral("install_deferred")), QVariant(false));
        QVERIFY(noRenameWhileRunning(f));
        QVERIFY(f.reporter.messages.isEmpty());
    }

    // "Install on next app launch" holds for the rest of the run, whatever
    // notifies; the user's own install still goes ahead.
    void nextLaunchHoldsForTheRun()
    {
        UpdaterFixture f;
        QVERIFY(stage(f, QStringLiteral("1.8.3"), Json { { "version", "1.9.0" } }));
        // With the player free again, only deferToNextLaunch() can still hold the install back.
        f.busy = false;
        f.updater->deferToNextLaunch();
        f.updater->retryAutoInstallIfReady();
        // Announcing readyToInstall again is the second way to set off an automatic install, next
        // to the retry above; neither may get through.
        f.updater->setProgressState(CoachUpdaterState::readyToInstall, 1, 10, 10);
        // The condition is never true, so the clock runs the full 300 virtual milliseconds and the
        // call returns false. That gives a wrongly started install time to show itself in
        // `events`.
        QVERIFY(runVirtually(
                    f.clock, [] { return false; }, std::chrono::milliseconds(300))
            == false);
        QCOMPARE(f.updater->state(), CoachUpdaterState::readyToInstall);
        QVERIFY(f.events.isEmpty());
        QTRY_COMPARE(f.box.values.value(QStringLiteral("install_deferred")), QVariant(true));
        bool done = false;
        QVERIFY(install(f, true, &done));
        QVERIFY(done);
    }

    // Here the test never calls tryAutoInstall(): the updater has to install by itself, and the
    // event counts prove that the many extra triggers did not add a second install.
    void unattendedInstallRunsOnce()
    {
        UpdaterFixture f;
        f.busy = false;
        QVERIFY(f.installLive(QStringLiteral("1.8.3")));
        QVERIFY(f.serveRelease(Json { { "version", "1.9.0" } }));
        QVERIFY(f.initialize());
        // Triggers arrive while the first one's busy check and install run.
        QVERIFY(runVirtually(f.clock, [&] {
            // Placed inside the condition, the retry is repeated at each poll and so also lands in
            // the middle of the running install.
            f.updater->retryAutoInstallIfReady();
            return f.updater->state() == CoachUpdaterState::installCompleted;
        }));
        // A finished install must not begin again either, so the counts below are taken after one
        // more trigger.
        f.updater->retryAutoInstallIfReady();
        QCOMPARE(f.events.count(QStringLiteral("stop")), 1);
        QCOMPARE(f.events.count(QStringLiteral("start 1.9.0")), 1);
        QVERIFY(f.logged(QStringLiteral("[CoachUpdater] readyToInstall reached → auto-installing silently")));
    }

    // An unforced install first waits for the running coach to get ready. When the host already
    // knows that coach to be dead, the wait is left out and the install goes straight on.
    void knownDeadCoachSkipsTheReadyWait()
    {
        UpdaterFixture f;
        QVERIFY(stage(f, QStringLiteral("1.8.3"), Json { { "version", "1.9.0" } }));
        // Never ready, so a wait would run to its limit; finishing in less than kInstallWait then
        // shows that there was none.
        f.readyByVersion.insert(QStringLiteral("1.8.3"), false);
        f.dead = true;
        f.busy = false;
        const auto before = f.clock.monotonic();
        QVERIFY(install(f, false));
        QCOMPARE(f.updater->state(), CoachUpdaterState::installCompleted);
        QVERIFY(f.clock.monotonic() - before < kInstallWait);
        // One record, whose ending names the signal that allowed the wait to be skipped.
        QCOMPARE(f.records.size(), 1);
        QVERIFY(f.records.first().endsWith(QStringLiteral("[known-dead signal from host]")));
    }

    // A running coach that never gets ready puts the install off; the
    // user's later forced install of a lower version then skips the wait,
    // and the applied downgrade is reported.
    void readyTimeoutThenHeuristicDowngrade()
    {
        UpdaterFixture f;
        // The live 1.9.0 is above the offered 1.8.3, so the entry has to mark the downgrade as
        // allowed.
        QVERIFY(stage(f, QStringLiteral("1.9.0"), Json { { "version", "1.8.3" }, { "allow_downgrade", true } }));
        f.busy = false;
        f.readyByVersion.insert(QStringLiteral("1.9.0"), false);
        bool done = true;
        // The player is free, so this attempt gets past the busy check and spends its time on the
        // ready wait, which runs out.
        QVERIFY(install(f, false, &done));
        QVERIFY(!done);
        QCOMPARE(f.updater->state(), CoachUpdaterState::readyToInstall);
        // This remembered timeout is one of the three conditions of the second attempt's
        // heuristic; the others are the force flag and a target below the installed version.
        QVERIFY(f.updater->priorReadyWaitTimedOut());
        QVERIFY(f.updater->installDeferred());
        // The ready wait comes before the stop, so running out of time leaves the old coach as it
        // was.
        QVERIFY(f.events.isEmpty());

        QVERIFY(install(f, true, &done));
        QVERIFY(done);
        QCOMPARE(f.records.size(), 1);
        QVERIFY2(f.records.first().contains(QStringLiteral(
                     "[heuristic: force install + prior ready-wait timeout this session + target 1.8.3 < installed "
                     "1.9.0 (rollback)]")),
            qPrintable(f.records.first()));
        // Only the applied downgrade is reported; the attempt that was put off sent nothing.
        QCOMPARE(f.reporter.messages.size(), 1);
        const RecordingDeliveryReporter::Message &message = f.reporter.messages.first();
        QCOMPARE(message.message, QStringLiteral("Coach downgrade applied (1.9.0 → 1.8.3)"));
        QCOMPARE(message.level, ReportLevel::info);
        QCOMPARE(message.tags,
            (ReportTags {
                { "coach_updater", "downgrade_applied" }, { "from_version", "1.9.0" }, { "to_version", "1.8.3" } }));
        // Neither condition is enough alone: going from 1.8.3 up to 1.9.0 gives no tags even with
        // the first argument true, and going from 1.9.0 down to 1.8.3 gives none with it false.
        QVERIFY(!CoachUpdaterService::downgradeTagsFor(true, QStringLiteral("1.8.3"), QStringLiteral("1.9.0")));
        QVERIFY(!CoachUpdaterService::downgradeTagsFor(false, QStringLiteral("1.9.0"), QStringLiteral("1.8.3")));
    }

    // The test never clears `portHeld`, so the install has to stop waiting by itself: it spends at
    // least 8 virtual seconds and then still completes.
    void heldPortDelaysTheSwapBy8s()
    {
        UpdaterFixture f;
        QVERIFY(stage(f, QStringLiteral("1.8.3"), Json { { "version", "1.9.0" } }));
        f.portHeld = true;
        const auto before = f.clock.monotonic();
        QVERIFY(install(f, true));
        QCOMPARE(f.updater->state(), CoachUpdaterState::installCompleted);
        QVERIFY(f.clock.monotonic() - before >= std::chrono::seconds(8));
    }

    // The live bundle was never touched: the coach that ran is started again.
    void stagingGoneBeforeTheSwap()
    {
        UpdaterFixture f;
        QVERIFY(stage(f, QStringLiteral("1.8.3"), Json { { "version", "1.9.0" } }));
        // Removed after readyToInstall was reached, so the state still promises a bundle that the
        // disk no longer has.
        QVERIFY(QDir(f.paths().staging).removeRecursively());
        QVERIFY(install(f, true));
        QCOMPARE(f.updater->state(), CoachUpdaterState::downloadFailed);
        QVERIFY(f.updater->lastErrorText().startsWith(
            QStringLiteral("staging directory disappeared between Phase 2 and swap")));
        QCOMPARE(f.errors.size(), 1);
        QVERIFY(f.errors.first().startsWith(QStringLiteral("CoachUpdaterService.installNow pre-swap-verify: ")));
        // The path to the vanished bundle is dropped along with the state, so nothing can try to
        // install from it again.
        QVERIFY(!f.updater->stagedBinaryPath());
        QCOMPARE(f.events.last(), QStringLiteral("start 1.8.3"));
        QCOMPARE(f.running, QStringLiteral("1.8.3"));
        QCOMPARE(f.versionIn(f.paths().current), QStringLiteral("1.8.3"));
    }

    // The silent new coach is stopped before its folder is moved aside; the
    // previous bundle runs again.
    void silentNewCoachRollsBack()
    {
        UpdaterFixture f;
        QVERIFY(stage(f, QStringLiteral("1.8.3"), Json { { "version", "1.9.0" } }));
        // Only 1.9.0 stays silent; 1.8.3 still answers, so the rollback's own probe succeeds and
        // the state is installRolledBack, not installCorrupted.
        f.readyByVersion.insert(QStringLiteral("1.9.0"), false);
        bool done = true;
        QVERIFY(install(f, true, &done));
        QVERIFY(!done);
        QCOMPARE(f.updater->state(), CoachUpdaterState::installRolledBack);
        QCOMPARE(f.updater->lastErrorText(), QStringLiteral("new Coach failed health probe — rolling back"));
        // Two stop and kill pairs: the first ends 1.8.3 before the swap, the second ends the
        // silent 1.9.0 before its folder is moved. The last start is the restored bundle.
        QCOMPARE(f.events, (QStringList { "stop", "kill", "start 1.9.0", "stop", "kill", "start 1.8.3" }));
        QCOMPARE(f.running, QStringLiteral("1.8.3"));
        QCOMPARE(f.versionIn(f.paths().current), QStringLiteral("1.8.3"));
        QCOMPARE(f.versionIn(f.paths().current + QStringLiteral(".failed")), QStringLiteral("1.9.0"));
        QVERIFY2(noRenameWhileRunning(f), qPrintable(f.fileOps.renames.join(u'\n')));
        QCOMPARE(f.updater->installedVersion(), QStringLiteral("1.8.3"));
        QCOMPARE(f.errors,
            (QStringList { "CoachUpdaterService.installNow health: new Coach failed health probe — "
                           "rolling back" }));
        // A rollback settles the install as well. A record left here would make the next start
        // treat it as unfinished.
        QVERIFY(!f.box.values.contains(kPendingKey));
    }

    // The install is on record before the first folder moves and while the
    // new coach is started and probed; an answer clears it.
    void pendingInstallIsRecordedUntilTheProbeAnswers()
    {
        UpdaterFixture f;
        QVERIFY(stage(f, QStringLiteral("1.8.3"), Json { { "version", "1.9.0" } }));
        QVariantList atRenames;
        // The file operations ask this function for the running version at each rename, which
        // makes it a place to read the store at that very moment. It still returns the real value,
        // as the rename lines are built from it.
        f.fileOps.running = [&f, &atRenames] {
            atRenames.append(f.box.values.value(kPendingKey));
            return f.running;
        };
        QVariant atStart;
        // The lambda is called on the spot: it takes a copy of the present hooks, replaces
        // startCoach alone and hands the copy back. Without `mutable` the captured copy would be
        // const.
        f.updater->setHooks([&f, &atStart, hooks = f.updater->hooks()]() mutable {
            hooks.startCoach = [&f, &atStart](QString executable) {
                atStart = f.box.values.value(kPendingKey);
                return UpdaterFixture::start(&f, std::move(executable));
            };
            return hooks;
        }());
        QVERIFY(install(f, true));
        QCOMPARE(f.updater->state(), CoachUpdaterState::installCompleted);
        const QVariant expected = pendingRecord(QStringLiteral("1.9.0"), QStringLiteral("1.8.3"));
        // One sample for each of the two folder moves, live to `previous` and staging to
        // `current`; the record is already complete at the first.
        QCOMPARE(atRenames, (QVariantList { expected, expected }));
        QCOMPARE(atStart, expected);
        QVERIFY(!f.box.values.contains(kPendingKey));
    }

    // The last run ended while its new coach was probed. The next start
    // settles the install before any coach of this run starts: the previous
    // bundle back and probed, or, without one, the install corrupted. A
    // record whose bundle never went live rolls nothing back.
    void unansweredInstallIsSettledAtStart_data()
    {
        QTest::addColumn<QString>("live");
        QTest::addColumn<QString>("previous"); // empty: no previous folder
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("downloads");
        // The recorded 1.9.0 is live, so its swap was done. It is stopped, 1.8.3 comes back and is
        // probed, and 1.9.0 is not downloaded again in this run.
        QTest::addRow("previous kept") << "1.9.0"
                                       << "1.8.3" << int(CoachUpdaterState::installRolledBack) << "1.8.3"
                                       << "1.8.3" << QStringList { "stop", "kill", "start 1.8.3" } << 0;
        // With nothing to go back to, 1.9.0 stays in `current`, is stopped and is not started
        // again.
        QTest::addRow("previous gone") << "1.9.0"
                                       << "" << int(CoachUpdaterState::installCorrupted) << "1.9.0"
                                       << "1.9.0" << QStringList { "stop", "kill" } << 0;
        // Cut short before its swap: the run's check stages the release again.
        QTest::addRow("never swapped") << "1.8.3"
                                       << "1.7.0" << int(CoachUpdaterState::readyToInstall) << "1.8.3"
                                       << "1.8.3" << QStringList {} << 1;
    }
    void unansweredInstallIsSettledAtStart()
    {
        QFETCH(QString, live);
        QFETCH(QString, previous);
        QFETCH(int, state);
        QFETCH(QString, current);
        QFETCH(QString, installed);
        QFETCH(QStringList, events);
        QFETCH(int, downloads);
        // The planted record names 1.9.0, so the swap happened only in the rows where that version
        // is live.
        const bool rollsBack = live == QStringLiteral("1.9.0");

        UpdaterFixture f;
        // Keeps the "never swapped" row at readyToInstall; with a free player the newly staged
        // release would be installed at once.
        f.busy = true;
        f.readyByVersion.insert(QStringLiteral("1.9.0"), false);
        QVERIFY(f.installLive(live, kConfig));
        if (!previous.isEmpty())
            QVERIFY(!installFakeCoachBundle(f.paths().previous, previous).isEmpty());
        // The killed run's coaches went with it.
        f.running.clear();
        f.box.values.insert(kPendingKey, pendingRecord(QStringLiteral("1.9.0"), QStringLiteral("1.8.3")));
        // Planted as 1.8.3 in each row, whatever is on disk. The updater has to bring it into line
        // with the folders: "previous gone" must end with 1.9.0 stored.
        f.box.values.insert(QStringLiteral("installed_version"), QStringLiteral("1.8.3"));
        QVERIFY(f.serveRelease(Json { { "version", "1.9.0" } }));

        QVERIFY(f.initialize());
        // Settled on disk before the host can start anything.
        QCOMPARE(f.versionIn(f.paths().current), current);
        QVERIFY(!f.box.values.contains(kPendingKey));
        // initialize() only puts the folders right; the restored coach is started and probed by
        // finishInterruptedInstall() below.
        QVERIFY(!f.events.contains(QStringLiteral("start 1.8.3")));
        f.updater->finishInterruptedInstall();
        QVERIFY(runVirtually(f.clock, [&] {
            // The stored check time shows that this run's release check is over too, so the number
            // of downloads below is final.
            return int(f.updater->state()) == state && f.box.values.contains(QStringLiteral("last_check_at"));
        }));
        // Whatever else notifies, the end state holds for the run.
        f.updater->retryAutoInstallIfReady();
        QVERIFY(!runVirtually(
            f.clock, [&] { return int(f.updater->state()) != state; }, std::chrono::milliseconds(300)));

        QCOMPARE(f.events, events);
        QCOMPARE(f.versionIn(f.paths().current), current);
        QCOMPARE(f.updater->installedVersion(), installed);
        QCOMPARE(f.box.values.value(QStringLiteral("installed_version")).toString(), installed);
        QCOMPARE(f.downloads.size(), downloads);
        QVERIFY2(noRenameWhileRunning(f), qPrintable(f.fileOps.renames.join(u'\n')));
        if (rollsBack) {
            QCOMPARE(f.updater->lastErrorText(), QStringLiteral("new Coach failed health probe — rolling back"));
            QCOMPARE(f.errors,
                (QStringList { "CoachUpdaterService.installNow health: new Coach failed health probe — "
                               "rolling back" }));
            // The manifest did arrive, so the missing download after a rollback is a decision and
            // not the result of a failed fetch.
            QVERIFY(f.updater->manifest().has_value());
        } else {
            QVERIFY(f.errors.isEmpty());
        }
        if (!previous.isEmpty() && rollsBack)
            QCOMPARE(f.versionIn(f.paths().current + QStringLiteral(".failed")), QStringLiteral("1.9.0"));
    }

    void bothSilentIsCorrupted()
    {
        UpdaterFixture f;
        QVERIFY(stage(f, QStringLiteral("1.8.3"), Json { { "version", "1.9.0" } }));
        f.readyByVersion.insert(QStringLiteral("1.9.0"), false);
        // The old coach answers before the swap and never again.
        f.updater->setHooks([&f, hooks = f.updater->hooks()]() mutable {
            // The first stop comes before the swap, so from here on 1.8.3 is silent too: the new
            // coach fails its probe and then the restored one fails as well.
            hooks.stopCoach = [&f] {
                f.readyByVersion.insert(QStringLiteral("1.8.3"), false);
                return UpdaterFixture::stop(&f);
            };
            return hooks;
        }());
        QVERIFY(install(f, true));
        QCOMPARE(f.updater->state(), CoachUpdaterState::installCorrupted);
        QCOMPARE(
            f.updater->lastErrorText(), QStringLiteral("rollback completed on disk but old Coach did not respond"));
        // One error for the silent new coach and one for the rollback, in that order.
        QCOMPARE(f.errors.size(), 2);
        QVERIFY(f.errors.last().startsWith(QStringLiteral("CoachUpdaterService.installNow rollback: ")));
        // The folders are rolled back all the same; the corrupted state speaks of the coach that
        // does not answer, not of the disk.
        QCOMPARE(f.versionIn(f.paths().current), QStringLiteral("1.8.3"));
    }

    void wrongStateDoesNothing()
    {
        UpdaterFixture f;
        CoachUpdaterService &updater = f.make();
        for (CoachUpdaterState state : { CoachUpdaterState::idle, CoachUpdaterState::downloading,
                 CoachUpdaterState::installCompleted, CoachUpdaterState::installRolledBack }) {
            updater.setProgressState(state, 0, 0, 0);
            auto run = startTask(updater.tryAutoInstall(true));
            // Done without the clock being moved: in a state other than readyToInstall the task
            // returns false before it waits for anything, even when forced.
            QVERIFY(run->done && !*run->value);
            updater.retryAutoInstallIfReady();
        }
        QVERIFY(f.events.isEmpty());
        // Not even a log line: a trigger in the wrong state leaves no trace.
        QVERIFY(f.lines.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstCoachInstall)
#include "tst_coach_install.moc"
