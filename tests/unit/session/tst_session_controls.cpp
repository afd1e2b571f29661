// The game launch with its role override, and the coach's voice and volume
// controls, over an in-process coach.

#include "session_rig.h"

#include <QSignalSpy>

using namespace quorvalis;
using namespace quorvalis::test;

using State = GoalSettingProvider::LaunchGameState;
// The macro specialises a Qt template, so it stands at global scope and not in the unnamed
// namespace below. It lets a QVariant hold the launch state.
Q_DECLARE_METATYPE(GoalSettingProvider::LaunchGameState)

namespace {
const QString kSteamId = QStringLiteral("76561198000000001");
const QString kToken = QStringLiteral("session-token");
} // namespace

// Each test scripts the coach's replies, drives one provider call with rig.run and then inspects
// what the coach received. The probe that run returns tells whether the call finished, the
// exception it ended with and the value it returned.
class TestSessionControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // How each failure of a launch ends: the state, whether the caller sees
    // an error, and that the next launch is accepted again.
    void launchFailures_data()
    {
        QTest::addColumn<bool>("coachReady");
        QTest::addColumn<std::optional<bool>>("steamRunning");
        QTest::addColumn<bool>("linkAccepted");
        // Empty when the launch ends without an exception. The state is still error in that case,
        // so a caller has to look at the state as well.
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("sessionLine");
        // The one failure that is not thrown: it is visible through the state and the session log
        // line.
        QTest::addRow("coach cannot start")
            << false << std::optional(true) << true << QString() << "ERROR Backend start failed: no coach supervisor\n";
        QTest::addRow("steam not running")
            << true << std::optional(false) << true << "Steam is not running. Please start Steam first."
            << "ERROR Game launch failed: Steam is not running. Please start Steam first.\n";
        QTest::addRow("link refused") << true << std::optional(true) << false
                                      << "The system refused to open the Steam link"
                                      << "ERROR Game launch failed: The system refused to open the Steam link\n";
    }
    void launchFailures()
    {
        QFETCH(bool, coachReady);
        QFETCH(std::optional<bool>, steamRunning);
        QFETCH(bool, linkAccepted);
        QFETCH(QString, error);
        QFETCH(QString, sessionLine);
        SessionRig rig;
        rig.provider.setBackendReady(coachReady);
        rig.steamRunning = steamRunning;
        rig.linkAccepted = linkAccepted;
        auto launch = rig.run(rig.provider.launch());
        QVERIFY(launch->done);
        QCOMPARE(rig.provider.launchState(), State::error);
        // Both sides are booleans, so this demands an exception where a text is given and forbids
        // one where it is empty.
        QCOMPARE(launch->error != nullptr, !error.isEmpty());
        if (launch->error)
            QCOMPARE(exceptionMessage(launch->error), error);
        QCOMPARE(rig.sessionLines.last(), sessionLine);
        // A failed launch may be tried again, and now goes through.
        rig.provider.setBackendReady(true);
        rig.steamRunning = true;
        rig.linkAccepted = true;
        // Taken before the second launch, so the check below measures that launch alone, whatever
        // the failed one did.
        const qsizetype opened = rig.linksOpened.size();
        auto again = rig.run(rig.provider.launch());
        QVERIFY(again->done && !again->error);
        QCOMPARE(rig.linksOpened.size(), opened + 1);
        // An accepted link means launching, not running. The state moves on when the monitor
        // reports the game, as the next test shows.
        QCOMPARE(rig.provider.launchState(), State::launching);
    }

    // Walks through launching, running and ready, and repeats the launch in each. The count of
    // opened links shows which repeats were ignored: it stays at 1 until the game has ended, then
    // goes to 2.
    void launchFollowsTheGameAndIgnoresRepeats()
    {
        SessionRig rig;
        rig.provider.setBackendReady(true);
        rig.run(rig.provider.launch());
        QCOMPARE(rig.provider.launchState(), State::launching);
        QVERIFY(rig.monitor.boosted());
        rig.run(rig.provider.launch());
        QCOMPARE(rig.linksOpened.size(), 1);
        // Emitted by hand in the monitor's name, so no real process has to be started or found.
        Q_EMIT rig.monitor.gameRunningChanged(true);
        QCOMPARE(rig.provider.launchState(), State::running);
        rig.run(rig.provider.launch());
        QCOMPARE(rig.linksOpened.size(), 1);
        Q_EMIT rig.monitor.gameRunningChanged(false);
        QCOMPARE(rig.provider.launchState(), State::ready);
        // The end of the game brought the state back to ready, so this launch is a new one and not
        // a repeat.
        rig.run(rig.provider.launch());
        QCOMPARE(rig.linksOpened.size(), 2);
        QCOMPARE(rig.linksOpened.last(), QUrl(QStringLiteral("steam://rungameid/570")));
    }

    // A role reaches the coach as selected_roles of a forced /set_player,
    // only for a signed-in player and a non-empty role.
    void roleOverride_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("replyStatus");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("errorShown");
        QTest::addRow("role sent") << kToken << "mid" << 200 << true << false;
        QTest::addRow("empty role") << kToken << "" << 200 << false << false;
        QTest::addRow("no token") << ""
                                  << "mid" << 200 << false << false;
        // A refusal is reported through roleOverrideError and does not stop the launch: the call
        // ends without an exception and the link is opened.
        QTest::addRow("coach refuses the request") << kToken << "mid" << 500 << true << true;
    }
    void roleOverride()
    {
        QFETCH(QString, token);
        QFETCH(QString, role);
        QFETCH(int, replyStatus);
        QFETCH(bool, sent);
        QFETCH(bool, errorShown);
        SessionRig rig;
        // Signing in settles before the coach is ready, so the single /set_player expected later
        // can be put down to the launch.
        rig.provider.updateAuth(token, kSteamId);
        settle();
        rig.provider.setBackendReady(true);
        rig.coach.replies.insert(QStringLiteral("/set_player"), coachReply(replyStatus, "Internal Server Error"));
        // Replaces the reply above, whose text is meant for the refusing row, with the body of a
        // successful answer.
        if (replyStatus == 200)
            rig.coach.replies.insert(QStringLiteral("/set_player"), coachReply(200, R"({"status": "success"})"));
        auto launch = rig.run(rig.provider.launch(role));
        QVERIFY(launch->done && !launch->error);
        const QList<CoachExchange> sets = rig.coach.to(QStringLiteral("/set_player"));
        QCOMPARE(sets.size(), sent ? 1 : 0);
        if (sent) {
            const Json body = *sets.first().json();
            // The one role is sent as an array with a single element, not as a plain string.
            QVERIFY(jsonAt(body, "selected_roles") == Json::array({ role.toStdString() }));
            QVERIFY(jsonAt(body, "force") == Json(true));
            QVERIFY(jsonAt(body, "firebase_uid").is_null());
        }
        QCOMPARE(rig.provider.roleOverrideError().has_value(), errorShown);
        if (errorShown)
            QCOMPARE(*rig.provider.roleOverrideError(), GoalSettingProvider::kRoleOverrideFailedText);
        // Holds for every row: neither a role that was not sent nor one that was refused keeps the
        // game from starting.
        QCOMPARE(rig.linksOpened.size(), 1);
        // Also run in rows that have no error, so clearing has to be harmless when nothing is set.
        rig.provider.clearRoleOverrideError();
        QVERIFY(!rig.provider.roleOverrideError());
    }

    // Before the coach is ready nothing reaches it and every read is empty.
    void controlsWithTheCoachNotReady()
    {
        SessionRig rig;
        rig.provider.updateAuth(kToken, kSteamId);
        settle();
        // Drops whatever signing in may have sent, so the empty list at the end speaks for the
        // calls below alone.
        rig.coach.exchanges.clear();
        // One star reaches the value the method returned, which is itself optional; the negation
        // then checks that it is empty. Two stars, as in the next test, reach the content.
        QVERIFY(!*rig.run(rig.provider.getCurrentVoice())->value);
        QVERIFY(!*rig.run(rig.provider.getAvailableVoices())->value);
        QVERIFY(!*rig.run(rig.provider.isTtsAvailable())->value);
        QVERIFY(!*rig.run(rig.provider.getMentorVolume())->value);
        // The preview, the voice change and the speech switch answer false instead of throwing, so
        // a caller can treat an unready coach like a refusal.
        QCOMPARE(*rig.run(rig.provider.previewMentorVoice(QStringLiteral("af")))->value, false);
        QCOMPARE(*rig.run(rig.provider.setMentorVoice(QStringLiteral("af")))->value, false);
        QCOMPARE(*rig.run(rig.provider.toggleTTSFeedback(true))->value, false);
        rig.run(rig.provider.setMentorVolume(40));
        // Unlike the other controls this one throws, and its text tells the player what to do
        // first.
        auto configure = rig.run(rig.provider.configureMentorPlayer(kToken, kSteamId));
        QVERIFY(configure->error);
        QCOMPARE(QString::fromUtf8(configure->errorAs<std::runtime_error>()->what()),
            QStringLiteral("Backend not running. Launch the game first."));
        QCOMPARE(rig.coach.paths(), QStringList());
    }

    // No player is signed in here, so listing voices and reading or setting the volume depend on
    // the coach being ready and not on a token.
    void controlsWithTheCoachReady()
    {
        SessionRig rig;
        rig.provider.setBackendReady(true);
        rig.coach.replies.insert(QStringLiteral("/voice_list"),
            coachReply(
                200, R"({"voices": [{"id": "af", "name": "Af", "description": "warm"}, {"id": "bm", "name": "Bm"}]})"));
        rig.coach.replies.insert(QStringLiteral("/volume_get"), coachReply(200, R"({"volume": 70})"));
        const QList<Json> voices = **rig.run(rig.provider.getAvailableVoices())->value;
        QCOMPARE(voices.size(), 2);
        // The second voice came without a description. The provider fills in an empty one, so
        // readers need not check for a missing key.
        QVERIFY(jsonAt(voices.at(1), "description") == Json(""));
        QCOMPARE(**rig.run(rig.provider.getMentorVolume())->value, 70);
        rig.run(rig.provider.setMentorVolume(55));
        QVERIFY(*rig.coach.to(QStringLiteral("/volume_set")).last().json() == (Json { { "volume", 55 } }));
    }

    // Volumes outside 0 to 100 never reach the coach, whether set or restored.
    void volumeRange_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<bool>("sent");
        // Both ends of the range are valid volumes; 0 must not be mistaken for "not set".
        QTest::addRow("0") << 0 << true;
        QTest::addRow("100") << 100 << true;
        QTest::addRow("-1") << -1 << false;
        QTest::addRow("101") << 101 << false;
        QTest::addRow("huge") << 2147483647 << false;
    }
    // The coach is ready, so a volume that is not sent was held back by its range and not by the
    // coach's state.
    void volumeRange()
    {
        QFETCH(int, volume);
        QFETCH(bool, sent);
        SessionRig rig;
        rig.provider.setBackendReady(true);
        rig.run(rig.provider.setMentorVolume(volume));
        QCOMPARE(rig.coach.to(QStringLiteral("/volume_set")).size(), sent ? 1 : 0);
    }

    void storedVolume_data()
    {
        QTest::addColumn<QString>("stored");
        // The marker cannot collide with a parsed volume, because those start at 0.
        QTest::addColumn<int>("volume"); // -1: nothing sent
        QTest::addRow("70") << "70" << 70;
        // A fraction is rejected, not rounded or cut to 70.
        QTest::addRow("70.5") << "70.5" << -1;
        QTest::addRow("text") << "loud" << -1;
        QTest::addRow("above range") << "250" << -1;
        QTest::addRow("below range") << "-3" << -1;
        // Larger than the greatest 32-bit int, 2147483647, so it has to fail as a number and not
        // wrap round to some other volume.
        QTest::addRow("beyond int") << "99999999999" << -1;
    }
    void storedVolume()
    {
        QFETCH(QString, stored);
        QFETCH(int, volume);
        const std::optional<int> parsed = GoalSettingProvider::storedVolume(stored);
        QCOMPARE(parsed.value_or(-1), volume);
        // Nothing stored gives nothing to restore, the same result as unreadable text.
        QVERIFY(!GoalSettingProvider::storedVolume(std::nullopt));
    }

    // A tick whose answer is still out keeps the next tick from asking, so a
    // late answer can never undo a newer one.
    void watcherDropsATickWhileOneIsAwaiting()
    {
        SessionRig rig;
        rig.provider.setBackendReady(true);
        // A held path records the request but leaves it unanswered until answerOldest is called,
        // which keeps the first tick waiting.
        rig.coach.held.insert(QStringLiteral("/watcher_status"));
        rig.provider.startWatcherPolling();
        rig.clock.advance(std::chrono::seconds(5));
        settle();
        // A second period passes while the first request is still out, so the count below must
        // remain 1.
        rig.clock.advance(std::chrono::seconds(5));
        settle();
        QCOMPARE(rig.coach.to(QStringLiteral("/watcher_status")).size(), 1);
        rig.coach.answerOldest(coachReply(200, R"({"dota_detected": true})"));
        QVERIFY(rig.provider.isDotaDetected());
        // With the hold lifted, the next tick gets the scripted reply straight away. It says
        // false, so the change from true proves that the newer answer was taken.
        rig.coach.held.clear();
        rig.coach.replies.insert(QStringLiteral("/watcher_status"), coachReply(200, R"({"dota_detected": false})"));
        rig.clock.advance(std::chrono::seconds(5));
        settle();
        // The total is now two for three periods: the skipped tick was dropped and not made up for
        // later.
        QCOMPARE(rig.coach.to(QStringLiteral("/watcher_status")).size(), 2);
        QVERIFY(!rig.provider.isDotaDetected());
        rig.provider.stopWatcherPolling();
    }

    // Needs a signed-in player but not a ready coach, which this test never sets. The count of 1
    // also shows that signing in sends no /set_player by itself, and force is false here where a
    // role override sends true.
    void matchLogConsentPush()
    {
        SessionRig rig;
        rig.run(rig.provider.pushMatchLogConsentToCoach());
        QVERIFY(rig.coach.to(QStringLiteral("/set_player")).isEmpty());
        rig.provider.updateAuth(kToken, kSteamId);
        settle();
        rig.run(rig.provider.pushMatchLogConsentToCoach());
        const QList<CoachExchange> sets = rig.coach.to(QStringLiteral("/set_player"));
        QCOMPARE(sets.size(), 1);
        QVERIFY(jsonAt(*sets.first().json(), "force") == Json(false));
    }
};

// Runs on a core application without a window system, so the test needs no display.
QTEST_GUILESS_MAIN(TestSessionControls)
#include "tst_session_controls.moc"
