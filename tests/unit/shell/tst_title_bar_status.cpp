/*
 * Checks what the title bar shows for the coach and for app updates, on two levels. The functions
 * that turn inputs into an icon, a hover colour or a halo are called directly, mostly from tables
 * of rows. The stateful part, TitleBarStatus, runs inside Fixture, whose callbacks read plain
 * fields: a test changes a field, calls refresh(), then reads the tooltip, the `changed` signal or
 * the recorded calls. Time moves only through the manual clock, so the 8 s note can be checked to
 * the millisecond.
 */
#include "presentation/widgets/chrome/title_bar/title_bar_status.h"
#include "support/manual_clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::title_bar;
using namespace std::chrono_literals;

// Lets these types be table columns and be read back by QFETCH. The macro specialises a Qt
// template, so it stands at global scope with full names, ahead of the test class that uses the
// types.
Q_DECLARE_METATYPE(quorvalis::title_bar::CoachInputs)
Q_DECLARE_METATYPE(quorvalis::title_bar::UpdaterInputs)
Q_DECLARE_METATYPE(quorvalis::CoachLifecycle)

namespace {

// Warm-up keeps its default here; the warm-up test sets it on the returned value.
CoachInputs coachIn(CoachLifecycle lifecycle, std::optional<RecoveryCause> cause = std::nullopt, bool canRetry = false)
{
    CoachInputs in;
    in.lifecycle = lifecycle;
    in.cause = cause;
    in.canRetryCoach = canRetry;
    return in;
}

// Progress is a fraction, so 1.0 reads as 100%. The version and error fields stay at their
// defaults, and the rows that need them fill them in afterwards.
UpdaterInputs updaterIn(UpdaterState state, double progress = 0)
{
    UpdaterInputs in;
    in.state = state;
    in.progress = progress;
    return in;
}

// A status over plain values the test changes, refreshed by hand as
// start-up refreshes it on each service's notification.
struct Fixture
{
    test::ManualClock clock;
    CoachInputs coach;
    UpdaterInputs updater;
    AppUpdateInputs app;
    QStringList calls;
    // Declared last so that it is destroyed first, while the clock and the fields its callbacks
    // read still exist.
    std::unique_ptr<TitleBarStatus> status;

    Fixture()
    {
        // Every callback captures `this`, so a fixture has to stay at the address where it was
        // built.
        TitleBarStatus::Sources s;
        s.coach = [this] { return coach; };
        s.updater = [this] { return updater; };
        s.appUpdate = [this] { return app; };
        s.retryCoach = [this] { calls << QStringLiteral("retry"); };
        // The force flag goes into the recorded text, so a test can tell a forced install from an
        // unforced one.
        s.tryAutoInstall = [this](bool force) {
            calls << (force ? QStringLiteral("install force=true") : QStringLiteral("install force=false"));
        };
        s.deferToNextLaunch = [this] { calls << QStringLiteral("defer"); };
        status = std::make_unique<TitleBarStatus>(std::move(s), clock);
    }
};

} // namespace

class TestTitleBarStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs coachIcon() once per row. Many rows give both services something to say, and so
    // fix which of the two wins as well as the wording.
    void coachIcon_data()
    {
        QTest::addColumn<CoachInputs>("coach");
        QTest::addColumn<UpdaterInputs>("updater");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<uint>("color");
        QTest::addColumn<int>("action");
        // Enums and colours travel as plain integers, because the columns are declared as int and
        // uint; coachIcon() casts the results the same way before comparing.
        const int none = int(CoachIconKind::none), button = int(CoachIconKind::button);
        const int noAction = int(CoachAction::none);

        QTest::addRow("starting, idle: no icon") << coachIn(CoachLifecycle::starting) << updaterIn(UpdaterState::idle)
                                                 << none << QString() << uint(kNeutral) << noAction;
        QTest::addRow("stopped, up to date: no icon")
            << coachIn(CoachLifecycle::stopped) << updaterIn(UpdaterState::upToDate) << none << QString()
            << uint(kNeutral) << noAction;
        QTest::addRow("ready, idle") << coachIn(CoachLifecycle::ready) << updaterIn(UpdaterState::idle) << button
                                     << "Coach connected" << uint(kNeutral) << noAction;
        // A failed manifest fetch gives the same icon as an idle updater, unlike a failed download
        // further down, which takes over the tooltip and the colour.
        QTest::addRow("ready, manifest fetch error is not shown")
            << coachIn(CoachLifecycle::ready) << updaterIn(UpdaterState::fetchError) << button << "Coach connected"
            << uint(kNeutral) << noAction;
        QTest::addRow("reconnecting, no cause")
            << coachIn(CoachLifecycle::reconnecting) << updaterIn(UpdaterState::idle) << button
            << "Coach stopped: reconnecting…" << uint(kAttention) << noAction;
        QTest::addRow("reconnecting, hung")
            << coachIn(CoachLifecycle::reconnecting, RecoveryCause::hung) << updaterIn(UpdaterState::idle) << button
            << "Coach not responding: reconnecting…" << uint(kAttention) << noAction;
        QTest::addRow("reconnecting, plugin loop")
            << coachIn(CoachLifecycle::reconnecting, RecoveryCause::pluginLoop) << updaterIn(UpdaterState::upToDate)
            << button << "Coach restarting…" << uint(kAttention) << noAction;
        // With canRetryCoach set, the text invites a click and the action is retry. The next row
        // leaves it false, and both the invitation and the action go.
        QTest::addRow("degraded with a retry")
            << coachIn(CoachLifecycle::degraded, RecoveryCause::crashed, true) << updaterIn(UpdaterState::idle)
            << button << "Coach unavailable: automatic restart is paused. Click to retry." << uint(kAttention)
            << int(CoachAction::retry);
        QTest::addRow("degraded without a retry")
            << coachIn(CoachLifecycle::degraded, RecoveryCause::wontStart) << updaterIn(UpdaterState::idle) << button
            << "Coach unavailable. Restart Quorvalis to try again." << uint(kAttention) << noAction;
        // The coach alone would give the attention colour and a retry, as two rows up. While
        // binaries are swapped, the icon turns neutral and offers no action, even though
        // canRetryCoach is true.
        QTest::addRow("degraded while swapping: installing wins")
            << coachIn(CoachLifecycle::degraded, RecoveryCause::crashed, true)
            << updaterIn(UpdaterState::swappingBinaries) << button
            << "Installing Coach update (this can take a few minutes)…" << uint(kNeutral) << noAction;
        QTest::addRow("reconnecting while applying settings")
            << coachIn(CoachLifecycle::reconnecting) << updaterIn(UpdaterState::applyingSettings) << button
            << "Installing Coach update (this can take a few minutes)…" << uint(kNeutral) << noAction;
        // 0.426 is 42.6%, shown rounded as 43; cutting off the fraction would give 42.
        QTest::addRow("downloading at 0.426")
            << coachIn(CoachLifecycle::ready) << updaterIn(UpdaterState::downloading, 0.426) << button
            << "Coach update downloading (43%)" << uint(kNeutral) << noAction;
        // Zero progress reads as preparing instead of as 0%.
        QTest::addRow("downloading at 0") << coachIn(CoachLifecycle::ready) << updaterIn(UpdaterState::downloading)
                                          << button << "Coach update preparing…" << uint(kNeutral) << noAction;
        // A stopped coach has no icon of its own, as the second row shows, so this one comes from
        // the updater alone.
        QTest::addRow("smoke check while stopped still shows")
            << coachIn(CoachLifecycle::stopped) << updaterIn(UpdaterState::smokeChecking, 1.0) << button
            << "Coach update downloading (100%)" << uint(kNeutral) << noAction;
        UpdaterInputs failed = updaterIn(UpdaterState::downloadFailed);
        failed.lastError = QStringLiteral("hash mismatch");
        QTest::addRow("download failed with its error")
            << coachIn(CoachLifecycle::ready) << failed << button
            << "Coach update failed: hash mismatch\n(Will retry on next app launch.)" << uint(kAttention) << noAction;
        // lastError keeps its default here, so a fallback text fills the place after the colon.
        QTest::addRow("corrupted without an error text")
            << coachIn(CoachLifecycle::ready) << updaterIn(UpdaterState::installCorrupted) << button
            << "Coach update failed: Coach update failed\n(Will retry on next app launch.)" << uint(kAttention)
            << noAction;
        // This state has a kind of its own, not the plain button, and its click toggles the
        // install menu.
        UpdaterInputs ready = updaterIn(UpdaterState::readyToInstall);
        ready.offeredVersion = QStringLiteral("1.9.0");
        QTest::addRow("ready to install")
            << coachIn(CoachLifecycle::ready) << ready << int(CoachIconKind::readyToInstall)
            << "Coach update v1.9.0 ready: click to install or defer" << uint(kAttention)
            << int(CoachAction::toggleInstallMenu);
        // Without an offered version the tooltip drops the number together with its "v". The
        // stopped coach does not hide the offer.
        QTest::addRow("ready to install, no version")
            << coachIn(CoachLifecycle::stopped) << updaterIn(UpdaterState::readyToInstall)
            << int(CoachIconKind::readyToInstall) << "Coach update ready: click to install or defer" << uint(kAttention)
            << int(CoachAction::toggleInstallMenu);
    }
    void coachIcon()
    {
        QFETCH(CoachInputs, coach);
        QFETCH(UpdaterInputs, updater);
        QFETCH(int, kind);
        QFETCH(QString, tooltip);
        QFETCH(uint, color);
        QFETCH(int, action);
        const CoachIcon icon = coachIconFor(coach, updater);
        QCOMPARE(int(icon.kind), kind);
        QCOMPARE(icon.tooltip, tooltip);
        // The colour is compared only when there is an icon; the kNeutral in the rows without one
        // merely fills the column.
        if (kind != int(CoachIconKind::none))
            QCOMPARE(uint(icon.color), color);
        QCOMPARE(int(icon.action), action);
    }

    void warmupRowWhileReady()
    {
        CoachInputs coach = coachIn(CoachLifecycle::ready);
        // The numbers are lines done and lines in total: 12 of 40 is unfinished, so the row and
        // the longer tooltip appear.
        coach.warmup = VoiceWarmup { QStringLiteral("synthesising"), 12, 40 };
        const CoachIcon icon = coachIconFor(coach, updaterIn(UpdaterState::upToDate));
        QCOMPARE(icon.warmupLabel, QStringLiteral("Preparing voice lines 12/40"));
        // Only the start is fixed; the tooltip may go on after this sentence.
        QVERIFY(icon.tooltip.startsWith(
            QStringLiteral("Coach connected. Preparing voice lines in the background (12 of 40).")));
        // Finished, or in a state that is not a warm-up: the plain icon.
        coach.warmup = VoiceWarmup { QStringLiteral("synthesising"), 40, 40 };
        QCOMPARE(coachIconFor(coach, updaterIn(UpdaterState::idle)).tooltip, QStringLiteral("Coach connected"));
        // 1 of 40 is unfinished too, so here it is the state, not the count, that keeps the row
        // away.
        coach.warmup = VoiceWarmup { QStringLiteral("error"), 1, 40 };
        QVERIFY(coachIconFor(coach, updaterIn(UpdaterState::idle)).warmupLabel.isEmpty());
        // A total of 0 must not produce a "0/0" label.
        coach.warmup = VoiceWarmup { QStringLiteral("loading"), 0, 0 };
        QVERIFY(coachIconFor(coach, updaterIn(UpdaterState::idle)).warmupLabel.isEmpty());
    }

    void hoverColour()
    {
        // Only the neutral colour changes under the pointer; the attention colour is its own hover
        // colour.
        QCOMPARE(hoverColorFor(kNeutral), kNeutralHover);
        QCOMPARE(hoverColorFor(kAttention), kAttention);
    }

    void updateIcon_data()
    {
        QTest::addColumn<bool>("codePush");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("tooltip");
        QTest::addRow("nothing ready") << false << false << false << QString();
        QTest::addRow("code push") << true << false << true << "Update ready: restart to apply";
        QTest::addRow("binary") << false << true << true << "Quorvalis 2.4.0 is ready: restart to update";
        QTest::addRow("both: the binary wins") << true << true << true << "Quorvalis 2.4.0 is ready: restart to update";
    }
    void updateIcon()
    {
        QFETCH(bool, codePush);
        QFETCH(bool, binary);
        QFETCH(bool, ready);
        QFETCH(QString, tooltip);
        // Every row passes the version, so the first one also shows that a version without a ready
        // flag gives neither icon nor tooltip.
        const UpdateIcon icon = updateIconFor({ codePush, binary, QStringLiteral("2.4.0") });
        QCOMPARE(icon.ready, ready);
        QCOMPARE(icon.tooltip, tooltip);
    }

    // The updated-to note stays 8 s, then "Coach connected" while the coach
    // is ready, or nothing while it is stopped.
    void completedNote_data()
    {
        QTest::addColumn<CoachLifecycle>("lifecycle");
        QTest::addColumn<bool>("shownAfter");
        QTest::addRow("coach ready") << CoachLifecycle::ready << true;
        QTest::addRow("coach stopped") << CoachLifecycle::stopped << false;
    }
    void completedNote()
    {
        QFETCH(CoachLifecycle, lifecycle);
        QFETCH(bool, shownAfter);
        Fixture f;
        f.coach = coachIn(lifecycle);
        f.updater = updaterIn(UpdaterState::installCompleted);
        f.updater.installedVersion = QStringLiteral("1.8.3");
        // The 8 s start at this refresh. The spy is attached after it, so the change that brings
        // up the note is not counted below.
        f.status->refresh();
        QSignalSpy changed(f.status.get(), &TitleBarStatus::changed);
        QVERIFY(f.status->coachShown());
        QCOMPARE(f.status->coachTooltip(), QStringLiteral("Coach updated to v1.8.3"));
        // One millisecond short of the 8 s: the note still stands and nothing has been signalled.
        f.clock.advance(7999ms);
        QCOMPARE(f.status->coachTooltip(), QStringLiteral("Coach updated to v1.8.3"));
        QCOMPARE(changed.count(), 0);
        f.clock.advance(1ms);
        // No refresh() was called in between: the timer's own expiry replaces the note and emits
        // the signal, once.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.status->coachShown(), shownAfter);
        QCOMPARE(f.status->coachTooltip(), shownAfter ? QStringLiteral("Coach connected") : QString());
        // The timer fires once and leaves nothing running.
        QCOMPARE(f.clock.activeTimerCount(), 0);
    }

    // The note keeps its timer while only `connected` changes, and starts
    // 8 s anew when it comes back after another icon.
    void completedNoteRestartsAfterAnotherIcon()
    {
        Fixture f;
        f.coach = coachIn(CoachLifecycle::ready);
        f.updater = updaterIn(UpdaterState::installCompleted);
        f.updater.installedVersion = QStringLiteral("1.8.3");
        f.status->refresh();
        f.clock.advance(5s);
        // On its own a starting coach has no icon, but the note stays up over it: at 5 + 2 = 7 s
        // it is still shown.
        f.coach = coachIn(CoachLifecycle::starting);
        f.status->refresh();
        f.clock.advance(2s);
        QCOMPARE(f.status->coachTooltip(), QStringLiteral("Coach updated to v1.8.3"));
        // Reconnecting outranks the note and takes its place at 7 s, one second before it would
        // have ended. The timer must go too, which the count of 0 confirms.
        f.coach = coachIn(CoachLifecycle::reconnecting);
        f.status->refresh();
        QCOMPARE(f.status->coachTooltip(), QStringLiteral("Coach stopped: reconnecting…"));
        QCOMPARE(f.clock.activeTimerCount(), 0);
        f.clock.advance(5s);
        // The updater still reports installCompleted, so the note returns at 12 s with a full 8 s.
        // It is there at 19 s and gone at 20 s; resuming the old second would have ended it at 13
        // s.
        f.coach = coachIn(CoachLifecycle::ready);
        f.status->refresh();
        f.clock.advance(7s);
        QCOMPARE(f.status->coachTooltip(), QStringLiteral("Coach updated to v1.8.3"));
        f.clock.advance(1s);
        QCOMPARE(f.status->coachTooltip(), QStringLiteral("Coach connected"));
    }

    void notifiesOnlyOnChange()
    {
        Fixture f;
        QSignalSpy changed(f.status.get(), &TitleBarStatus::changed);
        // Default inputs give what the status already holds, so even the first refresh is silent.
        f.status->refresh();
        QCOMPARE(changed.count(), 0);
        f.coach = coachIn(CoachLifecycle::ready);
        f.status->refresh();
        // The same inputs again: the count stays at 1.
        f.status->refresh();
        QCOMPARE(changed.count(), 1);
        // The app update icon reports through the same signal as the coach icon.
        f.app.codePushReady = true;
        f.status->refresh();
        QCOMPARE(changed.count(), 2);
        QVERIFY(f.status->updateReady());
    }

    void actions()
    {
        Fixture f;
        f.coach = coachIn(CoachLifecycle::degraded, RecoveryCause::crashed, false);
        f.status->refresh();
        // Degraded but without a retry: the click must call nothing.
        f.status->activateCoach();
        QVERIFY(f.calls.isEmpty());
        f.coach.canRetryCoach = true;
        f.status->refresh();
        f.status->activateCoach();
        f.updater = updaterIn(UpdaterState::readyToInstall);
        f.status->refresh();
        // The menu text puts "?" where the version is missing, while the tooltip for the same
        // state leaves the version out.
        QCOMPARE(f.status->installNowText(), QStringLiteral("Install Coach update v? now"));
        f.status->installNow();
        f.status->installOnNextLaunch();
        // Comparing the whole list fixes the order as well, and shows that each action made
        // exactly one call.
        QCOMPARE(f.calls, QStringList({ "retry", "install force=true", "defer" }));
    }

    void dotHalo()
    {
        // At rest and at the start of each ring: no halo.
        QCOMPARE(dotHaloAt(1).opacity, 0.0);
        QCOMPARE(dotHaloAt(0).opacity, 0.0);
        QCOMPARE(dotHaloAt(0.5).opacity, 0.0);
        // Two rings: the same halo at v and v + 0.5.
        const DotHalo first = dotHaloAt(0.1), second = dotHaloAt(0.6);
        // 0.1 and 0.6 have no exact binary form, so the scales are compared within a tolerance.
        QVERIFY(qAbs(first.scale - second.scale) < 1e-9);
        QVERIFY(first.scale > 1 && first.scale < 2.5);
        QVERIFY(first.opacity > 0 && first.opacity < 0.6);
        // Each ring spans half the range, so 0.1 is 20% and 0.45 is 90% through the first one; the
        // halo grows along the way.
        QVERIFY(dotHaloAt(0.45).scale > dotHaloAt(0.1).scale);
    }
};

// No widget or window is created, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestTitleBarStatus)
#include "tst_title_bar_status.moc"
