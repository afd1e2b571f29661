// The three voice sections over a scripted coach: what each shows while
// the coach is not ready, loading, saving and settled; their changes, with
// the coach taking or refusing them; previews and their marks; the volume
// with its stored copy; answers that arrive after a section closed; a coach
// that turns ready while the page is open; and what is kept of a hostile
// coach's voice list or a stored volume that is not one.

#include "presentation/screens/settings/voice/voice_section_controllers.h"
#include "scripted_voice_source.h"
#include "support/manual_clock.h"

#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

using Feedback = VoiceFeedbackSectionController;
using Change = VoiceChangeSectionController;
using Volume = VoiceVolumeSectionController;

namespace {

// Runs the feedback, change and volume controllers against one in-memory coach and checks their
// texts, flags, calls and logs step by step. A Rig owns the clock, the source, the stored volume
// and the recorded events, and hands them to a controller through collaborators(). Time moves when
// a test advances the clock, so whatever is checked between an action and answer() is the state
// while the call is under way. The source reads its fields when a call's wait ends, so a value set
// before that moment still counts. A rig is declared before its controllers and so outlives them.
struct Rig
{
    // Stays above source: members are initialised in the order they are declared, and source keeps
    // a reference to this clock.
    ManualClock clock;
    ScriptedVoiceSource source { clock };
    // Name and parameters of each logged event, oldest first. Tests look at last(), so an action
    // that logs nothing leaves the previous event there.
    QList<QPair<QString, QVariantMap>> events;
    // An empty optional means nothing is stored, which is not the same as a stored empty text. A
    // store that succeeds replaces it.
    std::optional<QString> stored;
    // Holds the texts whose store succeeded; one that throws adds nothing here.
    QStringList storeWrites;
    QStringList debugLines;
    bool storeFails = false;

    Rig()
    {
        source.voiceList = QList<Json> { ScriptedVoiceSource::voice("af_heart", "Heart"),
            ScriptedVoiceSource::voice("am_adam", "Adam"), ScriptedVoiceSource::voice("bf_emma", "Emma") };
        // The second voice of the three, so a selection read from the coach cannot be confused
        // with a fallback to the first entry.
        source.current = QStringLiteral("am_adam");
        // Differs from the 50% a section shows when it has neither a stored nor a coach volume, so
        // a test can tell the two apart.
        source.volume = 40;
    }

    // Each call builds new callbacks over the same rig, so sections made from it share one coach,
    // clock, store and log. The callbacks keep the rig's address: it must not move while a section
    // can still call them.
    VoiceSectionController::Collaborators collaborators()
    {
        VoiceSectionController::Collaborators c;
        c.source = &source;
        c.logEvent = [this](const QString &name, const QVariantMap &p) { events.append({ name, p }); };
        c.storedVolume = [this] { return stored; };
        // The text is taken by value because a reference could dangle once the coroutine is
        // suspended. The captured pointer lives in the closure, not in the coroutine, so the
        // closure has to stay alive until the store is done.
        c.storeVolume = [this](QString text) -> QCoro::Task<> {
            // Comes on top of the coach's 100 ms: a whole save takes 110 ms, which fits in the 300
            // ms of answer().
            co_await clock.sleep(10ms);
            // Checked after the wait and before either field changes, so a failing store fails
            // late and leaves the old copy in place.
            if (storeFails)
                throw std::runtime_error("store is locked");
            storeWrites << text;
            stored = text;
        };
        c.debug = [this](const QString &line) { debugLines << line; };
        c.clock = &clock;
        return c;
    }

    // Past every scripted wait (and short of the result line's 2 s).
    void answer() { clock.advance(300ms); }
};

// Builds the expected event parameters. The comparison is between maps, so the order of the pairs
// does not matter, and values written as literals become texts: an enabled state is expected as
// "false", not as a bool.
QVariantMap params(std::initializer_list<std::pair<QString, QVariant>> list)
{
    QVariantMap map;
    for (const auto &[key, value] : list)
        map.insert(key, value);
    return map;
}

} // namespace

// Every test slot builds its own Rig, so no state passes from one test or row to the next. A slot
// ending in _data fills the table for the slot of the same name, which then runs once for each
// row.
class TestVoiceSections : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With the coach not ready nothing is asked of it: each row says to
    // launch the game, and the switch and the button say why they refuse.
    void coachNotReady()
    {
        Rig rig;
        rig.source.ready = false;
        // The stored copy needs no coach, so it is shown as 72% further down while the row still
        // asks to launch the game.
        rig.stored = QStringLiteral("72");
        Feedback feedback(rig.collaborators());
        Change change(rig.collaborators());
        Volume volume(rig.collaborators());
        // The casts give the braced list a single element type; three pointers to different
        // classes would not deduce one.
        for (VoiceSectionController *section : { (VoiceSectionController *)&feedback, (VoiceSectionController *)&change,
                 (VoiceSectionController *)&volume })
            section->open();
        rig.answer();
        // Still empty after 300 ms, so opening held the reads back instead of sending them and
        // dropping the answers.
        QCOMPARE(rig.source.calls, QStringList());
        QCOMPARE(feedback.statusText(), Feedback::kLaunchText);
        QCOMPARE(change.statusText(), Change::kLaunchText);
        QCOMPARE(volume.statusText(), Volume::kLaunchText);
        QVERIFY(!feedback.interactive() && !change.interactive() && !volume.interactive());
        // On is the state the switch starts from, before the coach has said anything.
        QVERIFY(feedback.enabled());
        QCOMPARE(volume.volumeText(), QStringLiteral("72%"));

        feedback.switchTapped();
        QCOMPARE(feedback.resultLine()->text(), Feedback::kLaunchText);
        QCOMPARE(feedback.resultLine()->color(), ResultLineController::kErrorColor);
        change.buttonTapped();
        QCOMPARE(change.resultLine()->text(), Change::kTryLaterText);
        QCOMPARE(change.resultLine()->color(), ResultLineController::kErrorColor);
        QVERIFY(!change.listOpen());
        change.chooseVoice(QStringLiteral("bf_emma"));
        change.previewVoice(QStringLiteral("bf_emma"));
        volume.release(10);
        rig.answer();
        // None of the five actions above reached the coach, the store or the event log, so a
        // refused tap is not logged as a change.
        QCOMPARE(rig.source.calls, QStringList());
        QCOMPARE(rig.storeWrites, QStringList());
        QVERIFY(rig.events.isEmpty());
    }

    void feedbackLoad_data()
    {
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<QString>("status");
        QTest::addRow("on") << std::optional(true) << false << Feedback::kOnText;
        QTest::addRow("off") << std::optional(false) << false << Feedback::kOffText;
        // The empty optional is a coach that replies without a state; the switch then stays at its
        // starting value.
        QTest::addRow("no answer keeps on") << std::optional<bool>() << false << Feedback::kOnText;
        // The scripted answer is off here, so ending up on can come only from keeping the starting
        // value after the exception.
        QTest::addRow("an error keeps on") << std::optional(false) << true << Feedback::kOnText;
    }
    void feedbackLoad()
    {
        QFETCH(std::optional<bool>, answer);
        QFETCH(bool, throws);
        QFETCH(QString, status);
        Rig rig;
        rig.source.tts = answer;
        if (throws)
            rig.source.throwing << QStringLiteral("tts");
        Feedback feedback(rig.collaborators());
        // Loading is already true before open(), so a new section does not pass its starting value
        // off as a settled one.
        QVERIFY(feedback.loading());
        feedback.open();
        QCOMPARE(feedback.statusText(), QStringLiteral("Loading…"));
        QVERIFY(!feedback.interactive());
        rig.answer();
        // Holds for the failing row too: a read that throws ends the loading and leaves the switch
        // usable.
        QVERIFY(!feedback.loading() && feedback.interactive());
        QCOMPARE(feedback.statusText(), status);
        // An empty answer is not logged, an exception is, and once.
        QCOMPARE(rig.debugLines.size(), throws ? 1 : 0);
        if (throws)
            QCOMPARE(rig.debugLines.first(), QStringLiteral("Failed to load voice feedback status: coach went away"));
    }

    // The switch moves only when the coach took the change; a refusal or an
    // error keeps the old state and says so.
    void feedbackToggle_data()
    {
        QTest::addColumn<bool>("takes");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<bool>("enabledAfter");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("error");
        // The switch starts on, so the first tap asks for off. Once taken, enabled turns false and
        // the message has the muted colour.
        QTest::addRow("taken") << true << false << false << "Voice coaching off" << false;
        QTest::addRow("refused") << false << false << true << Feedback::kNotChangedText << true;
        // The coach would take the change, but the exception comes before the source updates its
        // state, so the coach stays on as well.
        QTest::addRow("error") << true << true << true << Feedback::kNotChangedText << true;
    }
    void feedbackToggle()
    {
        QFETCH(bool, takes);
        QFETCH(bool, throws);
        QFETCH(bool, enabledAfter);
        QFETCH(QString, message);
        QFETCH(bool, error);
        Rig rig;
        rig.source.takesChanges = takes;
        if (throws)
            rig.source.throwing << QStringLiteral("toggle");
        Feedback feedback(rig.collaborators());
        feedback.open();
        rig.answer();
        feedback.switchTapped();
        QVERIFY(feedback.saving());
        QCOMPARE(feedback.statusText(), QStringLiteral("Saving…"));
        QVERIFY(!feedback.interactive());
        // Locked while saving: a second tap only says why.
        feedback.switchTapped();
        // The refusal has the same text as when the coach is not ready; there is no separate one
        // for saving.
        QCOMPARE(feedback.resultLine()->text(), Feedback::kLaunchText);
        rig.answer();
        // One toggle for two taps: the second tap is dropped, not queued until the first has
        // finished.
        QCOMPARE(rig.source.calls, (QStringList { "tts", "toggle off" }));
        QVERIFY(!feedback.saving());
        QCOMPARE(feedback.enabled(), enabledAfter);
        QCOMPARE(feedback.resultLine()->text(), message);
        QCOMPARE(feedback.resultLine()->color(),
            error ? ResultLineController::kErrorColor : ResultLineController::kMutedColor);
        // The tap dropped during the save logs nothing. The event that is there carries the wanted
        // state, so it says "false" even in the rows where the switch stays on.
        QCOMPARE(rig.events.size(), 1);
        QCOMPARE(rig.events.first().first, QStringLiteral("tab_voicecoach_settings"));
        QCOMPARE(rig.events.first().second, params({ { "enabled", "false" } }));
        if (throws)
            QCOMPARE(rig.debugLines, QStringList { "Failed to update voice feedback status: coach went away" });
        // Back on, when taken.
        if (takes && !throws) {
            // The same tap now asks for on, since the wanted state is the opposite of what the
            // last taken change left.
            feedback.switchTapped();
            rig.answer();
            QVERIFY(feedback.enabled());
            QCOMPARE(feedback.resultLine()->text(), QStringLiteral("Voice coaching on"));
            QCOMPARE(rig.events.last().second, params({ { "enabled", "true" } }));
        }
    }

    void voiceLoad_data()
    {
        QTest::addColumn<std::optional<QList<Json>>>("list");
        QTest::addColumn<std::optional<QString>>("current");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("focus");
        const QList<Json> three { ScriptedVoiceSource::voice("af_heart", "Heart"),
            ScriptedVoiceSource::voice("am_adam", "Adam"), ScriptedVoiceSource::voice("bf_emma", "Emma") };
        // "bf_emma" is third in the list, so the status is its name, Emma, and the focus is index
        // 2.
        QTest::addRow("listed") << std::optional(three) << std::optional<QString>("bf_emma") << "Emma" << 2;
        // An id missing from the list has no name to show, so the id itself is the status, and the
        // focus falls back to index 0.
        QTest::addRow("current not listed: the id, the first focused")
            << std::optional(three) << std::optional<QString>("zz_new") << "zz_new" << 0;
        // Without a current voice the section uses the id "fin". It is not among the three, so it
        // is handled like any unlisted id: shown as it is, with the first voice focused.
        QTest::addRow("no current: the default id") << std::optional(three) << std::optional<QString>() << "fin" << 0;
        // An empty list wins over a known current voice: the status is the no-voices text and the
        // focus is -1, as there is no entry to point at.
        QTest::addRow("no voices") << std::optional(QList<Json>()) << std::optional<QString>("bf_emma")
                                   << Change::kNoVoicesText << -1;
        QTest::addRow("no list") << std::optional<QList<Json>>() << std::optional<QString>() << Change::kNoVoicesText
                                 << -1;
    }
    void voiceLoad()
    {
        QFETCH(std::optional<QList<Json>>, list);
        QFETCH(std::optional<QString>, current);
        QFETCH(QString, status);
        QFETCH(int, focus);
        Rig rig;
        rig.source.voiceList = list;
        rig.source.current = current;
        Change change(rig.collaborators());
        change.open();
        QCOMPARE(change.statusText(), QStringLiteral("Loading voices…"));
        // While the voices load the button refuses with the same text as when the coach is not
        // ready.
        change.buttonTapped();
        QCOMPARE(change.resultLine()->text(), Change::kTryLaterText);
        rig.answer();
        // The list is asked for before the current voice. Each call waits 100 ms, so the two fit
        // in answer() even one after the other.
        QCOMPARE(rig.source.calls, (QStringList { "voices", "voice" }));
        QCOMPARE(change.statusText(), status);
        QCOMPARE(change.focusIndex(), focus);
        QCOMPARE(change.voices().size(), list ? list->size() : 0);

        // The list opens in every row, the ones without voices included.
        change.buttonTapped();
        QVERIFY(change.listOpen() && change.listShown());
        QCOMPARE(change.buttonText(), QStringLiteral("Done"));
        // Events carry the id and not the shown name: the "listed" row shows Emma but logs
        // "bf_emma", and with no current voice the default id is logged.
        const QString voiceName = current.value_or(QStringLiteral("fin"));
        QCOMPARE(rig.events.last().second,
            params({ { "action_type", "dropdown_open" }, { "voice_name", voiceName } }));
        change.buttonTapped();
        QVERIFY(!change.listOpen());
        QCOMPARE(change.buttonText(), QStringLiteral("Change voice"));
        QCOMPARE(rig.events.last().second,
            params({ { "action_type", "dropdown_close" }, { "voice_name", voiceName } }));
    }

    void voiceChoice_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("takes");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<QString>("selectedAfter");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("selectLogged");
        // An id outside the list is still sent as it is. The message uses the id for want of a
        // name, while the event has it in lower case, "bf_emma2".
        QTest::addRow("another voice") << "BF_Emma2" << true << false << "BF_Emma2" << "Voice changed to BF_Emma2"
                                       << true;
        QTest::addRow("a listed voice") << "bf_emma" << true << false << "bf_emma" << "Voice changed to Emma" << true;
        // Choosing the voice already selected still saves and reports it, but logs no selection,
        // because nothing changed.
        QTest::addRow("the same voice") << "am_adam" << true << false << "am_adam" << "Voice changed to Adam" << false;
        QTest::addRow("refused") << "bf_emma" << false << false << "am_adam" << Change::kNotChangedText << false;
        QTest::addRow("error") << "bf_emma" << true << true << "am_adam" << Change::kNotChangedText << false;
    }
    void voiceChoice()
    {
        QFETCH(QString, id);
        QFETCH(bool, takes);
        QFETCH(bool, throws);
        QFETCH(QString, selectedAfter);
        QFETCH(QString, message);
        QFETCH(bool, selectLogged);
        Rig rig;
        rig.source.takesChanges = takes;
        if (throws)
            rig.source.throwing << QStringLiteral("set voice");
        Change change(rig.collaborators());
        change.open();
        rig.answer();
        // Opening the list also logs a dropdown_open event. In the rows without a selection event
        // that is the one last() finds below.
        change.buttonTapped();
        change.chooseVoice(id);
        QVERIFY(change.saving());
        QCOMPARE(change.statusText(), QStringLiteral("Saving…"));
        // Saving does not lock the list.
        QVERIFY(change.interactive());
        rig.answer();
        QVERIFY(!change.saving());
        QCOMPARE(change.selectedId(), selectedAfter);
        QCOMPARE(change.resultLine()->text(), message);
        QCOMPARE(change.resultLine()->color() == ResultLineController::kErrorColor, !takes || throws);
        // The list stays open after a save, whether it was taken or not.
        QVERIFY(change.listOpen());
        const bool logged = rig.events.last().second.value(QStringLiteral("action_type")).toString() == u"select_voice";
        QCOMPARE(logged, selectLogged);
        if (selectLogged)
            QCOMPARE(rig.events.last().second,
                params({ { "action_type", "select_voice" }, { "voice_name", id.toLower() }, { "source", "tap" } }));
    }

    // One preview at a time; a refused one marks that voice only, until its
    // next preview plays.
    void previews()
    {
        Rig rig;
        Change change(rig.collaborators());
        change.open();
        rig.answer();
        rig.source.previewPlays = false;
        change.previewVoice(QStringLiteral("bf_emma"));
        QCOMPARE(change.pendingPreviewId(), QStringLiteral("bf_emma"));
        // Dropped because the first preview is still pending; the calls below show one preview,
        // for "bf_emma".
        change.previewVoice(QStringLiteral("af_heart"));
        rig.answer();
        QCOMPARE(rig.source.calls.filter(QStringLiteral("preview")), QStringList { "preview bf_emma" });
        QCOMPARE(change.pendingPreviewId(), QString());
        QCOMPARE(change.failedPreviewId(), QStringLiteral("bf_emma"));
        // The message names the voice by its listed name, Emma, though the preview was asked for
        // by id.
        QCOMPARE(change.resultLine()->text(),
            QStringLiteral("Couldn't play a preview for Emma. Check the coach is running and try again."));
        QCOMPARE(change.resultLine()->color(), ResultLineController::kErrorColor);
        // The dropped preview of "af_heart" logged nothing either, otherwise it would be the last
        // event here.
        QCOMPARE(rig.events.last().second, params({ { "action_type", "preview_voice" }, { "voice_name", "bf_emma" } }));

        // A voice can be set while a preview runs.
        rig.source.previewPlays = true;
        // Starting the preview clears the mark at once, before the coach has answered.
        change.previewVoice(QStringLiteral("bf_emma"));
        QCOMPARE(change.failedPreviewId(), QString());
        change.chooseVoice(QStringLiteral("af_heart"));
        rig.answer();
        QCOMPARE(change.selectedId(), QStringLiteral("af_heart"));
        QCOMPARE(change.failedPreviewId(), QString());
        QVERIFY(change.resultLine()->shown());

        rig.source.throwing << QStringLiteral("preview");
        // An exception marks the voice just as a refused preview does, and adds a debug line.
        change.previewVoice(QStringLiteral("am_adam"));
        rig.answer();
        QCOMPARE(change.failedPreviewId(), QStringLiteral("am_adam"));
        QCOMPARE(rig.debugLines, QStringList { "Failed to preview voice: coach went away" });
    }

    // The stored copy first, then the coach; a drag shows without sending,
    // the release sends the whole number and stores it.
    void volumeLoadAndSave_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<std::optional<int>>("coach");
        QTest::addColumn<QString>("beforeAnswer");
        QTest::addColumn<QString>("afterAnswer");
        // 72% is shown as soon as the section opens; the coach's 40 then replaces it.
        QTest::addRow("stored, then the coach") << std::optional<QString>("72") << std::optional(40) << "72%" << "40%";
        QTest::addRow("stored, no answer") << std::optional<QString>("72") << std::optional<int>() << "72%" << "72%";
        QTest::addRow("nothing stored") << std::optional<QString>() << std::optional<int>() << "50%" << "50%";
        // Text that cannot be read as a number counts as nothing stored, so the volume starts at
        // 50%.
        QTest::addRow("stored text not a number")
            << std::optional<QString>("abc") << std::optional<int>() << "50%" << "50%";
        // 1e309 is above the largest double, about 1.8e308, so it has no finite value to show.
        QTest::addRow("stored overflow") << std::optional<QString>("1e309") << std::optional<int>() << "50%" << "50%";
        // 400 is dropped, not clamped to 100: the stored 72 stays.
        QTest::addRow("coach answer out of range")
            << std::optional<QString>("72") << std::optional(400) << "72%" << "72%";
    }
    void volumeLoadAndSave()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(std::optional<int>, coach);
        QFETCH(QString, beforeAnswer);
        QFETCH(QString, afterAnswer);
        Rig rig;
        rig.stored = stored;
        rig.source.volume = coach;
        Volume volume(rig.collaborators());
        volume.open();
        QCOMPARE(volume.volumeText(), beforeAnswer);
        QCOMPARE(volume.statusText(), QStringLiteral("Loading…"));
        // A drag during the load is ignored, so the shown volume cannot jump before the coach has
        // answered.
        volume.drag(10);
        QCOMPARE(volume.volumeText(), beforeAnswer);
        rig.answer();
        QCOMPARE(volume.volumeText(), afterAnswer);
        QCOMPARE(volume.statusText(), Volume::kIdleText);

        volume.drag(63.4);
        QCOMPARE(volume.volumeText(), QStringLiteral("63%"));
        // Gives a send that the drag might have started time to show up; the calls still hold just
        // the first read.
        rig.answer();
        QCOMPARE(rig.source.calls, QStringList { "volume" });
        volume.release(63.4);
        QVERIFY(volume.saving());
        QCOMPARE(volume.statusText(), QStringLiteral("Saving…"));
        // Saving does not lock the slider, unlike the feedback switch.
        QVERIFY(volume.interactive());
        rig.answer();
        // 63.4 goes out as 63, the same whole number that is shown and stored.
        QCOMPARE(rig.source.calls, (QStringList { "volume", "set volume 63" }));
        QCOMPARE(rig.storeWrites, QStringList { "63" });
        QVERIFY(!volume.saving());
        QCOMPARE(volume.volumeText(), QStringLiteral("63%"));
    }

    void storedVolumeTexts_data()
    {
        QTest::addColumn<QString>("text");
        // -1 can stand for "none" because a usable volume lies between 0 and 100.
        QTest::addColumn<double>("volume"); // -1: none
        QTest::addRow("whole") << "65" << 65.0;
        QTest::addRow("blanks") << " 63 " << 63.0;
        QTest::addRow("fraction") << "63.5" << 63.5;
        // Zero is a volume like any other and must not be taken for a missing one.
        QTest::addRow("zero") << "0" << 0.0;
        QTest::addRow("hundred") << "100" << 100.0;
        QTest::addRow("empty") << "" << -1.0;
        QTest::addRow("letters") << "abc" << -1.0;
        QTest::addRow("overflow") << "1e309" << -1.0;
        // QString reads "inf" and "nan" as numbers, so a successful conversion alone is not enough
        // to accept a text.
        QTest::addRow("infinity") << "inf" << -1.0;
        QTest::addRow("not a number") << "nan" << -1.0;
        QTest::addRow("negative") << "-1" << -1.0;
        QTest::addRow("above 100") << "101" << -1.0;
        QTest::addRow("huge text") << QString(100000, u'9') << -1.0;
    }
    void storedVolumeTexts()
    {
        QFETCH(QString, text);
        QFETCH(double, volume);
        const std::optional<double> read = Volume::storedVolume(text);
        // Passes when a value is present exactly where one is expected: "0" gives 0 >= 0 and so a
        // value, "-1" gives none.
        QCOMPARE(read.has_value(), volume >= 0);
        if (read)
            QCOMPARE(*read, volume);
    }

    // A failed send or store is only logged, and the saving mark clears.
    void volumeSaveFailures_data()
    {
        QTest::addColumn<bool>("sendFails");
        QTest::addColumn<bool>("storeFails");
        QTest::addColumn<QStringList>("stored");
        // The store comes after the send: a failed send ends the save, so the list of stored texts
        // stays empty.
        QTest::addRow("send fails") << true << false << QStringList();
        QTest::addRow("store fails") << false << true << QStringList();
    }
    void volumeSaveFailures()
    {
        QFETCH(bool, sendFails);
        QFETCH(bool, storeFails);
        QFETCH(QStringList, stored);
        Rig rig;
        if (sendFails)
            rig.source.throwing << QStringLiteral("set volume");
        rig.storeFails = storeFails;
        Volume volume(rig.collaborators());
        volume.open();
        rig.answer();
        volume.release(80);
        rig.answer();
        QVERIFY(!volume.saving());
        QCOMPARE(rig.storeWrites, stored);
        // One line for each failed save, whichever of the two steps threw.
        QCOMPARE(rig.debugLines.size(), 1);
        QVERIFY(rig.debugLines.first().startsWith(QStringLiteral("Failed to save volume: ")));
    }

    // Whatever comes back after a section closed changes nothing it shows,
    // though a volume already sent is still stored.
    void answersAfterClose()
    {
        Rig rig;
        Feedback feedback(rig.collaborators());
        Change change(rig.collaborators());
        Volume volume(rig.collaborators());
        feedback.open();
        change.open();
        volume.open();
        rig.answer();
        rig.source.previewPlays = false;
        // All three changes are under way when the sections close, well before the coach's 100 ms
        // are over.
        feedback.switchTapped();
        change.chooseVoice(QStringLiteral("bf_emma"));
        volume.release(20);
        feedback.close();
        change.close();
        volume.close();
        rig.answer();
        // The coach did take the change to off, but the closed section keeps showing on.
        QVERIFY(feedback.enabled());
        // The saving mark stays set, as the answer that would clear it is no longer applied.
        QVERIFY(feedback.saving());
        QVERIFY(!feedback.resultLine()->shown());
        QCOMPARE(change.selectedId(), QStringLiteral("am_adam"));
        QVERIFY(!change.resultLine()->shown());
        QCOMPARE(rig.storeWrites, QStringList { "20" });
        // And a closed section starts nothing new.
        const QStringList calls = rig.source.calls;
        feedback.switchTapped();
        change.previewVoice(QStringLiteral("af_heart"));
        change.chooseVoice(QStringLiteral("af_heart"));
        rig.answer();
        QCOMPARE(rig.source.calls, calls);
    }

    void loadAnswersAfterClose()
    {
        Rig rig;
        Change change(rig.collaborators());
        Volume volume(rig.collaborators());
        change.open();
        volume.open();
        change.close();
        volume.close();
        rig.answer();
        // The late voices are dropped whole: the status still says loading and the list is empty.
        QCOMPARE(change.statusText(), QStringLiteral("Loading voices…"));
        QVERIFY(change.voices().isEmpty());
        // 50% is the starting value; the coach's 40 arrived after the close.
        QCOMPARE(volume.volumeText(), QStringLiteral("50%"));
    }

    // Opened before the coach was up: once it turns ready, each section
    // reads the coach's values (the voices it has, its speech state and
    // volume) and turns interactive.
    void coachTurnsReadyWhileShown()
    {
        Rig rig;
        rig.source.ready = false;
        // Off differs from the switch's starting value, so the off text below proves that the
        // coach was read.
        rig.source.tts = false;
        Feedback feedback(rig.collaborators());
        Change change(rig.collaborators());
        Volume volume(rig.collaborators());
        feedback.open();
        change.open();
        volume.open();
        rig.answer();
        QCOMPARE(change.statusText(), Change::kLaunchText);
        rig.source.setReady(true);
        // Loading is set while changed() is being emitted, before the clock moves.
        QVERIFY(feedback.loading() && change.loading() && volume.loading());
        rig.answer();
        QCOMPARE(feedback.statusText(), Feedback::kOffText);
        QCOMPARE(change.statusText(), QStringLiteral("Adam"));
        QCOMPARE(change.voices().size(), 3);
        QCOMPARE(volume.volumeText(), QStringLiteral("40%"));
        QVERIFY(feedback.interactive() && change.interactive() && volume.interactive());
        // Other notifications while ready read nothing again.
        const qsizetype calls = rig.source.calls.size();
        // The source sends the same signal for any change; a new read needs the coach to have gone
        // from not ready to ready.
        Q_EMIT rig.source.changed();
        rig.answer();
        QCOMPARE(rig.source.calls.size(), calls);
        // Down and up again twice: only the newest read ends the loading.
        rig.source.setReady(false);
        rig.source.setReady(true);
        rig.clock.advance(50ms);
        rig.source.setReady(false);
        rig.source.setReady(true);
        // The first read began at 0 ms and the second at 50 ms. At 110 ms the first has answered
        // and the second is due at 150 ms, so loading must still be set. If the older answer ended
        // it, the section would look settled too soon.
        rig.clock.advance(60ms);
        QVERIFY(volume.loading());
        // The second read picks up the volume when its wait ends, so this value is what it
        // returns.
        rig.source.volume = 15;
        rig.answer();
        QCOMPARE(volume.volumeText(), QStringLiteral("15%"));
        QVERIFY(!volume.loading());
    }

    // A section never opened does not read when the coach turns ready; a
    // closed one neither.
    void readinessWithoutAShownSection()
    {
        Rig rig;
        rig.source.ready = false;
        Volume unopened(rig.collaborators());
        Volume closed(rig.collaborators());
        // Opened while the coach is away, so no read starts here either; the close has to stop the
        // later one.
        closed.open();
        closed.close();
        rig.source.setReady(true);
        rig.answer();
        QCOMPARE(rig.source.calls, QStringList());
    }

    // What is kept of the coach's list: a usable id once each; names cut
    // (never decoded whole), markup kept as text for a plain-text view;
    // at most kMaxVoices.
    void hostileVoiceLists()
    {
        QList<Json> list;
        list << Json("just a text") << Json(42) << Json::array({ "af" }) << Json { { "name", "no id" } }
             << Json { { "id", 7 }, { "name", "number id" } } << Json { { "id", "   " }, { "name", "blank" } }
             << Json { { "id", std::string(1000, 'x') }, { "name", "long id" } }
             << Json { { "id", "mark" }, { "name", "<b>Bold</b> <img src=x>" }, { "description", 12 } }
             << Json { { "id", "mark" }, { "name", "repeat" } }
             << Json { { "id", "big" }, { "name", std::string(1 << 20, 'n') } }
             << Json { { "id", "noname" }, { "name", nullptr } };
        const QList<Change::Voice> voices = Change::voicesFrom(list);
        // Of the eleven entries "mark", "big" and "noname" stay. Entries that are not objects, and
        // ids that are missing, not text, blank or 1000 characters long, are dropped, as is the
        // second "mark".
        QCOMPARE(voices.size(), 3);
        QCOMPARE(voices.at(0).id, QStringLiteral("mark"));
        QCOMPARE(voices.at(0).name, QStringLiteral("<b>Bold</b> <img src=x>"));
        // A description that is not text becomes empty and does not cost the voice its place.
        QCOMPARE(voices.at(0).description, QString());
        QCOMPARE(voices.at(1).id, QStringLiteral("big"));
        // The extra unit is the ellipsis, U+2026, which is added after the cut.
        QCOMPARE(voices.at(1).name.size(), Change::kMaxNameLength + 1);
        QVERIFY(voices.at(1).name.endsWith(QChar(0x2026)));
        // A null name falls back to the id.
        QCOMPARE(voices.at(2).name, QStringLiteral("noname"));

        QList<Json> many;
        for (int i = 0; i < 10000; ++i)
            many << Json { { "id", "v" + std::to_string(i) }, { "name", "Voice " + std::to_string(i) } };
        const QList<Change::Voice> kept = Change::voicesFrom(many);
        QCOMPARE(kept.size(), Change::kMaxVoices);
        // The first voices are kept in the coach's order: ids count from v0, so the last one is
        // the limit minus one.
        QCOMPARE(kept.last().id, QStringLiteral("v%1").arg(Change::kMaxVoices - 1));

        // A name cut inside a character of several bytes stays valid text.
        const std::string emoji = "\xF0\x9F\x8E\xA4"; // one character, two UTF-16 units
        std::string name;
        // 200 of these make 800 bytes, or 400 UTF-16 units, so that the cut falls inside the run.
        for (int i = 0; i < 200; ++i)
            name += emoji;
        const QList<Change::Voice> cut = Change::voicesFrom({ Json { { "id", "e" }, { "name", name } } });
        QVERIFY(!cut.first().name.isEmpty());
        // chopped(1) takes off the ellipsis. The unit before it must not be the first half of a
        // surrogate pair, which would mean that the cut split a character.
        QVERIFY(!cut.first().name.chopped(1).back().isHighSurrogate());
        // Bytes cut in the middle of a character would decode to U+FFFD.
        QVERIFY(!cut.first().name.contains(QChar::ReplacementCharacter));
    }

    // The page loads its sections one by one: one that fails to load leaves
    // the others working.
    void oneFailingSectionLeavesTheOthers()
    {
        Rig rig;
        rig.source.throwing << QStringLiteral("voices");
        Feedback feedback(rig.collaborators());
        Change change(rig.collaborators());
        Volume volume(rig.collaborators());
        feedback.open();
        change.open();
        volume.open();
        rig.answer();
        QCOMPARE(rig.debugLines, QStringList { "Failed to load voices: coach went away" });
        // A failed load still ends, so the section is usable and shows the same text as for an
        // empty list.
        QVERIFY(change.interactive());
        QCOMPARE(change.statusText(), Change::kNoVoicesText);
        QCOMPARE(feedback.statusText(), Feedback::kOnText);
        QCOMPARE(volume.volumeText(), QStringLiteral("40%"));
        feedback.switchTapped();
        rig.answer();
        QCOMPARE(feedback.resultLine()->text(), QStringLiteral("Voice coaching off"));
    }
};

// Runs with a QCoreApplication and no display, which is enough as controllers are tested without
// views. The moc file below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestVoiceSections)
#include "tst_voice_sections.moc"
