// The voice calls of the coached-session state holder over an in-process
// coach, as the voice sections use them: a change answers whether the coach
// took it, and hostile answers (markup, huge names, thousands of voices, a
// volume of 1e300) reach the sections only as their fallbacks.

#include "../session/session_rig.h"
#include "presentation/screens/settings/voice/voice_section_controllers.h"

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

// Tests the provider's voice calls against scripted replies, first directly and then through the
// sections. Replies are set by path before the call that needs them, and the provider must be told
// that the backend is ready, or it sends nothing. In the section tests a GoalSettingVoiceSource
// stands between provider and controllers, and settle() lets the calls finish before anything is
// checked. The helper below leaves the event log and the volume store unset, and no test here
// releases the volume slider.
VoiceSectionController::Collaborators over(VoiceSettingsSource &source, ManualClock &clock,
    std::optional<QString> stored = std::nullopt)
{
    VoiceSectionController::Collaborators c;
    c.source = &source;
    // The stored text is copied into the callback, so it stays the same for the whole life of the
    // section.
    c.storedVolume = [stored] { return stored; };
    c.debug = [](const QString &) {};
    c.clock = &clock;
    return c;
}

} // namespace

class TestVoiceSectionsProvider : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toggleAnswersWhetherTaken_data()
    {
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("taken");
        QTest::addRow("off, taken") << false << 200 << QByteArray(R"({"enabled": false})") << true;
        QTest::addRow("on, taken") << true << 200 << QByteArray(R"({"enabled": true})") << true;
        // A reply with status 200 that names no state counts as taken.
        QTest::addRow("taken without a state") << false << 200 << QByteArray(R"({"message": "ok"})") << true;
        // Status 200 is not enough when the reply names a state: asked for off and told on, the
        // change was not taken.
        QTest::addRow("other state reported") << false << 200 << QByteArray(R"({"enabled": true})") << false;
        QTest::addRow("refused") << false << 500 << QByteArray("Internal Server Error") << false;
        // A body that is not JSON counts as not taken, although the status is 200.
        QTest::addRow("unreadable answer") << true << 200 << QByteArray("<html>") << false;
    }
    void toggleAnswersWhetherTaken()
    {
        QFETCH(bool, wanted);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, taken);
        SessionRig rig;
        rig.provider.setBackendReady(true);
        rig.coach.replies.insert(QStringLiteral("/tts_toggle"), coachReply(status, body));
        QCOMPARE(*rig.run(rig.provider.toggleTTSFeedback(wanted))->value, taken);
        // The request must carry the wanted state, in the rows where the coach refuses it too.
        QVERIFY(*rig.coach.to(QStringLiteral("/tts_toggle")).last().json() == (Json { { "enabled", wanted } }));
    }

    void voiceSetAnswersWhetherTaken()
    {
        SessionRig rig;
        // Before the backend is ready both changes answer false without a request, which the empty
        // exchange list shows.
        QCOMPARE(*rig.run(rig.provider.setMentorVoice(QStringLiteral("am_adam")))->value, false);
        QCOMPARE(*rig.run(rig.provider.toggleTTSFeedback(true))->value, false);
        QVERIFY(rig.coach.exchanges.isEmpty());
        rig.provider.setBackendReady(true);
        // No reply has been scripted for this path yet; what the rig's coach answers by itself
        // counts as taken.
        QCOMPARE(*rig.run(rig.provider.setMentorVoice(QStringLiteral("am_adam")))->value, true);
        rig.coach.replies.insert(QStringLiteral("/voice_set"), coachReply(422, R"({"error": "unknown voice"})"));
        QCOMPARE(*rig.run(rig.provider.setMentorVoice(QStringLiteral("zz")))->value, false);
    }

    // A refusal from the coach reaches the sections as their error texts,
    // the old values kept.
    void refusalsShowInTheSections()
    {
        SessionRig rig;
        rig.provider.setBackendReady(true);
        rig.coach.replies.insert(QStringLiteral("/tts_status"), coachReply(200, R"({"enabled": true})"));
        rig.coach.replies.insert(QStringLiteral("/voice_list"),
            coachReply(200, R"({"voices": [{"id": "af", "name": "Af"}, {"id": "bm", "name": "Bm"}]})"));
        rig.coach.replies.insert(QStringLiteral("/voice_get"), coachReply(200, R"({"voice": "af"})"));
        rig.coach.replies.insert(QStringLiteral("/tts_toggle"), coachReply(503, ""));
        rig.coach.replies.insert(QStringLiteral("/voice_set"), coachReply(500, ""));
        // Both sections use this one source, so it is declared before them and destroyed after
        // them.
        GoalSettingVoiceSource source(&rig.provider);
        VoiceFeedbackSectionController feedback(over(source, rig.clock));
        VoiceChangeSectionController change(over(source, rig.clock));
        feedback.open();
        change.open();
        settle();
        QVERIFY(feedback.interactive());
        // The current id "af" is shown by the name from the list, so both replies have arrived.
        QCOMPARE(change.statusText(), QStringLiteral("Af"));
        feedback.switchTapped();
        change.chooseVoice(QStringLiteral("bm"));
        settle();
        // The coach reported on at load, and a 503 for the toggle leaves the switch there.
        QVERIFY(feedback.enabled());
        QCOMPARE(feedback.resultLine()->text(), VoiceFeedbackSectionController::kNotChangedText);
        QCOMPARE(change.selectedId(), QStringLiteral("af"));
        QCOMPARE(change.resultLine()->text(), VoiceChangeSectionController::kNotChangedText);
    }

    void hostileCoachAnswers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<int>("voices");
        QTest::addColumn<QString>("status");
        QByteArray many = "{\"voices\": [";
        // The comma goes before every element but the first, so the text stays valid JSON with ids
        // v0 to v9999.
        for (int i = 0; i < 10000; ++i)
            many += QByteArray(i ? "," : "") + "{\"id\": \"v" + QByteArray::number(i) + "\", \"name\": \"V\"}";
        many += "]}";
        // Far outside 0 to 100, so the stored 72 stays. This row scripts no voice list, hence no
        // voices and their text.
        QTest::addRow("volume 1e300") << "/volume_get" << QByteArray(R"({"volume": 1e300})") << "72%" << 0
                                      << VoiceChangeSectionController::kNoVoicesText;
        // A number written as text is not converted: the volume stays at 72 and does not become
        // 65.
        QTest::addRow("volume as text") << "/volume_get" << QByteArray(R"({"volume": "65"})") << "72%" << 0
                                        << VoiceChangeSectionController::kNoVoicesText;
        // The current voice, v0, is within the kept part of the list, so its name "V" is the
        // status.
        QTest::addRow("10,000 voices") << "/voice_list" << many << "72%" << VoiceChangeSectionController::kMaxVoices
                                       << "V";
        // An object in place of the array gives no voices, even though it looks like a single
        // voice.
        QTest::addRow("voices not a list") << "/voice_list" << QByteArray(R"({"voices": {"id": "v0"}})") << "72%" << 0
                                           << VoiceChangeSectionController::kNoVoicesText;
        QTest::addRow("markup") << "/voice_list"
                                << QByteArray(R"({"voices": [{"id": "v0", "name": "<b>Bold</b>"}]})") << "72%" << 1
                                << "<b>Bold</b>";
    }
    void hostileCoachAnswers()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, volume);
        QFETCH(int, voices);
        QFETCH(QString, status);
        SessionRig rig;
        rig.provider.setBackendReady(true);
        rig.coach.replies.insert(QStringLiteral("/volume_get"), coachReply(200, "{}"));
        rig.coach.replies.insert(QStringLiteral("/voice_get"), coachReply(200, R"({"voice": "v0"})"));
        // Comes after the general replies so that, in the volume rows, it takes the place of the
        // empty "/volume_get" answer.
        rig.coach.replies.insert(path, coachReply(200, body));
        GoalSettingVoiceSource source(&rig.provider);
        VoiceChangeSectionController change(over(source, rig.clock));
        // The stored 72 is what every row expects to see, as no row gives a usable coach volume.
        VoiceVolumeSectionController level(over(source, rig.clock, QStringLiteral("72")));
        change.open();
        level.open();
        settle();
        // Loading must end even when an answer is unusable, otherwise the section would stay
        // locked.
        QVERIFY(!change.loading() && !level.loading());
        QCOMPARE(level.volumeText(), volume);
        QCOMPARE(change.voices().size(), voices);
        // Markup is the name itself; the view draws it as plain text.
        QCOMPARE(change.statusText(), status);
    }

    // A reply of a megabyte or more is refused whole or its name cut: the
    // section never holds the whole name.
    void megabyteName()
    {
        SessionRig rig;
        rig.provider.setBackendReady(true);
        rig.coach.replies.insert(QStringLiteral("/voice_get"), coachReply(200, R"({"voice": "v0"})"));
        // The name alone is 1,048,576 bytes, so the whole reply is a little over a megabyte.
        rig.coach.replies.insert(QStringLiteral("/voice_list"),
            coachReply(200, "{\"voices\": [{\"id\": \"v0\", \"name\": \"" + QByteArray(1 << 20, 'n') + "\"}]}"));
        GoalSettingVoiceSource source(&rig.provider);
        VoiceChangeSectionController change(over(source, rig.clock));
        change.open();
        settle();
        QVERIFY(!change.loading());
        // Zero voices if the reply was refused whole, one if its name was cut; both are accepted.
        QVERIFY(change.voices().size() <= 1);
        // The extra unit leaves room for the ellipsis of a cut name.
        QVERIFY(change.statusText().size() <= VoiceChangeSectionController::kMaxNameLength + 1);
    }
};

// Needs an event loop but no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestVoiceSectionsProvider)
#include "tst_voice_sections_provider.moc"
