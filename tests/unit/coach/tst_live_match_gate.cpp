// The live-match gate on the manual clock: what is passed on, held, dropped
// or answered as a duplicate, and when held webhooks are released.

#include "core/services/coach/link/live_match_gate.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"

#include <QTest>

#include <stdexcept>

using namespace quorvalis;
using namespace std::chrono_literals;

// Drives LiveMatchWebhookGate through a Rig that stands in for everything around it: where
// webhooks are passed on to, where evidence about the running game comes from, the log and the
// clock. A test sets the game's state with liveHeartbeat or gameOver, sends a webhook or asks for
// a reevaluation, and then compares the lists of what was passed on with the log. Time moves only
// when a test advances the clock, so limits can be tested to the millisecond. The declaration here
// lets an optional number be a column in a QtTest table.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

constexpr auto kInProgress = "DOTA_GAMERULES_STATE_GAME_IN_PROGRESS";

// The gate is the last member because its lambdas use the fields above it and it takes the clock,
// so those must be built first and destroyed after it. The lambdas hold the address of this Rig,
// so a Rig must stay where it was created.
struct Rig
{
    test::ManualClock clock;
    bool dotaRunning = false;
    std::optional<LiveMatchHeartbeat> heartbeat;
    std::chrono::milliseconds evidenceDelay { 0 };
    // Makes gathering evidence throw, which the gate has to take as "no evidence" and not as a
    // reason to hold something.
    bool evidenceFails = false;
    QStringList dispatchedMatchEnds;
    QList<Json> sessionEnds;
    QStringList log;
    // The lambdas read the fields when they are called, so a change to the Rig takes effect at the
    // gate's next decision. Match ends are recorded by their normalised id, session ends with
    // their whole payload.
    LiveMatchWebhookGate gate { [this](Json payload) -> QCoro::Task<std::optional<MatchEndDisposition>> {
                                   dispatchedMatchEnds << webhookMatchId(payload);
                                   co_return MatchEndDisposition::recorded;
                               },
        [this](Json payload) { sessionEnds << payload; },
        [this]() -> QCoro::Task<LiveMatchEvidence> {
            // Waits on the manual clock, so the evidence stays pending until a test advances it.
            // With no delay the whole call finishes without suspending. The fields are read after
            // the wait and so describe the later moment.
            if (evidenceDelay > 0ms)
                co_await clock.sleep(evidenceDelay);
            if (evidenceFails)
                throw std::runtime_error("heartbeat unreadable");
            co_return LiveMatchEvidence { dotaRunning, heartbeat, clock.now() };
        },
        [this](const QString &line) { log << line; }, clock };

    // A heartbeat written `age` ago for that match in a live state.
    void liveHeartbeat(const QString &matchId, std::chrono::milliseconds age = 1s)
    {
        dotaRunning = true;
        // Heartbeat stamps are in seconds while the clock counts milliseconds. Dividing by 1000.0
        // keeps the fraction, which a limit of 30 s against 30.001 s depends on.
        heartbeat = LiveMatchHeartbeat { (clock.now().toMSecsSinceEpoch() - age.count()) / 1000.0, 42, matchId,
            QString::fromLatin1(kInProgress), true };
    }
    void gameOver()
    {
        dotaRunning = false;
        heartbeat.reset();
    }

    GatedMatchEnd matchEnd(const QString &id)
    {
        // Starting comes before advancing, because the evidence timer does not exist until the
        // task has reached it. Tests that need to look at the gate in between call it directly
        // instead of using this helper.
        auto outcome = test::startTask(gate.onMatchEnd(Json { { "match_id", id.toStdString() } }));
        clock.advance(evidenceDelay);
        Q_ASSERT(outcome->done && !outcome->error);
        return outcome->value->outcome;
    }
    GatedSessionEnd sessionEnd(Json payload = Json::object())
    {
        auto outcome = test::startTask(gate.onSessionEnd(std::move(payload)));
        clock.advance(evidenceDelay);
        Q_ASSERT(outcome->done && !outcome->error);
        return *outcome->value;
    }
    void reevaluate(const QString &trigger)
    {
        auto outcome = test::startTask(gate.reevaluate(trigger));
        clock.advance(evidenceDelay);
        Q_ASSERT(outcome->done && !outcome->error);
    }
};

} // namespace

class TstLiveMatchGate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fresh, live and matched are three steps. Fresh means at most 30 s old, live also needs a
    // live state, and the live id also needs a heartbeat that names a match.
    void evidenceDerivedValues_data()
    {
        QTest::addColumn<std::optional<double>>("ageSeconds");
        QTest::addColumn<bool>("liveState");
        QTest::addColumn<QString>("matchId");
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("liveId");
        QTest::addColumn<QString>("describe");
        // The id is trimmed for comparing but described as it arrived, with its blanks. The age is
        // cut to whole seconds, so 5.9 shows as 5s.
        QTest::addRow("fresh live") << std::optional<double>(5.9) << true << " 77 " << true << true << "77"
                                    << "dota_running=true, heartbeat=S match= 77  age=5s";
        QTest::addRow("exactly 30 s is fresh") << std::optional<double>(30.0) << true << "77" << true << true << "77"
                                               << "dota_running=true, heartbeat=S match=77 age=30s";
        // One millisecond over the limit is stale although the text still says 30s, which is why
        // the description adds the word.
        QTest::addRow("30.001 s is stale") << std::optional<double>(30.001) << true << "77" << false << false << ""
                                           << "dota_running=true, heartbeat=S match=77 age=30s (stale)";
        // A stamp slightly ahead of the clock is accepted as fresh and shown with a negative age.
        QTest::addRow("future stamp within 30 s")
            << std::optional<double>(-10.0) << true << "77" << true << true << "77"
            << "dota_running=true, heartbeat=S match=77 age=-10s";
        QTest::addRow("not a live state") << std::optional<double>(1.0) << false << "77" << true << false << ""
                                          << "dota_running=true, heartbeat=S match=77 age=1s";
        // "None" and "null" are texts for a missing value, so they give no match id. The heartbeat
        // still counts as live.
        QTest::addRow("match None") << std::optional<double>(1.0) << true << "None" << true << true << ""
                                    << "dota_running=true, heartbeat=S match=None age=1s";
        QTest::addRow("match null") << std::optional<double>(1.0) << true << "null" << true << true << ""
                                    << "dota_running=true, heartbeat=S match=null age=1s";
        // Without a stamp the age is unknown, and unknown is treated as stale.
        QTest::addRow("no time stamp") << std::optional<double>() << true << "77" << false << false << ""
                                       << "dota_running=true, heartbeat=S match=77 age=? (stale)";
    }
    void evidenceDerivedValues()
    {
        QFETCH(std::optional<double>, ageSeconds);
        QFETCH(bool, liveState);
        QFETCH(QString, matchId);
        QFETCH(bool, fresh);
        QFETCH(bool, live);
        QFETCH(QString, liveId);
        QFETCH(QString, describe);
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
        std::optional<double> stamp;
        // Turns the age back into a stamp: 30.001 s before 1800000000 is 1799999969.999.
        if (ageSeconds)
            stamp = now.toMSecsSinceEpoch() / 1000.0 - *ageSeconds;
        const LiveMatchEvidence evidence { true, LiveMatchHeartbeat { stamp, 1, matchId, "S", liveState }, now };
        QCOMPARE(evidence.heartbeatFresh(), fresh);
        QCOMPARE(evidence.heartbeatLive(), live);
        QCOMPARE(evidence.liveMatchId().value_or(QString()), liveId);
        QCOMPARE(evidence.describe(), describe);
        QCOMPARE((LiveMatchEvidence { false, std::nullopt, now }.describe()),
            QStringLiteral("dota_running=false, heartbeat=none"));
    }

    // A heartbeat that is live but names no usable match must hold a match end just as the same
    // match does, since it cannot rule out that this very match is still running.
    void heldWhileLiveAndReleasedOnceWhenTheGameEnds_data()
    {
        QTest::addColumn<QString>("heartbeatMatch");
        QTest::addRow("same match") << "900";
        QTest::addRow("empty match") << "";
        QTest::addRow("None") << "None";
        QTest::addRow("null") << "null";
    }
    void heldWhileLiveAndReleasedOnceWhenTheGameEnds()
    {
        QFETCH(QString, heartbeatMatch);
        Rig rig;
        rig.liveHeartbeat(heartbeatMatch);
        QCOMPARE(rig.matchEnd("900"), GatedMatchEnd::deferredLiveMatch);
        QVERIFY(rig.gate.hasDeferred());
        QVERIFY(rig.dispatchedMatchEnds.isEmpty());
        QVERIFY(rig.log.last().startsWith("match_end 900 deferred: contradicted by live state (dota_running=true"));

        // Asking again changes nothing while the evidence stands. The trigger text matters just
        // for the log line.
        rig.reevaluate("heartbeat"); // still live: kept
        QCOMPARE(rig.gate.heldCount(), 1);

        rig.gameOver();
        rig.reevaluate("heartbeat");
        QCOMPARE(rig.dispatchedMatchEnds, QStringList { "900" });
        QVERIFY(!rig.gate.hasDeferred());
        QCOMPARE(rig.log.last(),
            QStringLiteral("deferred match_end 900 released (heartbeat): live evidence ended (dota_running=false, "
                           "heartbeat=none)"));
        // Once passed on, a repeat is a duplicate and nothing is released again.
        QCOMPARE(rig.matchEnd("900"), GatedMatchEnd::duplicate);
        rig.reevaluate("Dota exited");
        QCOMPARE(rig.dispatchedMatchEnds.size(), 1);
    }

    // If the heartbeat names a different match, the webhook is about a game that is not the one
    // being played. It is dropped for good, not held.
    void anotherLiveMatchDropsTheMatchEnd()
    {
        Rig rig;
        rig.liveHeartbeat("901");
        QCOMPARE(rig.matchEnd("900"), GatedMatchEnd::ignoredNotLiveMatch);
        QVERIFY(!rig.gate.hasDeferred());
        QVERIFY(rig.log.last().startsWith(
            "match_end 900 ignored: contradicted by live state — match 901 is being played (dota_running=true"));

        // A held one is dropped once a different match goes live.
        rig.liveHeartbeat("");
        // The heartbeat has no id here, so 902 can only be held. Once the heartbeat names 903, the
        // reevaluation has grounds to drop it.
        QCOMPARE(rig.matchEnd("902"), GatedMatchEnd::deferredLiveMatch);
        rig.liveHeartbeat("903");
        rig.reevaluate("heartbeat");
        QVERIFY(!rig.gate.hasDeferred());
        QVERIFY(rig.dispatchedMatchEnds.isEmpty());
        QCOMPARE(rig.log.last(), QStringLiteral("deferred match_end 902 dropped: match 903 is live now"));
    }

    // The gate holds a webhook just on positive, fresh evidence. At 30001 ms the heartbeat is one
    // millisecond too old, and evidence that throws is logged and then ignored.
    void staleOrMissingEvidencePassesAtOnce()
    {
        Rig rig;
        rig.liveHeartbeat("900", 30001ms); // stale never holds
        QCOMPARE(rig.matchEnd("900"), GatedMatchEnd::dispatched);
        rig.gameOver();
        rig.evidenceFails = true;
        QCOMPARE(rig.matchEnd("901"), GatedMatchEnd::dispatched);
        QCOMPARE(rig.sessionEnd(), GatedSessionEnd::dispatched);
        QCOMPARE(rig.dispatchedMatchEnds, (QStringList { "900", "901" }));
        QCOMPARE(rig.sessionEnds.size(), 1);
        QVERIFY(rig.log.contains(
            QStringLiteral("live-match evidence unavailable (heartbeat unreadable); trusting the webhook")));
    }

    void duplicatesAmongTheLast32Handled()
    {
        Rig rig;
        // Passes on 1000 to 1032, which is 33 ids for a memory of 32. The oldest, 1000, is pushed
        // out, so it is passed on again further down.
        for (int i = 0; i < 33; ++i)
            QCOMPARE(rig.matchEnd(QString::number(1000 + i)), GatedMatchEnd::dispatched);
        QCOMPARE(rig.matchEnd("1023"), GatedMatchEnd::duplicate); // handled 10 matches ago
        QCOMPARE(rig.log.last(), QStringLiteral("match_end 1023 ignored: duplicate (already handled)"));
        QCOMPARE(rig.matchEnd("1000"), GatedMatchEnd::dispatched); // 33 distinct ago: forgotten
        // A match end without an id is passed on every time and remembered never.
        auto noId = test::startTask(rig.gate.onMatchEnd(Json { { "match_id", "  " } }));
        QVERIFY(noId->done);
        QCOMPARE(noId->value->outcome, GatedMatchEnd::dispatched);
        QCOMPARE(noId->value->result, std::optional(MatchEndDisposition::recorded));
        // The 33 from the loop, 1000 a second time, and the one without an id. The duplicate 1023
        // adds nothing.
        QCOMPARE(rig.dispatchedMatchEnds.size(), 35);
    }

    // An id is marked as taken before its evidence is awaited, so a repeat arriving in that gap
    // cannot be passed on too. The number 5 and the text "5" are the same id.
    void sameIdWhileItsEvidenceIsGatheredIsADuplicate()
    {
        Rig rig;
        rig.evidenceDelay = 1s;
        auto first = test::startTask(rig.gate.onMatchEnd(Json { { "match_id", 5 } }));
        auto second = test::startTask(rig.gate.onMatchEnd(Json { { "match_id", "5" } }));
        // Done without the clock having moved, so the duplicate is recognised before any evidence
        // is gathered for it.
        QVERIFY(second->done);
        QCOMPARE(second->value->outcome, GatedMatchEnd::duplicate);
        rig.clock.advance(1s);
        QVERIFY(first->done);
        QCOMPARE(first->value->outcome, GatedMatchEnd::dispatched);
        QCOMPARE(rig.dispatchedMatchEnds, QStringList { "5" });
    }

    void atMostEightHeld()
    {
        Rig rig;
        rig.liveHeartbeat("");
        for (int i = 1; i <= 9; ++i)
            QCOMPARE(rig.matchEnd(QString::number(i)), GatedMatchEnd::deferredLiveMatch);
        // The ninth match end pushes out the first, which leaves 2 to 9.
        QCOMPARE(rig.gate.heldCount(), 8);
        QVERIFY(rig.log.contains(QStringLiteral("deferred match_end 1 dropped: too many held")));
        // Holding an id again makes it the newest, so it outlives older ones.
        QCOMPARE(rig.matchEnd("2"), GatedMatchEnd::deferredLiveMatch);
        // Holding 2 again made the order 3 to 9, then 2. Adding 10 therefore pushes out 3 and not
        // 2.
        QCOMPARE(rig.matchEnd("10"), GatedMatchEnd::deferredLiveMatch);
        QVERIFY(rig.log.contains(QStringLiteral("deferred match_end 3 dropped: too many held")));
        rig.gameOver();
        rig.reevaluate("Dota exited");
        // Released in the order in which they were last held, which is why 2 comes after 9.
        QCOMPARE(rig.dispatchedMatchEnds, (QStringList { "4", "5", "6", "7", "8", "9", "2", "10" }));
    }

    // Session ends carry no id to compare, so a repeat is recognised by time alone, within 30 s of
    // the last one passed on.
    void sessionEndWindowAndHold()
    {
        Rig rig;
        QCOMPARE(rig.sessionEnd(), GatedSessionEnd::dispatched);
        rig.clock.advance(29s);
        QCOMPARE(rig.sessionEnd(), GatedSessionEnd::duplicate);
        QCOMPARE(rig.log.last(), QStringLiteral("session_end ignored: duplicate within 30s of the previous one"));
        rig.clock.advance(2s); // 31 s after the first
        rig.liveHeartbeat("");
        // The duplicate at 29 s did not restart the window: 31 s after the first, this one is no
        // longer a repeat and is held because the game is live.
        QCOMPARE(rig.sessionEnd(Json { { "n", 1 } }), GatedSessionEnd::deferredLiveMatch);
        rig.clock.advance(31s);
        // Renews the stamp, which was 1 s old and would now be 32 s old and stale.
        rig.liveHeartbeat("");
        QCOMPARE(rig.sessionEnd(Json { { "n", 2 } }), GatedSessionEnd::deferredLiveMatch); // replaces the held one
        QCOMPARE(rig.sessionEnds.size(), 1);

        // Only the game process matters for a held session end.
        rig.heartbeat.reset();
        rig.reevaluate("heartbeat");
        QVERIFY(rig.gate.holdsSessionEnd());
        rig.dotaRunning = false;
        rig.reevaluate("Dota exited");
        QCOMPARE(rig.sessionEnds.size(), 2);
        // Just the newer payload is passed on. The one with 1 was replaced while it was held.
        QVERIFY(rig.sessionEnds.last() == (Json { { "n", 2 } }));
        QCOMPARE(rig.log.last(), QStringLiteral("session_end released (Dota exited): Dota is no longer running"));
        // The window counts from the release.
        rig.clock.advance(29s);
        QCOMPARE(rig.sessionEnd(), GatedSessionEnd::duplicate);
    }

    // A session end also settles held match ends, without waiting for a reevaluation. Its release
    // line names no trigger in brackets, unlike those that come from reevaluate.
    void sessionEndFirstReleasesHeldMatchEnds()
    {
        Rig rig;
        rig.liveHeartbeat("");
        QCOMPARE(rig.matchEnd("7"), GatedMatchEnd::deferredLiveMatch);
        rig.gameOver();
        QCOMPARE(rig.sessionEnd(), GatedSessionEnd::dispatched);
        QCOMPARE(rig.dispatchedMatchEnds, QStringList { "7" });
        QCOMPARE(rig.sessionEnds.size(), 1);
        QCOMPARE(rig.log.last(),
            QStringLiteral("deferred match_end 7 released: live evidence ended (dota_running=false, heartbeat=none)"));
    }

    void matchIdText_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("id");
        QTest::addRow("number") << QByteArray(R"({"match_id": 123})") << "123";
        // Above 2^53, where a double can no longer hold every whole number. The digits survive
        // only if the id is read as an integer.
        QTest::addRow("64-bit number") << QByteArray(R"({"match_id": 8112345678901234567})") << "8112345678901234567";
        QTest::addRow("text trimmed") << QByteArray(R"({"match_id": " 77 "})") << "77";
        QTest::addRow("blank") << QByteArray(R"({"match_id": "  "})") << "";
        QTest::addRow("null") << QByteArray(R"({"match_id": null})") << "";
        QTest::addRow("absent") << QByteArray(R"({"id": 1})") << "";
        // A payload that is not an object gives an empty id instead of an error.
        QTest::addRow("a list") << QByteArray(R"([1, 2])") << "";
    }
    void matchIdText()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, id);
        QCOMPARE(webhookMatchId(*parseJson(payload)), id);
    }
};

QTEST_GUILESS_MAIN(TstLiveMatchGate)
#include "tst_live_match_gate.moc"
