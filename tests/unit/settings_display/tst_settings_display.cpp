// The settings page's display and coach toggles over scripted stores and a
// manual clock: the UI size value line and chips over the real scale
// controller, each switch moving only after its store took the value (and
// not at all when the write fails or the row left meanwhile), match logs
// told to the coach only after the store has the new choice, the coach
// build track's confirmations and result line; and the app's own store
// holding hostile values where booleans and the track should be.

#include "core/services/storage/box_store.h"
#include "core/services/storage/storage_service.h"
#include "core/services/ui_scale/ui_scale_controller.h"
#include "presentation/screens/settings/display/display_and_coach_toggles.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

// Three stored switches and the track, each write answering after 100 ms
// of the clock; `failing` makes the next writes throw as the store's
// setters do.
struct Rig
{
    // The fakes below wait on this clock, so nothing finishes until a test calls advance(). The
    // collaborators point to it and the writes keep references into this struct, so a Rig has to
    // be declared before the controllers that use it and outlive them.
    ManualClock clock;
    bool autoHide = true;
    bool botLobbies = false;
    bool matchLogs = true;
    // nullopt means that nothing was stored, which is not the same as "production", though both
    // read as off.
    std::optional<QString> track;
    // Makes the reader throw even when track holds a value, so an unreadable store can be told
    // from an absent track.
    bool trackUnreadable = false;
    bool failing = false;
    // What happened, in order: "write <what> <value>", "push matchLogs=<v>",
    // "confirm <title>".
    QStringList calls;
    QList<SettingsConfirmOptions> confirmOptions;
    QStringList confirmBodies;
    // Read when the 100 ms wait ends and not when the question is asked, so a test may still
    // change it in between.
    bool answer = true;

    // The field is a reference to one of the switches above and stays in use across the wait, so
    // the Rig must still exist when the clock advances. The call is recorded before the wait and
    // the field changes after it: in between, a test sees a started write while the store holds
    // the old value.
    QCoro::Task<> write(QString what, bool &field, bool value)
    {
        calls << QStringLiteral("write %1 %2").arg(what, value ? "true" : "false");
        co_await clock.sleep(100ms);
        // Checked after the wait, so a write already under way still throws if failing is set
        // before the clock reaches it. The throw comes before the assignment, which keeps the old
        // value in the store.
        if (failing)
            throw std::runtime_error("box write failed");
        field = value;
    }

    // The callbacks capture this Rig, so controllers built from separate calls share one store:
    // what the first writes, a later one reads when it is built. uiScale is not set here, as the
    // switches run without it.
    DisplayTogglesCollaborators collaborators()
    {
        DisplayTogglesCollaborators c;
        c.autoHideDuringMatches = [this] { return autoHide; };
        // A QCoro task starts at once, so the write is already on record when this returns the
        // task.
        c.setAutoHideDuringMatches = [this](bool on) { return write(QStringLiteral("autoHide"), autoHide, on); };
        c.coachInBotLobbies = [this] { return botLobbies; };
        c.setCoachInBotLobbies = [this](bool on) { return write(QStringLiteral("botLobbies"), botLobbies, on); };
        c.matchLogAutoUpload = [this] { return matchLogs; };
        c.setMatchLogAutoUpload = [this](bool on) { return write(QStringLiteral("matchLogs"), matchLogs, on); };
        c.pushMatchLogConsentToCoach = [this]() -> QCoro::Task<> {
            // Reports the stored value and not the requested one, so a push sent before the write
            // had finished would show the old value.
            calls << QStringLiteral("push matchLogs=%1").arg(matchLogs ? "true" : "false");
            co_await clock.sleep(100ms);
        };
        c.coachBinaryTrack = [this]() -> std::optional<QString> {
            if (trackUnreadable)
                throw std::runtime_error("update_settings is not open");
            return track;
        };
        // Takes the same steps as write(): record, wait, then throw or store. It is separate
        // because the track is text and not a boolean.
        c.setCoachBinaryTrack = [this](QString value) -> QCoro::Task<> {
            calls << QStringLiteral("write track ") + value;
            co_await clock.sleep(100ms);
            if (failing)
                throw std::runtime_error("box write failed");
            track = value;
        };
        // The question is recorded before its answer is due, so a test can see that it was asked
        // even if the row leaves meanwhile. The title goes into calls to show its place among the
        // writes; body and options go into their own lists under the same index.
        c.confirm = [this](QString title, QString body, SettingsConfirmOptions options) -> QCoro::Task<bool> {
            calls << QStringLiteral("confirm ") + title;
            confirmBodies << body;
            confirmOptions << options;
            co_await clock.sleep(100ms);
            co_return answer;
        };
        // Result messages time out on this clock too, so a test ends one by advancing 2 s instead
        // of waiting.
        c.clock = &clock;
        return c;
    }
};

enum class Which { autoHide, botLobbies, matchLogs };

// Returns the base class so that one test body can run over the three plain switches. The coach
// track is not among them, since it asks for a confirmation before it writes.
std::unique_ptr<SettingsToggleController> makeToggle(Which which, DisplayTogglesCollaborators c)
{
    switch (which) {
    case Which::autoHide:
        return std::make_unique<AutoHideDuringMatchesToggleController>(std::move(c));
    case Which::botLobbies:
        return std::make_unique<BotLobbyCoachingToggleController>(std::move(c));
    case Which::matchLogs:
        return std::make_unique<MatchLogAutoUploadToggleController>(std::move(c));
    }
    // The switch has no default case, so a compiler that checks enums can report an enumerator
    // without a case. A value outside the enum gives null.
    return nullptr;
}

// Gives the field that the switch from makeToggle() writes for the same Which, so the two
// functions must keep the same pairing.
bool &storedOf(Rig &rig, Which which)
{
    switch (which) {
    case Which::autoHide:
        return rig.autoHide;
    case Which::botLobbies:
        return rig.botLobbies;
    case Which::matchLogs:
        break;
    }
    return rig.matchLogs;
}

} // namespace

// Lets the data table carry Which in a column. The macro has to stand outside the namespaces and
// before the first use of the type in a column.
Q_DECLARE_METATYPE(Which)

class SettingsDisplayTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this first and then valueLine() once per row. An empty choice means that the
    // user chose nothing, and that decides the form of the line, not whether current equals
    // displayDefault: "default chosen" has 1.0 for both and still offers the reset.
    void valueLine_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<std::optional<double>>("choice");
        QTest::addColumn<double>("displayDefault");
        QTest::addColumn<QString>("line");
        QTest::newRow("no choice, at the default") << 1.0 << std::optional<double>() << 1.0
                                                   << QStringLiteral("Normal 100%, the default.");
        QTest::newRow("large chosen") << 1.15 << std::optional<double>(1.15) << 1.0
                                      << QStringLiteral("Large 115%. Ctrl + 0 returns to the default, Normal 100%.");
        // Choosing the default step is still a choice.
        QTest::newRow("default chosen") << 1.0 << std::optional<double>(1.0) << 1.0
                                        << QStringLiteral("Normal 100%. Ctrl + 0 returns to the default, Normal 100%.");
        QTest::newRow("larger display default") << 1.3 << std::optional<double>() << 1.3
                                                << QStringLiteral("Larger 130%, the default.");
        QTest::newRow("small over a large default")
            << 0.9 << std::optional<double>(0.9) << 1.15
            << QStringLiteral("Small 90%. Ctrl + 0 returns to the default, Large 115%.");
        // A published value between steps is named by the nearest.
        QTest::newRow("between steps") << 1.42 << std::optional<double>(1.42) << 1.0
                                       << QStringLiteral("Largest 150%. Ctrl + 0 returns to the default, Normal 100%.");
    }

    void valueLine()
    {
        QFETCH(double, current);
        QFETCH(std::optional<double>, choice);
        QFETCH(double, displayDefault);
        QFETCH(QString, line);
        // Called on the class without a controller or a scale, so the three numbers are the whole
        // input. In the last row 1.42 is 0.12 away from 1.3 and 0.08 from 1.5, so the line names
        // Largest and gives that step's 150%, not 142%.
        QCOMPARE(UiSizeSectionController::valueLine(current, choice, displayDefault), line);
    }

    void uiSizeChipsFollowTheScale()
    {
        // Declared before the section, which is given a pointer to it, so that it is destroyed
        // after the section.
        UiScaleController scale;
        QList<std::optional<double>> persisted;
        // The hook finishes without suspending, so a choice is in the list by the time choose()
        // returns and no clock or event loop is needed.
        scale.setPersistHook([&](std::optional<double> value) -> QCoro::Task<> {
            persisted << value;
            co_return;
        });
        // Fixes the default at 1.0, on which the expected index 1 and the "Normal 100%" texts
        // below depend.
        scale.setDisplayDefault(1.0);
        DisplayTogglesCollaborators c;
        c.uiScale = &scale;
        UiSizeSectionController section(c);

        QStringList labels;
        QStringList keys;
        QStringList accessible;
        for (const QVariant &chip : section.chips()) {
            labels << chip.toMap().value("label").toString();
            keys << chip.toMap().value("key").toString();
            accessible << chip.toMap().value("accessibleLabel").toString();
        }
        QCOMPARE(labels, (QStringList { "Small 90%", "Normal 100%", "Large 115%", "Larger 130%", "Largest 150%" }));
        // The key keeps at least one decimal, so 1.0 gives "ui-size-1.0" and not "ui-size-1",
        // while 1.15 keeps both of its digits.
        QCOMPARE(keys, (QStringList { "ui-size-0.9", "ui-size-1.0", "ui-size-1.15", "ui-size-1.3", "ui-size-1.5" }));
        QCOMPARE(accessible.at(2), QStringLiteral("Text and UI size Large 115%"));
        // The steps are 0.9, 1.0, 1.15, 1.3 and 1.5, so the default 1.0 is at index 1.
        QCOMPARE(section.currentIndex(), 1);
        QCOMPARE(section.valueText(), QStringLiteral("Normal 100%, the default."));

        QSignalSpy changed(&section, &UiSizeSectionController::changed);
        section.choose(2);
        QCOMPARE(scale.value(), 1.15);
        QCOMPARE(section.currentIndex(), 2);
        QCOMPARE(section.valueText(), QStringLiteral("Large 115%. Ctrl + 0 returns to the default, Normal 100%."));
        QVERIFY(!changed.isEmpty());
        QCOMPARE(persisted.last(), std::optional<double>(1.15));

        // The reset shortcut clears the choice: back to the default's form.
        scale.reset();
        QCOMPARE(section.currentIndex(), 1);
        QCOMPARE(section.valueText(), QStringLiteral("Normal 100%, the default."));

        // The step already shown, chosen: same scale, but now a choice.
        changed.clear();
        section.choose(1);
        // The scale stays at 1.0 here, so the signal has to come from the choice. If the section
        // announced value changes alone, the page would go on showing "the default."
        QVERIFY(!changed.isEmpty());
        QCOMPARE(section.valueText(), QStringLiteral("Normal 100%. Ctrl + 0 returns to the default, Normal 100%."));
        QCOMPARE(persisted.last(), std::optional<double>(1.0));

        // Valid indexes are 0 to 4, so -1 and 5 lie just outside on either side. Both must be
        // dropped before the scale is touched, or they would add an entry to this count.
        const int persists = persisted.size();
        section.choose(-1);
        section.choose(5);
        QCOMPARE(persisted.size(), persists);
        QCOMPARE(scale.value(), 1.0);
    }

    void toggleMovesOnlyOnceSaved_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<bool>("initial");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("onStart");
        QTest::addColumn<QString>("offStart");
        // The initial column repeats the defaults of the Rig's fields, true, false and true, so a
        // change there needs the same change here. The texts are just the beginnings of the
        // descriptions, as the test compares with startsWith().
        QTest::newRow("hide during matches") << Which::autoHide << true << "Hide Quorvalis during matches"
                                             << "On. Quorvalis minimises when a match starts"
                                             << "Off. The window stays open during matches";
        QTest::newRow("bot lobbies") << Which::botLobbies << false << "Coach me in bot and custom lobbies"
                                     << "On. You hear coaching in bot lobbies" << "Off. The coach stays quiet";
        QTest::newRow("match logs") << Which::matchLogs << true << "Upload match logs"
                                    << "On. Logs help Quorvalis diagnose issues."
                                    << "Off. Match logs stay on this computer.";
    }

    void toggleMovesOnlyOnceSaved()
    {
        QFETCH(Which, which);
        QFETCH(bool, initial);
        QFETCH(QString, label);
        QFETCH(QString, onStart);
        QFETCH(QString, offStart);
        Rig rig;
        auto toggle = makeToggle(which, rig.collaborators());
        QCOMPARE(toggle->label(), label);
        // The stored default, read when the row is built.
        QCOMPARE(toggle->checked(), initial);
        QVERIFY(toggle->description().startsWith(initial ? onStart : offStart));

        // The position answers the store: unmoved while the write waits.
        toggle->request(!initial);
        // request() runs as far as the store's wait before it returns, so busy is set here without
        // any move of the clock.
        QVERIFY(toggle->busy());
        QCOMPARE(toggle->checked(), initial);
        // A second turn meanwhile starts no second write.
        toggle->request(initial);
        // Both positions are tried while the write waits: the one still shown and the one being
        // saved. Neither may be queued either, or the switch would move again after the first
        // write.
        toggle->request(!initial);
        // Exactly the write's 100 ms. The waiting code resumes inside advance(), so the checks
        // that follow need no event loop.
        rig.clock.advance(100ms);
        QCOMPARE(storedOf(rig, which), !initial);
        QCOMPARE(toggle->checked(), !initial);
        // For match logs the push to the coach starts at 100 ms and waits until 200 ms, yet the
        // switch is free again here: busy covers the write and not the push.
        QVERIFY(!toggle->busy());
        QVERIFY(toggle->description().startsWith(!initial ? onStart : offStart));
        // Filtered because the match logs switch also records its push; with the filter the count
        // is 1 for the three switches alike.
        QCOMPARE(rig.calls.filter(QStringLiteral("write")).size(), 1);

        // A write the store refuses: the switch and the text stay.
        rig.failing = true;
        toggle->request(initial);
        rig.clock.advance(1s);
        QCOMPARE(toggle->checked(), !initial);
        QVERIFY(!toggle->busy());
        QVERIFY(toggle->description().startsWith(!initial ? onStart : offStart));

        // Turning to the position it already has writes nothing.
        rig.failing = false;
        // Counts every recorded call, so a push without a write would be noticed as well.
        const int writes = rig.calls.size();
        toggle->request(!initial);
        QCOMPARE(rig.calls.size(), writes);

        // Another row built later reads what the store holds now.
        QCOMPARE(makeToggle(which, rig.collaborators())->checked(), !initial);
    }

    void toggleLeftWhileSavingChangesNothing()
    {
        Rig rig;
        auto toggle = makeToggle(Which::matchLogs, rig.collaborators());
        QSignalSpy changed(toggle.get(), &SettingsToggleController::changed);
        toggle->request(false);
        // Closing does not cancel the write, which the store has already begun. It only makes the
        // controller ignore the outcome.
        toggle->close();
        // Drops the signals from starting the write and from closing, so that whatever is left
        // afterwards came from the late answer.
        changed.clear();
        rig.clock.advance(1s);
        // The store took it; the row that left neither moved nor told the coach.
        QCOMPARE(rig.matchLogs, false);
        QVERIFY(changed.isEmpty());
        QCOMPARE(rig.calls, (QStringList { "write matchLogs false" }));

        // Destroyed while the write waits: nothing touches it afterwards.
        auto gone = makeToggle(Which::botLobbies, rig.collaborators());
        gone->request(true);
        // Destroys the controller while its request is suspended. The code that resumes after the
        // write has to notice this before it uses any member.
        gone.reset();
        rig.clock.advance(1s);
        // The write itself belongs to the store and completes without the row.
        QCOMPARE(rig.botLobbies, true);
    }

    void matchLogsToldToTheCoachAfterTheStore()
    {
        Rig rig;
        MatchLogAutoUploadToggleController toggle(rig.collaborators());
        toggle.request(false);
        // The write and the push take 100 ms each, one after the other, so 1 s leaves room for
        // both.
        rig.clock.advance(1s);
        // The push reads the store, so it must already hold false.
        QCOMPARE(rig.calls, (QStringList { "write matchLogs false", "push matchLogs=false" }));

        // A failed write sends nothing.
        rig.calls.clear();
        rig.failing = true;
        toggle.request(true);
        rig.clock.advance(1s);
        QCOMPARE(rig.calls, (QStringList { "write matchLogs true" }));
        // The first request left false in the store and on the switch, and the failed write
        // changes neither.
        QCOMPARE(toggle.checked(), false);

        // A coach push that throws leaves the saved choice in place.
        rig.failing = false;
        rig.calls.clear();
        DisplayTogglesCollaborators c = rig.collaborators();
        c.pushMatchLogConsentToCoach = []() -> QCoro::Task<> {
            throw std::runtime_error("coach gone");
            co_return;
        };
        MatchLogAutoUploadToggleController throwing(c);
        throwing.request(false);
        rig.clock.advance(1s);
        QCOMPARE(throwing.checked(), false);
        QVERIFY(!throwing.busy());
    }

    void coachTrackConfirmsEachWay()
    {
        Rig rig;
        CoachBinaryChannelToggleController toggle(rig.collaborators());
        // Nothing is stored yet, and an absent track counts as off.
        QCOMPARE(toggle.checked(), false);
        QCOMPARE(toggle.description(), QStringLiteral("Off. You receive stable (production) coach builds."));

        toggle.request(true);
        QCOMPARE(toggle.checked(), false);
        // The first step answers the question, which starts the write; the second step completes
        // the write. The switch therefore moves 200 ms after the request.
        rig.clock.advance(100ms);
        rig.clock.advance(100ms);
        QCOMPARE(rig.calls, (QStringList { "confirm Get experimental coach builds?", "write track staging" }));
        QCOMPARE(rig.confirmBodies.last(),
            QStringLiteral("You will receive experimental coach builds before other players, for testing. They may "
                           "be unstable. The change applies the next time the app checks for a coach update, after "
                           "a restart."));
        QCOMPARE(rig.confirmOptions.last().confirmLabel, QStringLiteral("Confirm"));
        QVERIFY(!rig.confirmOptions.last().destructive);
        // On is stored as the text "staging" and off as "production", the same words that the
        // reader compares.
        QCOMPARE(rig.track, std::optional<QString>("staging"));
        QCOMPARE(toggle.checked(), true);
        QCOMPARE(toggle.description(), QStringLiteral("On. You receive experimental (staging) coach builds."));
        QCOMPARE(toggle.resultLine()->text(), QStringLiteral("Saved. Restart Quorvalis to apply."));
        QCOMPARE(toggle.resultLine()->color(), ResultLineController::kMutedColor);
        // The message stays for at most 2 s of the clock, counted from the finished write.
        rig.clock.advance(2s);
        QVERIFY(!toggle.resultLine()->shown());

        rig.calls.clear();
        toggle.request(false);
        rig.clock.advance(1s);
        QCOMPARE(rig.calls, (QStringList { "confirm Return to stable coach builds?", "write track production" }));
        QCOMPARE(rig.confirmBodies.last(), QStringLiteral("You will only receive validated production coach builds."));
        // Turning off stores "production" outright and does not clear the track, so the value is
        // no longer nullopt as it was at the start.
        QCOMPARE(rig.track, std::optional<QString>("production"));
        QCOMPARE(toggle.checked(), false);
    }

    void coachTrackCancelledOrRefused()
    {
        Rig rig;
        rig.answer = false;
        CoachBinaryChannelToggleController toggle(rig.collaborators());
        toggle.request(true);
        rig.clock.advance(1s);
        // Cancelled: nothing written, the switch off, no message.
        QCOMPARE(rig.calls, (QStringList { "confirm Get experimental coach builds?" }));
        // A cancelled question leaves the track absent; it does not fall back to writing
        // "production".
        QCOMPARE(rig.track, std::nullopt);
        QCOMPARE(toggle.checked(), false);
        QVERIFY(!toggle.busy());
        QVERIFY(!toggle.resultLine()->shown());

        rig.answer = true;
        rig.failing = true;
        toggle.request(true);
        // 100 ms for the question and 100 ms for the failing write. Stopping here keeps the error
        // message on screen for the next checks, before its timeout.
        rig.clock.advance(200ms);
        QCOMPARE(toggle.checked(), false);
        QCOMPARE(toggle.resultLine()->text(), QStringLiteral("The setting was not saved. Try again."));
        QCOMPARE(toggle.resultLine()->color(), ResultLineController::kErrorColor);

        // Left while the question is open: the answer writes nothing.
        rig.failing = false;
        rig.calls.clear();
        CoachBinaryChannelToggleController leaving(rig.collaborators());
        leaving.request(true);
        // The question is already open, so it will still be answered, with true. The controller
        // must check after the answer whether the row has left, since a write started then would
        // appear in calls within the next second.
        leaving.close();
        rig.clock.advance(1s);
        QCOMPARE(rig.calls, (QStringList { "confirm Get experimental coach builds?" }));
        QCOMPARE(rig.track, std::nullopt);

        // Destroyed while the question is open.
        auto gone = std::make_unique<CoachBinaryChannelToggleController>(rig.collaborators());
        gone->request(true);
        // As with close(), the answer arrives later, but now there is no controller left to
        // receive it. An absent track afterwards shows that no write followed.
        gone.reset();
        rig.clock.advance(1s);
        QCOMPARE(rig.track, std::nullopt);
    }

    void coachTrackReading_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<bool>("on");
        QTest::newRow("absent") << std::optional<QString>() << false << false;
        QTest::newRow("staging") << std::optional<QString>("staging") << false << true;
        QTest::newRow("production") << std::optional<QString>("production") << false << false;
        // Only the exact text turns it on.
        QTest::newRow("other case") << std::optional<QString>("Staging") << false << false;
        QTest::newRow("padded") << std::optional<QString>(" staging") << false << false;
        // The stored text would turn the switch on if it were read, so the off expected here comes
        // from the failed read alone.
        QTest::newRow("unreadable") << std::optional<QString>("staging") << true << false;
    }

    void coachTrackReading()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(bool, unreadable);
        QFETCH(bool, on);
        Rig rig;
        rig.track = stored;
        rig.trackUnreadable = unreadable;
        // The controller has to catch the reader's exception itself; otherwise this line would
        // throw and the "unreadable" row would fail.
        QCOMPARE(CoachBinaryChannelToggleController(rig.collaborators()).checked(), on);
    }

    // Over the app's own store: hostile values where the toggles read, what
    // they write read back by a later run.
    void overTheAppStore()
    {
        // One directory serves the seeding store and both services, so it is declared outside
        // their scopes and removed last.
        TempDir dir;
        {
            BoxStore seed(dir.path());
            // The values have the wrong type but look usable. A lenient conversion would read the
            // text "false" as off and the number 1 as on, the opposite of the defaults true and
            // false. The byte array is given its length because it starts with a zero byte, which
            // would end a C string.
            seed.openBox(QStringLiteral("gsi_box"))
                .putAll({ { QStringLiteral("auto_hide_during_matches"), QStringLiteral("false") },
                    { QStringLiteral("coach_in_bot_lobbies"), 1 },
                    { QStringLiteral("match_log_auto_upload"), QByteArray("\x00\x01", 2) } });
            seed.openBox(QStringLiteral("update_settings"))
                .putAll({ { QStringLiteral("coach_binary_track"), QStringLiteral("Staging") } });
        }
        ManualClock clock;
        {
            StorageService storage(dir.path(), clock, nullptr);
            // The switches read their positions when they are built, so the boxes must be open
            // before that.
            QVERIFY(runUntilDone(storage.initialize())->done);
            DisplayTogglesCollaborators c;
            // Fills in the reads and writes of the real store; the question and the clock are
            // still supplied by hand.
            c.useStorage(storage);
            c.confirm = [](QString, QString, SettingsConfirmOptions) -> QCoro::Task<bool> { co_return true; };
            c.clock = &clock;
            AutoHideDuringMatchesToggleController autoHide(c);
            BotLobbyCoachingToggleController botLobbies(c);
            MatchLogAutoUploadToggleController matchLogs(c);
            CoachBinaryChannelToggleController track(c);
            // Not booleans, not the exact track: the defaults.
            QCOMPARE(autoHide.checked(), true);
            QCOMPARE(botLobbies.checked(), false);
            QCOMPARE(matchLogs.checked(), true);
            QCOMPARE(track.checked(), false);

            // The four requests start without waiting for one another, so their writes may be
            // under way at the same time.
            autoHide.request(false);
            botLobbies.request(true);
            matchLogs.request(false);
            track.request(true);
            // These writes go to the real store and the manual clock is not advanced in this test,
            // so the wait runs the event loop for up to 2 s of real time.
            QVERIFY(QTest::qWaitFor([&] { return autoHide.checked() == false && botLobbies.checked()
                                          && !matchLogs.checked() && track.checked(); },
                2000));
        }
        // A second service over the same directory, created after the first has gone, so the
        // values checked below come from the files and not from memory.
        StorageService again(dir.path(), clock, nullptr);
        QVERIFY(runUntilDone(again.initialize())->done);
        QCOMPARE(again.autoHideDuringMatches(), false);
        QCOMPARE(again.coachInBotLobbies(), true);
        QCOMPARE(again.matchLogAutoUpload(), false);
        // Reads the box directly, because the exact stored text matters here and not just whether
        // the switch is on.
        QCOMPARE(again.updateSettingsBox().get(QStringLiteral("coach_binary_track")).asText(),
            std::optional<QString>("staging"));
    }

    // Before the store is open: the documented defaults, and a track write
    // that fails is reported on the row.
    void storeNotOpen()
    {
        TempDir dir;
        ManualClock clock;
        // initialize() is left out on purpose: the boxes stay closed, so reads fall back to
        // defaults and writes fail.
        StorageService storage(dir.path(), clock, nullptr);
        DisplayTogglesCollaborators c;
        c.useStorage(storage);
        c.confirm = [](QString, QString, SettingsConfirmOptions) -> QCoro::Task<bool> { co_return true; };
        c.clock = &clock;
        QCOMPARE(AutoHideDuringMatchesToggleController(c).checked(), true);
        QCOMPARE(BotLobbyCoachingToggleController(c).checked(), false);
        QCOMPARE(MatchLogAutoUploadToggleController(c).checked(), true);
        CoachBinaryChannelToggleController track(c);
        QCOMPARE(track.checked(), false);
        track.request(true);
        // The manual clock stands still here, so the message cannot time out between this wait and
        // the checks after it.
        QVERIFY(QTest::qWaitFor([&] { return track.resultLine()->shown(); }, 2000));
        QCOMPARE(track.resultLine()->text(), QStringLiteral("The setting was not saved. Try again."));
        QCOMPARE(track.checked(), false);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be included
// after it, as the next line does.
QTEST_MAIN(SettingsDisplayTest)
#include "tst_settings_display.moc"
