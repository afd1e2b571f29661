// The coached session as the provider runs it: sign-in changes, the three
// webhooks, the session summary and its poll, the build-phase rule.

#include "core/services/coach/link/webhook_server.h"
#include "core/services/coach/supervision/coach_supervisor_setup.h"
#include "core/services/storage/storage_service.h"
#include "presentation/providers/ui_build_phase.h"
#include "session_rig.h"
#include "support/fake_player_stats_repository.h"
#include "support/stubbed_error_reporting.h"
#include "support/temp_dir.h"
#include "unit/auth/run_task.h"

#include <QSignalSpy>

using namespace quorvalis;
using namespace quorvalis::test;

// The disposition travels through a column of the test data, and QTest needs the column's type
// known to Qt's meta type system. The macro specialises a Qt template, so it stays at global
// scope, outside the namespace below.
Q_DECLARE_METATYPE(MatchEndDisposition)

namespace {
const QString kA = QStringLiteral("76561198000000001");
const QString kB = QStringLiteral("76561198000000002");
} // namespace

// Each test builds its own SessionRig, so provider state never carries over from one to the next.
// The exception is the static deferral counter, which a test has to compare with a value it read
// beforehand. Functions ending in _data fill the table whose columns the test of the same name
// reads with QFETCH, by the exact column name.
class TestCoachedSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row: the sign-in before, the one after, and what the second
    // updateAuth did to the coach player and the data sources.
    void updateAuthTransitions_data()
    {
        QTest::addColumn<QString>("fromId");
        QTest::addColumn<QString>("fromToken");
        QTest::addColumn<QString>("toId");
        QTest::addColumn<QString>("toToken");
        QTest::addColumn<int>("clears");
        QTest::addColumn<int>("rebuilds");
        QTest::addRow("same sign-in twice") << kA << "t1" << kA << "t1" << 0 << 0;
        QTest::addRow("new token, same player") << kA << "t1" << kA << "t2" << 0 << 1;
        QTest::addRow("another player") << kA << "t1" << kB << "t2" << 1 << 1;
        // A sign-out is an updateAuth with an empty token and an empty id. It clears the coach
        // player once but makes no new repository, so the old pointer must still be in place
        // afterwards.
        QTest::addRow("sign-out keeps the repository") << kA << "t1"
                                                       << ""
                                                       << "" << 1 << 0;
        // With no player before, there is nothing to clear on the coach, but the data sources are
        // built for the first time: 0 clears, 1 rebuild.
        QTest::addRow("first sign-in") << ""
                                       << "" << kA << "t1" << 0 << 1;
    }
    void updateAuthTransitions()
    {
        QFETCH(QString, fromId);
        QFETCH(QString, fromToken);
        QFETCH(QString, toId);
        QFETCH(QString, toToken);
        QFETCH(int, clears);
        QFETCH(int, rebuilds);
        SessionRig rig;
        // Brings the provider to the row's starting sign-in. Its effects are settled and then left
        // out of the counts, by taking a base for the repositories and by emptying the list of
        // exchanges, so only the second updateAuth is measured.
        rig.provider.updateAuth(fromToken, fromId);
        settle();
        const int madeBefore = rig.repositoriesMade;
        ScriptedRepository *before = rig.repository;
        rig.coach.exchanges.clear();
        QSignalSpy changed(&rig.provider, &GoalSettingProvider::changed);
        rig.provider.updateAuth(toToken, toId);
        settle();
        QCOMPARE(rig.coach.to(QStringLiteral("/clear_player")).size(), clears);
        QCOMPARE(rig.repositoriesMade - madeBefore, rebuilds);
        // An equal count alone would not show that the provider still uses the same repository, so
        // the pointer is compared as well.
        if (rebuilds == 0 && before)
            QCOMPARE(rig.provider.goalSettingsRepository().get(), before);
        QCOMPARE(rig.provider.steamId(), toId);
        QCOMPARE(rig.provider.token(), toToken);
        // No session was open, so a sign-in change has nothing to empty and stays silent. With
        // matches in the session it emits once, as signInChangesEmptyTheSession checks.
        QCOMPARE(changed.count(), 0);
    }

    // Rows run from ends that are rejected to ends that are recorded. A malformed end wakes
    // nothing; an end that is understood wakes the window even when the match is not recorded. An
    // empty breadcrumb column means the breadcrumbs are not compared, not that there are none.
    void matchEndDispositions_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<MatchEndDisposition>("disposition");
        QTest::addColumn<bool>("woken");
        QTest::addColumn<QString>("breadcrumb");
        QTest::addRow("no match id") << QByteArray(R"({"session_data": {"result": "win"}})")
                                     << MatchEndDisposition::malformed << false
                                     << "session: ignored malformed match_end  (missing match_id)";
        // An id of spaces counts as missing. The expected text has two spaces before the bracket
        // because the blank id is printed as nothing between them.
        QTest::addRow("blank match id") << QByteArray(R"({"match_id": "  ", "session_data": {}})")
                                        << MatchEndDisposition::malformed << false
                                        << "session: ignored malformed match_end  (missing match_id)";
        QTest::addRow("session data not an object")
            << QByteArray(R"({"match_id": "9", "session_data": [1]})") << MatchEndDisposition::malformed << false
            << "session: ignored malformed match_end 9 (missing session_data)";
        // The status wins over the result: this payload says "win" and is still not recorded.
        QTest::addRow("recovered after restart") << QByteArray(
            R"({"match_id": "9", "session_data": {"status": "recovered_after_restart", "result": "win"}})")
                                                 << MatchEndDisposition::endedNotRecorded << true
                                                 << "session: ignored match_end 9 (status=recovered_after_restart)";
        // A result of one space counts as no result, just as a blank id counts as no id.
        QTest::addRow("no result") << QByteArray(R"({"match_id": "9", "session_data": {"result": " "}})")
                                   << MatchEndDisposition::endedNotRecorded << true
                                   << "session: ignored match_end 9 (no result)";
        // 1e300 is valid JSON but beyond every integer type, so the match cannot be stored. The
        // end still counts as understood: the tracked match is cleared and the window wakes.
        QTest::addRow("a number no int holds")
            << QByteArray(R"({"match_id": "9", "session_data": {"result": "win", "kills": 1e300}})")
            << MatchEndDisposition::endedNotRecorded << true << "";
        // A boolean Win is enough to record a match without a result text, and false must be read
        // as a loss and not as an absent flag.
        QTest::addRow("win flag only") << QByteArray(R"({"match_id": "9", "session_data": {"Win": false}})")
                                       << MatchEndDisposition::recorded << true << "";
        // The id arrives as a number above the 32-bit range (7712345678 against 4294967295), and
        // game_time has a fraction; neither may stop the recording. The id also differs from the
        // tracked match 9, which does not stop it either.
        QTest::addRow("numeric match id")
            << QByteArray(R"({"match_id": 7712345678, "session_data": {"result": "loss", "game_time": 2400.9}})")
            << MatchEndDisposition::recorded << true << "";
    }
    void matchEndDispositions()
    {
        QFETCH(QByteArray, payload);
        QFETCH(MatchEndDisposition, disposition);
        QFETCH(bool, woken);
        QFETCH(QString, breadcrumb);
        SessionRig rig;
        // Match 9 is tracked before each payload arrives, so the check on currentMatchId further
        // down can tell an end that clears the match from one that leaves it.
        rig.provider.handleMatchStarted(QStringLiteral("9"));
        QCOMPARE(rig.hibernations, QStringList { QStringLiteral("match_started webhook") });
        // The parse result is dereferenced unchecked, so each row must hold valid JSON.
        // "Malformed" in this table is about the fields, not the syntax.
        QCOMPARE(rig.matchEnd(*parseJson(payload)), disposition);
        QCOMPARE(rig.wakes.isEmpty(), !woken);
        if (woken)
            QCOMPARE(rig.wakes, QStringList { QStringLiteral("match_ended webhook (deferred)") });
        // Only a malformed end leaves the tracked match as it was.
        QCOMPARE(rig.provider.currentMatchId().has_value(), disposition == MatchEndDisposition::malformed);
        // As a number this serves as the expected size of both lists: 1 for a recorded end, 0 for
        // the other dispositions.
        const int recorded = disposition == MatchEndDisposition::recorded ? 1 : 0;
        QCOMPARE(rig.provider.matchHistory().size(), recorded);
        QCOMPARE(rig.provider.sessionMatches().size(), recorded);
        if (!breadcrumb.isEmpty())
            QCOMPARE(rig.breadcrumbs, QStringList { breadcrumb });
        if (recorded) {
            // Compared with the id in the history instead of a literal, so it holds for the text
            // id 9 and the numeric id alike.
            QCOMPARE(rig.provider.processedMatchIds(), QStringList { rig.provider.matchHistory().first().matchId });
        }
    }

    void matchEndForAnotherMatchIsRecordedWithABreadcrumb()
    {
        SessionRig rig;
        rig.provider.handleMatchStarted(QStringLiteral("100"));
        // The id in the payload decides what is recorded, not the tracked one. The mismatch only
        // leaves a trace, with the ended match named first and the tracked one second.
        QCOMPARE(rig.matchEnd(matchPayload(QStringLiteral("200"))), MatchEndDisposition::recorded);
        QCOMPARE(rig.breadcrumbs, QStringList { QStringLiteral("session: match_end 200 while tracking 100") });
        QCOMPARE(rig.provider.matchHistory().first().kills, qint64(7));
    }

    void theFiftyFirstMatchDropsTheOldestFromHistoryOnly()
    {
        SessionRig rig;
        for (int i = 1; i <= 51; ++i)
            QCOMPARE(rig.matchEnd(matchPayload(QString::number(i))), MatchEndDisposition::recorded);
        // The history is newest first and capped at 50: after matches 1 to 51 it runs from 51 down
        // to 2, and match 1 is gone. The session list has the opposite order, oldest first, and no
        // cap, so it still starts at 1 and holds 51.
        QCOMPARE(rig.provider.matchHistory().size(), 50);
        QCOMPARE(rig.provider.matchHistory().first().matchId, QStringLiteral("51"));
        QCOMPARE(rig.provider.matchHistory().last().matchId, QStringLiteral("2"));
        QCOMPARE(rig.provider.sessionMatches().size(), 51);
        QCOMPARE(rig.provider.sessionMatches().first().matchId, QStringLiteral("1"));
    }

    void sessionEndWithoutMatchesOnlyClearsTheMatch()
    {
        SessionRig rig;
        // Signed in on purpose: a repository exists, so the missing summary request below comes
        // from the session having no matches and not from having nobody to ask.
        rig.provider.updateAuth(QStringLiteral("t"), kA);
        rig.provider.handleMatchStarted(QStringLiteral("5"));
        rig.sessionEnd();
        QVERIFY(!rig.provider.currentMatchId());
        QVERIFY(!rig.provider.hasPendingSessionNavigation());
        QVERIFY(rig.repository->summaries.isEmpty());
    }

    void sessionEndWithoutARepositoryDropsTheMatches()
    {
        SessionRig rig(false);
        rig.matchEnd(matchPayload(QStringLiteral("1")));
        rig.sessionEnd();
        QVERIFY(rig.provider.sessionMatches().isEmpty());
        QVERIFY(!rig.provider.hasPendingSessionNavigation());
        // Only the last entry is compared because the match end before it has already added a wake
        // of its own. The session end wakes the window even when its matches are dropped.
        QCOMPARE(rig.wakes.last(), QStringLiteral("session_ended webhook"));
    }

    // One match's benchmark arrived at its match end; the other's did not
    // (its fetch was still out when the session ended), so only that one is
    // fetched again. The summary gets both, in match order.
    void sessionEndFetchesOnlyMissingBenchmarksAndOpensTheSession()
    {
        SessionRig rig;
        rig.provider.updateAuth(QStringLiteral("t"), kA);
        rig.matchEnd(matchPayload(QStringLiteral("1"), 1000));
        rig.matchEnd(matchPayload(QStringLiteral("2"), 2000));
        // The scripted repository notes each benchmark request by the match's duration, which is
        // the second argument of matchPayload. Distinct durations therefore tell which match was
        // fetched.
        QCOMPARE(rig.repository->benchmarkRequests, (QList<qint64> { 1000, 2000 }));
        // As if the second fetch had not come back yet.
        const_cast<QHash<QString, std::optional<BenchmarGCSModel>> &>(rig.provider.processedMatches())
            .remove(QStringLiteral("2"));
        rig.sessionEnd();
        // The first two requests come from the match ends and the third from the session end. A
        // second 1000 here would mean a benchmark already at hand was fetched again.
        QCOMPARE(rig.repository->benchmarkRequests, (QList<qint64> { 1000, 2000, 2000 }));
        QVERIFY(rig.provider.hasPendingSessionNavigation());
        // At the session end the benchmarks move out of the processed matches, which belong to the
        // running session, into sessionBenchmarks, which the summary screen reads.
        QVERIFY(rig.provider.processedMatches().isEmpty());
        QCOMPARE(rig.repository->summaries.size(), 1);
        auto summary = rig.repository->summaries.first();
        QCOMPARE(summary->matchIds, (QStringList { "1", "2" }));
        // The scripted benchmark carries the duration as its net worth, so 2000 at index 1 shows
        // that the refetched benchmark landed beside match 2 and not at the front.
        QCOMPARE(summary->benchmarks.at(1)->netWorth, 2000.0);
        QCOMPARE(rig.provider.sessionBenchmarks().size(), 2);

        // The summary request stays open until the test answers it. A session id plays a finished
        // summary, and std::nullopt plays a failed one.
        ScriptedRepository::release(*summary, QStringLiteral("s-1"));
        QCOMPARE(rig.provider.sessionAnalytics()->result.sessionId, QStringLiteral("s-1"));
        // The screen still has the matches it shows.
        QCOMPARE(rig.provider.sessionMatches().size(), 2);

        QSignalSpy changed(&rig.provider, &GoalSettingProvider::changed);
        rig.provider.clearPendingNavigation();
        QVERIFY(!rig.provider.hasPendingSessionNavigation());
        QCOMPARE(changed.count(), 1);
        // Clearing the analytics is what lets go of the session's matches. Clearing the navigation
        // alone, just before, leaves them for the screen.
        rig.provider.clearSessionAnalytics();
        QVERIFY(!rig.provider.sessionAnalytics());
        QVERIFY(rig.provider.sessionMatches().isEmpty());
    }

    // The last session's summary must not show as this one's: a session end
    // with matches clears it, and a failed summary leaves it cleared.
    void failedSummaryDoesNotShowThePreviousOne()
    {
        SessionRig rig;
        rig.provider.updateAuth(QStringLiteral("t"), kA);
        rig.matchEnd(matchPayload(QStringLiteral("1")));
        rig.sessionEnd();
        ScriptedRepository::release(*rig.repository->summaries.at(0), QStringLiteral("old"));
        QVERIFY(rig.provider.sessionAnalytics());
        rig.matchEnd(matchPayload(QStringLiteral("2")));
        rig.sessionEnd();
        // Checked before the second request is answered, so the old summary has to be gone while
        // the new one is still pending, not merely replaced once it arrives.
        QVERIFY(!rig.provider.sessionAnalytics());
        ScriptedRepository::release(*rig.repository->summaries.at(1), std::nullopt);
        QVERIFY(!rig.provider.sessionAnalytics());
    }

    // A poll outlived by a newer session or by a sign-out stops and its
    // answer is dropped.
    void stalePollIsDropped_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::addRow("newer session") << false;
        QTest::addRow("sign-out") << true;
    }
    void stalePollIsDropped()
    {
        QFETCH(bool, signOut);
        SessionRig rig;
        rig.provider.updateAuth(QStringLiteral("t"), kA);
        rig.matchEnd(matchPayload(QStringLiteral("1")));
        rig.sessionEnd();
        // The request is kept in a local so that it can still be answered after a later session or
        // a sign-out has overtaken it.
        auto first = rig.repository->summaries.at(0);
        // stillWanted is the question a poll asks to learn whether to go on. It must be true
        // first, or the false below would prove nothing.
        QVERIFY(first->stillWanted());
        if (signOut) {
            rig.provider.updateAuth(QString(), QString());
        } else {
            rig.matchEnd(matchPayload(QStringLiteral("2")));
            rig.sessionEnd();
        }
        settle();
        QVERIFY(!first->stillWanted());
        // An answer may already be under way when the poll stops being wanted, so a late one must
        // be ignored on arrival too.
        ScriptedRepository::release(*first, QStringLiteral("stale"));
        QVERIFY(!rig.provider.sessionAnalytics());
        // Only the newer session has made a second request; after the sign-out there is none to
        // index. Dropping the stale answer must not stop the current one from getting through.
        if (!signOut) {
            auto second = rig.repository->summaries.at(1);
            QVERIFY(second->stillWanted());
            ScriptedRepository::release(*second, QStringLiteral("current"));
            QCOMPARE(rig.provider.sessionAnalytics()->result.sessionId, QStringLiteral("current"));
        }
    }

    // Three sessions in one run: each summary is asked for with its own
    // matches and their benchmarks, and each match is fetched once.
    void eachSessionIsSummarisedWithItsOwnMatches()
    {
        SessionRig rig;
        rig.provider.updateAuth(QStringLiteral("t"), kA);
        for (int s = 0; s < 3; ++s) {
            QStringList ids;
            QList<double> netWorths;
            for (int m = 1; m <= 8; ++m) {
                // One number serves as duration, match id and expected net worth, and none repeats
                // across sessions: session 0 gives 1001 to 1008, session 2 gives 3001 to 3008. A
                // match or benchmark that slips into another session therefore shows up at once.
                const int duration = 1000 * (s + 1) + m;
                ids << QString::number(duration);
                netWorths << duration;
                QCOMPARE(rig.matchEnd(matchPayload(ids.last(), duration)), MatchEndDisposition::recorded);
            }
            rig.sessionEnd();
            QCOMPARE(rig.repository->summaries.size(), s + 1);
            const auto summary = rig.repository->summaries.last();
            QCOMPARE(summary->matchIds, ids);
            QList<double> sent;
            // A missing benchmark is turned into -1, which no duration equals, so the list
            // comparison fails at its position instead of reading an empty optional.
            for (const std::optional<BenchmarGCSModel> &benchmark : summary->benchmarks)
                sent << (benchmark ? benchmark->netWorth : -1.0);
            QCOMPARE(sent, netWorths);
            QCOMPARE(rig.provider.sessionMatches().size(), 8);
            QCOMPARE(rig.provider.sessionBenchmarks().size(), 8);
            ScriptedRepository::release(*summary, QStringLiteral("s-%1").arg(s));
            QCOMPARE(rig.provider.sessionAnalytics()->result.sessionId, QStringLiteral("s-%1").arg(s));
        }
        // 3 sessions of 8 matches make 24 fetches, so no session end fetched again. The history
        // spans all sessions and is still below its cap of 50.
        QCOMPARE(rig.repository->benchmarkRequests.size(), 24);
        QCOMPARE(rig.provider.matchHistory().size(), 24);
    }

    // The session screen keeps the ended session through match ends that
    // are not recorded and through a second session end; the next recorded
    // match end opens a new session, and only its matches are summarised.
    void theEndedSessionStaysUntilTheNextRecordedMatch()
    {
        SessionRig rig;
        rig.provider.updateAuth(QStringLiteral("t"), kA);
        rig.matchEnd(matchPayload(QStringLiteral("1"), 1000));
        rig.matchEnd(matchPayload(QStringLiteral("2"), 2000));
        rig.sessionEnd();
        const auto first = rig.repository->summaries.at(0);
        rig.provider.handleMatchStarted(QStringLiteral("3"));
        // The added status makes this an end that is not recorded, so it must not open a new
        // session, although a match was started and ended after the last session end.
        QCOMPARE(rig.matchEnd(matchPayload(QStringLiteral("3"), 3000, { { "status", "recovered_after_restart" } })),
            MatchEndDisposition::endedNotRecorded);
        rig.sessionEnd();
        // This second session end has no new matches to summarise. It must neither ask again nor
        // stop the poll of the first request, which is still unanswered here.
        QCOMPARE(rig.repository->summaries.size(), 1);
        QVERIFY(first->stillWanted());
        ScriptedRepository::release(*first, QStringLiteral("s-1"));
        QCOMPARE(rig.provider.sessionAnalytics()->result.sessionId, QStringLiteral("s-1"));
        QCOMPARE(rig.provider.sessionMatches().size(), 2);
        QCOMPARE(rig.provider.sessionBenchmarks().size(), 2);

        QSignalSpy changed(&rig.provider, &GoalSettingProvider::changed);
        rig.matchEnd(matchPayload(QStringLiteral("4"), 4000));
        QVERIFY(changed.count() > 0);
        QCOMPARE(rig.provider.sessionMatches().size(), 1);
        QCOMPARE(rig.provider.sessionMatches().first().matchId, QStringLiteral("4"));
        // Match 4's benchmark is among the processed matches by now, but sessionBenchmarks is
        // filled only when a session ends. Anything in it here would be left over from the
        // previous session.
        QVERIFY(rig.provider.sessionBenchmarks().isEmpty());
        QVERIFY(!rig.provider.sessionAnalytics());
        QCOMPARE(rig.provider.processedMatchIds(), QStringList { QStringLiteral("4") });
        rig.sessionEnd();
        QCOMPARE(rig.repository->summaries.size(), 2);
        QCOMPARE(rig.repository->summaries.at(1)->matchIds, QStringList { QStringLiteral("4") });
    }

    // Benchmarks that come back after their session ended stay out of the
    // next session; the next session's own survive the end of the previous
    // one still fetching.
    void lateBenchmarksStayInTheirOwnSession()
    {
        SessionRig rig;
        rig.provider.updateAuth(QStringLiteral("t"), kA);
        // Fetches for a held duration stay open until releaseHeldBenchmarks. Holding only 1000
        // delays match 1 and lets match 2 be answered at once.
        rig.repository->heldDurations = { 1000 };
        rig.matchEnd(matchPayload(QStringLiteral("1"), 1000));
        // The session end fetches match 1 again, and that fetch is held too.
        rig.sessionEnd();
        // One held fetch is from the match end and one from the session end. The summary needs the
        // benchmarks, so it has not been asked for yet.
        QCOMPARE(rig.repository->heldBenchmarks.size(), std::size_t(2));
        QVERIFY(rig.repository->summaries.isEmpty());
        // This opens the next session while the end of the first is still waiting, so the release
        // below finishes the old session with the new one already on the screen.
        rig.matchEnd(matchPayload(QStringLiteral("2"), 2000));
        rig.repository->releaseHeldBenchmarks();

        QCOMPARE(rig.repository->summaries.size(), 1);
        // The overtaken session still gets its summary request, with the matches it had when it
        // ended. Match 2 must not be mixed in.
        QCOMPARE(rig.repository->summaries.at(0)->matchIds, QStringList { QStringLiteral("1") });
        QCOMPARE(rig.repository->summaries.at(0)->benchmarks.at(0)->netWorth, 1000.0);
        // Its poll stops: the screen shows the next session now.
        QVERIFY(!rig.repository->summaries.at(0)->stillWanted());
        // Opening the summary screen now would pull the user out of the session that is running,
        // so the late finish asks for no navigation.
        QVERIFY(!rig.provider.hasPendingSessionNavigation());
        QCOMPARE(rig.provider.processedMatchIds(), QStringList { QStringLiteral("2") });
        QCOMPARE(rig.provider.sessionMatches().size(), 1);
        QVERIFY(rig.provider.sessionBenchmarks().isEmpty());
        rig.sessionEnd();
        QCOMPARE(rig.repository->summaries.at(1)->matchIds, QStringList { QStringLiteral("2") });
        // Match 1 is fetched twice, because its first fetch was still out at the session end.
        // Match 2 is fetched once: its benchmark survived the late finish of the first session, so
        // its own session end needs no refetch.
        QCOMPARE(rig.repository->benchmarkRequests, (QList<qint64> { 1000, 1000, 2000 }));
    }

    // A sign-out or another player empties the session, ended or not, and a
    // benchmark of the old session that comes back later stays out.
    void signInChangesEmptyTheSession_data()
    {
        QTest::addColumn<QString>("toId");
        QTest::addColumn<QString>("toToken");
        QTest::addColumn<bool>("ended");
        QTest::addRow("sign-out between sessions") << ""
                                                   << "" << true;
        QTest::addRow("sign-out during a session") << ""
                                                   << "" << false;
        QTest::addRow("another player between sessions") << kB << "t2" << true;
    }
    void signInChangesEmptyTheSession()
    {
        QFETCH(QString, toId);
        QFETCH(QString, toToken);
        QFETCH(bool, ended);
        SessionRig rig;
        rig.provider.updateAuth(QStringLiteral("t"), kA);
        // Kept because a sign-in as another player makes a new repository, and rig.repository then
        // no longer leads to the one with the held fetch.
        ScriptedRepository *old = rig.repository;
        old->heldDurations = { 2000 };
        rig.matchEnd(matchPayload(QStringLiteral("1"), 1000));
        rig.matchEnd(matchPayload(QStringLiteral("2"), 2000));
        if (ended) {
            // Lifting the hold affects only new fetches. The session end can fetch match 2 again
            // and get its summary, while the fetch made at the match end stays open for the late
            // release below.
            old->heldDurations.clear();
            rig.sessionEnd();
            ScriptedRepository::release(*old->summaries.at(0), QStringLiteral("s-1"));
            QVERIFY(rig.provider.sessionAnalytics());
        }
        QSignalSpy changed(&rig.provider, &GoalSettingProvider::changed);
        rig.provider.updateAuth(toToken, toId);
        // Matches, benchmarks and analytics are all emptied under a single notification, so
        // listeners never see a half-emptied session.
        QCOMPARE(changed.count(), 1);
        QVERIFY(rig.provider.sessionMatches().isEmpty());
        QVERIFY(rig.provider.sessionBenchmarks().isEmpty());
        QVERIFY(rig.provider.processedMatches().isEmpty());
        QVERIFY(!rig.provider.sessionAnalytics());
        // The old player's benchmark comes back only now. It must not be entered in the processed
        // matches of whoever is signed in.
        old->releaseHeldBenchmarks();
        QVERIFY(rig.provider.processedMatches().isEmpty());

        // After a sign-out somebody has to sign in again before a session can be summarised. In
        // the other row the new player already is.
        if (toId.isEmpty())
            rig.provider.updateAuth(QStringLiteral("t3"), kA);
        rig.matchEnd(matchPayload(QStringLiteral("3"), 3000));
        rig.sessionEnd();
        QCOMPARE(rig.repository->summaries.last()->matchIds, QStringList { QStringLiteral("3") });
    }

    // A coach that restarts replays its match start: for a match that ended,
    // recorded or not and in this session or the last, the start changes
    // nothing and does not hide the window.
    void replayedStartOfAnEndedMatchChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("sessionBetween");
        QTest::addRow("recorded") << QByteArray() << false;
        QTest::addRow("ended, not recorded") << QByteArray("recovered_after_restart") << false;
        QTest::addRow("recorded in the last session") << QByteArray() << true;
    }
    void replayedStartOfAnEndedMatchChangesNothing()
    {
        QFETCH(QByteArray, status);
        QFETCH(bool, sessionBetween);
        SessionRig rig;
        rig.provider.updateAuth(QStringLiteral("t"), kA);
        rig.provider.handleMatchStarted(QStringLiteral("9"));
        // An empty status column adds no field, so the end is recorded; any other value is sent as
        // the session's status and keeps it from being recorded.
        const Json extra = status.isEmpty() ? Json::object() : Json { { "status", status.toStdString() } };
        rig.matchEnd(matchPayload(QStringLiteral("9"), 1800, extra));
        if (sessionBetween) {
            rig.sessionEnd();
            // A recorded match after the session end opens a new session, which moves match 9 into
            // the previous one. The ended ids must therefore outlast the session they belong to.
            rig.matchEnd(matchPayload(QStringLiteral("10")));
        }
        const QStringList hibernations = rig.hibernations;
        QSignalSpy changed(&rig.provider, &GoalSettingProvider::changed);
        // Sent through the webhook handlers, the way a coach's replay arrives, rather than by
        // calling the provider's method.
        rig.provider.webhookHandlers().matchStarted(QStringLiteral("9"));
        settle();
        QCOMPARE(rig.hibernations, hibernations);
        QVERIFY(!rig.provider.currentMatchId());
        QVERIFY(!rig.provider.isMatchInProgress());
        QCOMPARE(changed.count(), 0);

        // The next match still hides the window.
        rig.provider.handleMatchStarted(QStringLiteral("11"));
        QCOMPARE(rig.hibernations.size(), hibernations.size() + 1);
        QCOMPARE(rig.provider.currentMatchId(), std::optional<QString>(QStringLiteral("11")));
    }

    void webhookHandlersAnswerNoHandlerAfterDispose()
    {
        SessionRig rig;
        // The handlers are taken while the provider is alive and called after its dispose, as a
        // server that still holds them would do.
        WebhookHandlers handlers = rig.provider.webhookHandlers();
        QSignalSpy changed(&rig.provider, &GoalSettingProvider::changed);
        handlers.matchStarted(QStringLiteral("1"));
        QCOMPARE(changed.count(), 1);
        rig.provider.dispose();
        handlers.matchStarted(QStringLiteral("2"));
        auto ended = rig.run(handlers.matchEnded(matchPayload(QStringLiteral("2"))));
        QCOMPARE(*ended->value, MatchEndDisposition::noHandler);
        // The start of match 2 was ignored, and dispose itself does not reset the tracked match,
        // so match 1 is still there.
        QCOMPARE(rig.provider.currentMatchId(), std::optional<QString>(QStringLiteral("1")));
        rig.provider.notifyListeners();
        QCOMPARE(changed.count(), 1);
    }

    void notificationsDuringABuildArriveAfterIt()
    {
        SessionRig rig;
        QSignalSpy changed(&rig.provider, &GoalSettingProvider::changed);
        // The counter is static and shared by all providers in the process, so only its growth
        // from here means anything.
        const int before = GoalSettingProvider::buildPhaseDeferrals();
        {
            UiBuildPhase::Scope building;
            rig.provider.handleMatchStarted(QStringLiteral("1"));
            rig.provider.clearPendingNavigation();
            QCOMPARE(changed.count(), 0);
        }
        // Both calls are counted as deferred, yet a single signal follows once the event loop
        // runs: notifications held back in one build are merged.
        QCOMPARE(GoalSettingProvider::buildPhaseDeferrals(), before + 2);
        settle();
        QCOMPARE(changed.count(), 1);

        {
            UiBuildPhase::Scope building;
            rig.provider.clearPendingNavigation();
        }
        // The provider is disposed after the build but before the deferred signal is delivered.
        // That signal must be dropped, so the count stays at 1.
        rig.provider.dispose();
        settle();
        QCOMPARE(changed.count(), 1);
    }

    // The supervisor made as the app makes it asks the provider it is given
    // whether a match runs (its hardware check waits for the match), and
    // hears no once the provider is disposed or gone.
    void supervisorAsksWhetherAMatchRuns()
    {
        TempDir dir;
        ManualClock clock;
        StorageService storage(dir.path(), clock, nullptr);
        runUntilDone(storage.initialize());
        StubbedErrorReporting reporting(clock, false);
        auto rig = std::make_unique<SessionRig>();
        const auto supervisor
            = createProductionCoachSupervisor(storage, reporting.sentry(), clock, QStringLiteral("1.0.0"));
        // Before a query is set the service answers no, so a supervisor without a provider does
        // not wait for a match.
        QVERIFY(!supervisor->service->isMatchInProgress());
        // The query is set after the service was made, and the service must pick it up: it asks
        // anew each time and keeps no earlier answer.
        supervisor->isMatchInProgress = GoalSettingProvider::matchInProgressQuery(&rig->provider);
        QuorvalisBackendService &service = *supervisor->service;
        QVERIFY(!service.isMatchInProgress());
        rig->provider.handleMatchStarted(QStringLiteral("7712345678"));
        QVERIFY(service.isMatchInProgress());
        QCOMPARE(rig->matchEnd(matchPayload(QStringLiteral("7712345678"))), MatchEndDisposition::recorded);
        QVERIFY(!service.isMatchInProgress());

        // A match has to be running at the dispose, otherwise the no that follows could just mean
        // that no match was on.
        rig->provider.handleMatchStarted(QStringLiteral("7712345679"));
        QVERIFY(service.isMatchInProgress());
        rig->provider.dispose();
        QVERIFY(!service.isMatchInProgress());

        // A second rig and supervisor cover destruction without a dispose call. The rig is on the
        // heap so it can go while its supervisor lives on; the query must then answer no and not
        // reach into the destroyed provider.
        auto other = std::make_unique<SessionRig>();
        const auto second
            = createProductionCoachSupervisor(storage, reporting.sentry(), clock, QStringLiteral("1.0.0"));
        second->isMatchInProgress = GoalSettingProvider::matchInProgressQuery(&other->provider);
        other->provider.handleMatchStarted(QStringLiteral("1"));
        QVERIFY(second->service->isMatchInProgress());
        other.reset();
        QVERIFY(!second->service->isMatchInProgress());
    }

    // A recorded match end brings the signed-in player's profile up to date.
    void matchEndReloadsTheProfile()
    {
        SessionRig rig;
        auto stats = std::make_shared<test::FakePlayerStatsRepository>();
        PerformanceProvider performance { test::performanceDependencies(stats) };
        performance.updateAuth(QStringLiteral("t"), false, kA);
        rig.provider.setPerformanceProvider(&performance);
        rig.provider.updateAuth(QStringLiteral("t"), kA);
        rig.matchEnd(matchPayload(QStringLiteral("1"), 1000));
        // The single call has to come from the match end: signing in to either provider loads no
        // profile here, or the count would be higher.
        QCOMPARE(stats->calls.size(), 1);
        QCOMPARE(stats->calls.first().steamId, kA);
        QCOMPARE(performance.playerStats()->playerName, QStringLiteral("Nyx Main"));
    }
};

// Runs on a QCoreApplication, which gives the tests an event loop without a display. The moc
// include after it is required because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestCoachedSession)
#include "tst_coached_session.moc"
