// The analysis provider over a scripted repository whose answers can be held
// back, on virtual time and a real lifecycle object: which load owns the
// current document, the 15 held documents, the trend statuses and their
// backed-off retries behind a hidden window, and that nothing of one account
// survives a switch to another.

#include "core/services/window_focus/app_lifecycle.h"
#include "data/repositories/pga_detail_repository.h"
#include "presentation/providers/pga_detail_provider.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/test_gate.h"

#include <QSignalSpy>
#include <QTest>
#include <qcorosignal.h>

#include <stdexcept>

using namespace quorvalis;
using namespace std::chrono_literals;
using test::ManualClock;
using test::startTask;
using test::TestGate;

namespace {

// Trailing digits are what tell the two accounts apart: the fake repository answers for both, so
// tests check the steam id of a recorded call to see whose request it was.
const QString kToken = QStringLiteral("token-1");
const QString kPlayer = QStringLiteral("76561198000000001");
const QString kOtherPlayer = QStringLiteral("76561198000000002");

// Each call makes a new object, and tests compare the shared pointers, so a match proves that the
// provider hands out the very document it was given and not an equal one. The defaults read as a
// finished, won match.
std::shared_ptr<const PGADetailsModel> document(
    const QString &status = QStringLiteral("complete"), const QString &result = QStringLiteral("Won"))
{
    auto model = std::make_shared<PGADetailsModel>();
    model->status = status;
    model->hero_specific_info.result = result;
    return model;
}

PGADetailResult found(std::shared_ptr<const PGADetailsModel> model = document())
{
    return PGADetailResult { std::move(model), nullptr };
}

// A null failure is allowed here. The "thrown" row uses it, where the exception leaves the
// coroutine before this result is returned.
PGADetailResult failed(std::shared_ptr<const Failure> failure)
{
    return PGADetailResult { nullptr, std::move(failure) };
}

// Stands in for the network: tests fill answers before a request and read calls after it. A
// request is recorded as it starts, so one held at a gate already counts.
class FakeRepository final : public PGADetailRepository
{
public:
    struct Answer
    {
        // An Answer left at its defaults is the "still being analysed" failure, which is retried.
        // A match that no test scripted therefore ends up on the retry schedule.
        PGADetailResult result = failed(pgaProcessingFailure());
        // Held back until the gate opens.
        TestGate *gate = nullptr;
        // Takes precedence over result, and applies after the gate has opened.
        bool throws = false;
    };
    struct Call
    {
        QString matchId;
        QString steamId;
        QDateTime at;
    };

    explicit FakeRepository(Clock &clock) : m_clock(clock) { }

    // Per match, used in order; the last one repeats. Unscripted matches are
    // still being analysed.
    QHash<QString, QList<Answer>> answers;
    QList<Call> calls;

    // Leaves out the date, which is enough because the tests stay within one day. Calls made while
    // an answer is still pending are included.
    QStringList callTimes(const QString &matchId) const
    {
        QStringList times;
        for (const Call &call : calls) {
            if (call.matchId == matchId)
                times.append(call.at.toString(QStringLiteral("HH:mm:ss")));
        }
        return times;
    }

    // Takes the strings by value because the coroutine may be suspended at a gate long after the
    // caller's arguments are gone.
    QCoro::Task<PGADetailResult> fetchMatchAnalysis(QString matchId, QString steamId) override
    {
        // Recorded before the first suspension, with the virtual time of the request and not of
        // its answer. The retry schedules are read from these times.
        calls.append({ matchId, steamId, m_clock.now() });
        // The operator inserts an empty list for an unscripted match. The reference is used before
        // the suspension only, since another call may insert into the hash and move its entries
        // meanwhile.
        QList<Answer> &queue = answers[matchId];
        // A copy, because the coroutine still needs it after waiting. With two scripted answers
        // the first call removes the first one, and the second call and later ones read the one
        // that is left.
        const Answer answer = queue.isEmpty() ? Answer {} : queue.size() > 1 ? queue.takeFirst() : queue.first();
        // Waits for the next emission of the signal, so a test opens the gate after starting the
        // request. The gate has to outlive that wait.
        if (answer.gate)
            co_await qCoro(answer.gate, &TestGate::opened);
        // The exception is stored in the task and thrown again where the provider awaits it, so it
        // arrives as a thrown error and not as a Failure.
        if (answer.throws)
            throw std::runtime_error("connection reset");
        co_return answer.result;
    }

private:
    Clock &m_clock;
};

// A provider signed in as kPlayer at 10:00:00, observed through a real
// lifecycle object.
struct Rig
{
    // Members are built in this order and destroyed in reverse. The provider holds pointers to the
    // clock and the lifecycle object and its factory uses the repository, so all of them stand
    // above it.
    ManualClock clock { QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC) };
    AppLifecycle lifecycle;
    std::shared_ptr<FakeRepository> repository = std::make_shared<FakeRepository>(clock);
    // One "token/steamId" entry for each run of the factory, which shows whether a change of
    // credentials led to a new repository.
    QStringList repositoriesMade;
    PGADetailProvider provider { PGADetailProvider::Dependencies {
        [this](const QString &token, const QString &steamId) {
            // The same fake is returned for each account, so requests made before and after a
            // switch land in one list of calls.
            repositoriesMade.append(token + u'/' + steamId);
            return repository;
        },
        &clock, &lifecycle } };
    QSignalSpy changed { &provider, &PGADetailProvider::changed };

    Rig()
    {
        // Signing in runs the factory once. The spy is cleared afterwards so that tests count from
        // zero, whatever signing in emitted.
        provider.updateAuth(kToken, kPlayer);
        changed.clear();
    }

    // Processing events lets an ungated answer arrive before this returns. With a closed gate it
    // returns while the load is still in flight, which is how tests get overlapping loads.
    void load(const QString &matchId, const QString &steamId = kPlayer)
    {
        startTask(provider.loadPGADetails(matchId, steamId));
        QCoreApplication::processEvents();
    }
    void preload(const QStringList &matchIds)
    {
        startTask(provider.preloadTrendStatuses(matchIds));
        QCoreApplication::processEvents();
    }
    // Opening the gate resumes the waiting request, and the event pass lets the provider take in
    // the answer before the test looks at it.
    void open(TestGate &gate)
    {
        gate.open();
        QCoreApplication::processEvents();
    }
};

} // namespace

class TestPGADetailProvider : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadSetsTheStateAndTheCurrentDocument()
    {
        Rig rig;
        TestGate gate;
        const auto model = document();
        rig.repository->answers[QStringLiteral("42")] = { { found(model), &gate } };
        // The blanks are trimmed before the request: the repository sees "42", and so does
        // currentMatchId.
        rig.load(QStringLiteral(" 42 "));
        QCOMPARE(PGADetailProvider::stateText(rig.provider.state()), QStringLiteral("PGADetailState.loading"));
        // One signal for entering the loading state. The answer brings the second, and the failing
        // load below adds two more, which makes four.
        QCOMPARE(rig.changed.count(), 1);
        QCOMPARE(rig.repository->calls.size(), 1);
        QCOMPARE(rig.repository->calls[0].matchId, QStringLiteral("42"));
        QCOMPARE(rig.repository->calls[0].steamId, kPlayer);

        rig.open(gate);
        QCOMPARE(PGADetailProvider::stateText(rig.provider.state()), QStringLiteral("PGADetailState.loaded"));
        QCOMPARE(rig.provider.pgaDetails(), model);
        QCOMPARE(rig.provider.currentMatchId(), QStringLiteral("42"));
        QVERIFY(!rig.provider.failure());
        QCOMPARE(rig.changed.count(), 2);

        // A failure clears the current document; the held one stays.
        const auto server = std::make_shared<ServerFailure>(QStringLiteral("Server error"), QStringLiteral("500"));
        rig.repository->answers[QStringLiteral("43")] = { { failed(server) } };
        rig.load(QStringLiteral("43"));
        QCOMPARE(PGADetailProvider::stateText(rig.provider.state()), QStringLiteral("PGADetailState.error"));
        QCOMPARE(rig.provider.failure(), std::shared_ptr<const Failure>(server));
        QVERIFY(!rig.provider.pgaDetails());
        QVERIFY(rig.provider.currentMatchId().isEmpty());
        // The failure concerned 43, so the lookup by id still finds the document of 42 although
        // the provider has no current one.
        QCOMPARE(rig.provider.getPGAForMatch(QStringLiteral("42")), model);
        QCOMPARE(rig.changed.count(), 4);
    }

    void invalidMatchIdsFailWithoutARequest_data()
    {
        QTest::addColumn<QString>("matchId");
        // A usable id consists of digits and has a value above zero: "000" fails on its value,
        // "1e3" and "4.0" on their characters, and blanks are trimmed down to nothing.
        for (const char *id : { "0", "000", "-7", "4a2", "1e3", "4.0", "", "   " })
            QTest::addRow("\"%s\"", id) << QString::fromLatin1(id);
    }
    void invalidMatchIdsFailWithoutARequest()
    {
        QFETCH(QString, matchId);
        // The static check and the load have to agree, so each id goes through both.
        QVERIFY(!PGADetailProvider::isFetchableMatchId(matchId));
        Rig rig;
        rig.load(matchId);
        QVERIFY(rig.repository->calls.isEmpty());
        QCOMPARE(rig.provider.state(), PGADetailState::error);
        QVERIFY(dynamic_cast<const ValidationFailure *>(rig.provider.failure().get()));
        QCOMPARE(rig.provider.failure()->code().value_or(QString()), QStringLiteral("no_match_id"));
        QCOMPARE(
            rig.provider.failure()->message(), QStringLiteral("This match has no match id, so it can't be analysed."));
        // A single signal: the load goes straight to the error without passing through loading, as
        // there is nothing to wait for.
        QCOMPARE(rig.changed.count(), 1);
    }

    void loadsWithoutCredentialsAreSkipped_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("signedIn");
        QTest::addColumn<QString>("requested");
        QTest::addRow("no token") << QString() << kPlayer << kPlayer;
        QTest::addRow("no steam id asked") << kToken << kPlayer << QString();
        QTest::addRow("signed out") << QString() << QString() << kPlayer;
        // The token and account are valid here, but the load names a different steam id than the
        // one signed in.
        QTest::addRow("another account's") << kToken << kPlayer << kOtherPlayer;
    }
    void loadsWithoutCredentialsAreSkipped()
    {
        QFETCH(QString, token);
        QFETCH(QString, signedIn);
        QFETCH(QString, requested);
        Rig rig;
        // Replaces the credentials that Rig signed in with. Any signal from that is cleared, so
        // the count at the end belongs to the load alone.
        rig.provider.updateAuth(token, signedIn);
        rig.changed.clear();
        rig.load(QStringLiteral("42"), requested);
        QVERIFY(rig.repository->calls.isEmpty());
        // Unlike an invalid match id, missing or foreign credentials are no error: the load ends
        // silently and the state stays as it was.
        QCOMPARE(rig.provider.state(), PGADetailState::initial);
        QCOMPARE(rig.changed.count(), 0);
    }

    void withoutARepositoryNothingIsFetched()
    {
        // Built without the Dependencies that Rig passes. The id and the credentials are ones that
        // would load elsewhere, so the missing repository is the one reason left for doing
        // nothing.
        PGADetailProvider provider(nullptr);
        QSignalSpy changed(&provider, &PGADetailProvider::changed);
        provider.updateAuth(kToken, kPlayer);
        startTask(provider.loadPGADetails(QStringLiteral("42"), kPlayer));
        startTask(provider.preloadTrendStatuses({ QStringLiteral("42") }));
        QCOMPARE(provider.state(), PGADetailState::initial);
        QVERIFY(!provider.trendStatusFor(QStringLiteral("42")));
        QCOMPARE(changed.count(), 0);
    }

    // Two loads overlap and the first one answers last.
    void theLatestStartedLoadOwnsTheCurrentDocument()
    {
        Rig rig;
        TestGate first;
        TestGate second;
        const auto a = document(QStringLiteral("complete"), QStringLiteral("Lost"));
        const auto b = document();
        rig.repository->answers[QStringLiteral("1001")] = { { found(a), &first } };
        rig.repository->answers[QStringLiteral("1002")] = { { found(b), &second } };
        rig.load(QStringLiteral("1001"));
        rig.load(QStringLiteral("1002"));
        // The newer load finishes first and sets the current document. The older answer then
        // arrives last and must not replace it.
        rig.open(second);
        rig.open(first);
        QCOMPARE(rig.provider.state(), PGADetailState::loaded);
        QCOMPARE(rig.provider.pgaDetails(), b);
        QCOMPARE(rig.provider.currentMatchId(), QStringLiteral("1002"));
        // The superseded answer is still held, with its status.
        QCOMPARE(rig.provider.getPGAForMatch(QStringLiteral("1001")), a);
        // The document of 1001 says "complete" and "Lost", which gives not pending and not won.
        QCOMPARE(rig.provider.trendStatusFor(QStringLiteral("1001")), (PGATrendStatus { false, false }));

        // A later load with no match id owns the state too.
        TestGate third;
        rig.repository->answers[QStringLiteral("1003")] = { { found(), &third } };
        rig.load(QStringLiteral("1003"));
        // "none" is no match id, so this load fails at once while 1003 is still waiting. The late
        // answer of 1003 is held, but the error stays.
        rig.load(QStringLiteral("none"));
        rig.open(third);
        QCOMPARE(rig.provider.state(), PGADetailState::error);
        QVERIFY(!rig.provider.pgaDetails());
        QVERIFY(rig.provider.getPGAForMatch(QStringLiteral("1003")));
    }

    void fifteenDocumentsAreHeld()
    {
        Rig rig;
        for (int match = 1; match <= 16; ++match)
            rig.repository->answers[QString::number(match)] = { { found() } };
        // Fills the store exactly, with match 1 as the oldest entry.
        for (int match = 1; match <= 15; ++match)
            rig.load(QString::number(match));
        // Loading a held match again keeps its place.
        rig.load(QStringLiteral("1"));
        // The sixteenth document pushes out match 1 although it was just loaded again: the place
        // comes from the first time a match was held, not from its last use.
        rig.load(QStringLiteral("16"));
        QVERIFY(!rig.provider.getPGAForMatch(QStringLiteral("1")));
        for (int match = 2; match <= 16; ++match)
            QVERIFY2(rig.provider.getPGAForMatch(QString::number(match)), qPrintable(QString::number(match)));
        // Fifteen first loads, the repeat of match 1 and match 16. A held document does not save
        // the request when a match is loaded again.
        QCOMPARE(rig.repository->calls.size(), 17);
    }

    void trendStatusesComeFromDocuments_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("pendingOrFailed");
        QTest::addColumn<std::optional<bool>>("won");
        // The two halves of a status are independent: the first comes from the document's status,
        // the second from its result, compared without regard to case. An empty result leaves the
        // winner unknown.
        QTest::addRow("won") << "complete"
                             << "Won" << false << std::optional<bool>(true);
        QTest::addRow("lost") << "complete"
                              << "lost" << false << std::optional<bool>(false);
        QTest::addRow("no result") << "complete"
                                   << "" << false << std::optional<bool>();
        QTest::addRow("pending") << "pending"
                                 << "" << true << std::optional<bool>();
        // A failed analysis can still know the winner, so "WON" gives true next to the failed
        // mark.
        QTest::addRow("failed") << "failed"
                                << "WON" << true << std::optional<bool>(true);
    }
    void trendStatusesComeFromDocuments()
    {
        QFETCH(QString, status);
        QFETCH(QString, result);
        QFETCH(bool, pendingOrFailed);
        QFETCH(std::optional<bool>, won);
        Rig rig;
        rig.repository->answers[QStringLiteral("7")] = { { found(document(status, result)) } };
        rig.preload({ QStringLiteral("7") });
        QCOMPARE(rig.provider.trendStatusFor(QStringLiteral("7")), (PGATrendStatus { pendingOrFailed, won }));
        // Recorded: a later preload does not fetch it again, and the document
        // is not held.
        rig.preload({ QStringLiteral("7") });
        QCOMPARE(rig.repository->calls.size(), 1);
        QVERIFY(!rig.provider.getPGAForMatch(QStringLiteral("7")));
        // The signal belongs to the first preload, which recorded the status. The second found it
        // recorded and emitted nothing.
        QCOMPARE(rig.changed.count(), 1);
    }

    void heldDocumentsAnswerForTheTrendWithoutAFetch()
    {
        Rig rig;
        rig.repository->answers[QStringLiteral("8")] = { { found(document(QStringLiteral("pending"), {})) } };
        rig.load(QStringLiteral("8"));
        // The status is read from the document that the load left behind, without any preload.
        QCOMPARE(rig.provider.trendStatusFor(QStringLiteral("8")), (PGATrendStatus { true, std::nullopt }));
        // A match that nothing is known about has no status at all, which differs from a status
        // with an unknown winner.
        QVERIFY(!rig.provider.trendStatusFor(QStringLiteral("9")));
        rig.preload({ QStringLiteral("8") });
        // The one call is the load's. Even a pending document counts as an answer, so the preload
        // does not ask again.
        QCOMPARE(rig.repository->calls.size(), 1);
    }

    void preloadsAskOnceForEachFetchableMatch()
    {
        Rig rig;
        TestGate gate;
        rig.repository->answers[QStringLiteral("5")] = { { found(), &gate } };
        // The second entry is the first one with blanks, so both trim to one id. The other four
        // are not fetchable and are dropped.
        rig.preload({ QStringLiteral("5"), QStringLiteral(" 5 "), QStringLiteral("abc"), QStringLiteral("0"), QString(),
            QStringLiteral("-3") });
        // Still in flight: an overlapping preload leaves it alone.
        rig.preload({ QStringLiteral("5"), QStringLiteral("abc") });
        rig.open(gate);
        QCOMPARE(rig.repository->callTimes(QStringLiteral("5")).size(), 1);
        QCOMPARE(rig.repository->calls.size(), 1);
        // Ids that name no match never come back on the retry schedule.
        QCOMPARE(rig.clock.activeTimerCount(), 0);
        // Long enough for several retries, had any of these ids been put on the schedule.
        rig.clock.advance(2h);
        QCOMPARE(rig.repository->calls.size(), 1);
    }

    void stillAnalysedMatchesAreRetriedOnABackedOffSchedule()
    {
        Rig rig;
        rig.preload({ QStringLiteral("77") });
        rig.clock.advance(2h);
        // The gaps are 2, 4, 8, 16 and 32 minutes and then stay at 32. The next attempt would be
        // at 12:06, past the two hours advanced here.
        QCOMPARE(rig.repository->callTimes(QStringLiteral("77")),
            QStringList({ "10:00:00", "10:02:00", "10:06:00", "10:14:00", "10:30:00", "11:02:00", "11:34:00" }));
    }

    void onlyFailuresThatMayPassAreRetried_data()
    {
        QTest::addColumn<std::shared_ptr<const Failure>>("failure");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<bool>("retried");
        using F = std::shared_ptr<const Failure>;
        // Failures that waiting may cure come first; the last four rows are final answers that are
        // not asked for again.
        QTest::addRow("still analysed") << pgaProcessingFailure() << false << true;
        QTest::addRow("network") << F(std::make_shared<NetworkFailure>("No connection")) << false << true;
        QTest::addRow("timeout") << F(std::make_shared<TimeoutFailure>("Timed out")) << false << true;
        // An exception carries no Failure to judge by and is treated like one that may pass.
        QTest::addRow("thrown") << F() << true << true;
        QTest::addRow("server") << F(std::make_shared<ServerFailure>("Server error", "500")) << false << false;
        QTest::addRow("not found") << F(std::make_shared<NotFoundFailure>("Not found")) << false << false;
        QTest::addRow("unknown") << F(std::make_shared<UnknownFailure>("Unknown")) << false << false;
        QTest::addRow("unauthorized") << F(std::make_shared<UnauthorizedFailure>("Unauthorized")) << false << false;
    }
    void onlyFailuresThatMayPassAreRetried()
    {
        QFETCH(std::shared_ptr<const Failure>, failure);
        QFETCH(bool, throws);
        QFETCH(bool, retried);
        Rig rig;
        rig.repository->answers[QStringLiteral("61")] = { { failed(failure), nullptr, throws } };
        rig.preload({ QStringLiteral("61") });
        QCOMPARE(rig.clock.activeTimerCount(), retried ? 1 : 0);
        // Three minutes take in the first retry at 10:02 but not the second at 10:06, so a retried
        // match has two calls.
        rig.clock.advance(3min);
        QCOMPARE(rig.repository->calls.size(), retried ? 2 : 1);
        // A later preload of the chart does not ask for a lasting failure.
        rig.preload({ QStringLiteral("61") });
        // A preload does not bring forward a retry that is not yet due, so the count stays the
        // same in both cases.
        QCOMPARE(rig.repository->calls.size(), retried ? 2 : 1);
        // A failure is no status: the trend has nothing to show and no listener is told.
        QVERIFY(!rig.provider.trendStatusFor(QStringLiteral("61")));
        QCOMPARE(rig.changed.count(), 0);
    }

    void noRetryRunsWhileTheWindowIsHidden()
    {
        Rig rig;
        // Puts the window in view first, so that the later change to hidden is a real transition.
        rig.lifecycle.dispatch(AppLifecycleState::resumed);
        rig.preload({ QStringLiteral("88") });
        QCOMPARE(rig.clock.nextDueIn(), std::optional<std::chrono::milliseconds>(2min));
        rig.clock.advance(1min);
        rig.lifecycle.dispatch(AppLifecycleState::hidden);
        // Hiding removes the timer itself instead of letting it fire and do nothing.
        QCOMPARE(rig.clock.activeTimerCount(), 0);
        rig.clock.advance(40min);
        QCOMPARE(rig.repository->calls.size(), 1);

        // Back in view long after the due time: a 1-second timer.
        rig.lifecycle.dispatch(AppLifecycleState::inactive);
        // The retry was due at 10:02 and it is now 10:41. The inactive state counts as in view,
        // and the overdue retry gets the short timer and not an immediate request.
        QCOMPARE(rig.clock.nextDueIn(), std::optional<std::chrono::milliseconds>(1s));
        rig.clock.advance(1s);
        QCOMPARE(rig.repository->callTimes(QStringLiteral("88")), QStringList({ "10:00:00", "10:41:01" }));

        rig.lifecycle.dispatch(AppLifecycleState::paused);
        QCOMPARE(rig.clock.activeTimerCount(), 0);
        rig.clock.advance(1min);
        rig.lifecycle.dispatch(AppLifecycleState::resumed);
        // The second delay of 4 minutes began at 10:41:01. One of them passed while paused, so 3
        // are left: hiding neither restarts the delay nor stops it from running.
        QCOMPARE(rig.clock.nextDueIn(), std::optional<std::chrono::milliseconds>(3min));

        // A preload while hidden arms nothing until the window shows again.
        rig.lifecycle.dispatch(AppLifecycleState::detached);
        rig.preload({ QStringLiteral("88"), QStringLiteral("89") });
        // The request for 89 is made although the window is hidden; hiding holds back the timer,
        // not a preload that is asked for.
        QCOMPARE(rig.repository->callTimes(QStringLiteral("89")).size(), 1);
        QCOMPARE(rig.clock.activeTimerCount(), 0);
        rig.lifecycle.dispatch(AppLifecycleState::resumed);
        // One timer serves all waiting matches and is set for the earliest: 89 is due in 2
        // minutes, 88 in 3.
        QCOMPARE(rig.clock.nextDueIn(), std::optional<std::chrono::milliseconds>(2min));
    }

    void releasedTrendIdsStopTheRetryUntilTheChartAsksAgain()
    {
        Rig rig;
        rig.preload({ QStringLiteral("90") });
        rig.clock.advance(1min);
        // Forgets which matches the chart wants but keeps what is known of their failures, so the
        // timer has nothing left to wait for.
        rig.provider.releaseTrendIds();
        QCOMPARE(rig.clock.activeTimerCount(), 0);
        // Passes the due time of 10:02, which no longer leads to a request.
        rig.clock.advance(2min);
        QCOMPARE(rig.repository->calls.size(), 1);
        // The kept failure makes it due at once, the second attempt's delay
        // follows.
        rig.preload({ QStringLiteral("90") });
        QCOMPARE(rig.repository->callTimes(QStringLiteral("90")), QStringList({ "10:00:00", "10:03:00" }));
        QCOMPARE(rig.clock.nextDueIn(), std::optional<std::chrono::milliseconds>(4min));
    }

    void aNewAccountStartsFromNothingAndDropsLateAnswers()
    {
        Rig rig;
        rig.repository->answers[QStringLiteral("301")] = { { found() } };
        // Leaves one match of each kind behind: 300 waiting for its retry and 301 with a recorded
        // status. The load then makes 301 the held and current document.
        rig.preload({ QStringLiteral("300"), QStringLiteral("301") });
        rig.load(QStringLiteral("301"));
        TestGate loadGate;
        TestGate preloadGate;
        rig.repository->answers[QStringLiteral("400")] = { { found(), &loadGate } };
        // The first answer is held back for the old account. The second has no gate, so the new
        // account's request for the same match can finish.
        rig.repository->answers[QStringLiteral("401")] = { { found(), &preloadGate }, { found() } };
        rig.load(QStringLiteral("400"));
        // A preload asks for one match after the other, so 402 has to wait until 401 is answered.
        rig.preload({ QStringLiteral("401"), QStringLiteral("402") });
        // The timer is for match 300; the two gated requests have none.
        QCOMPARE(rig.clock.activeTimerCount(), 1);
        rig.changed.clear();

        // The token stays the same: a different steam id is enough to drop everything.
        rig.provider.updateAuth(kToken, kOtherPlayer);
        QCOMPARE(rig.repositoriesMade.last(), kToken + u'/' + kOtherPlayer);
        QCOMPARE(rig.provider.state(), PGADetailState::initial);
        QVERIFY(!rig.provider.pgaDetails());
        QVERIFY(rig.provider.currentMatchId().isEmpty());
        QVERIFY(!rig.provider.getPGAForMatch(QStringLiteral("301")));
        QVERIFY(!rig.provider.trendStatusFor(QStringLiteral("301")));
        QCOMPARE(rig.clock.activeTimerCount(), 0);

        // The previous account's answers arrive: nothing of them is kept,
        // and its chart's remaining match is not asked for.
        rig.open(loadGate);
        rig.open(preloadGate);
        QCOMPARE(rig.provider.state(), PGADetailState::initial);
        QVERIFY(!rig.provider.getPGAForMatch(QStringLiteral("400")));
        QVERIFY(!rig.provider.trendStatusFor(QStringLiteral("401")));
        QVERIFY(rig.repository->callTimes(QStringLiteral("402")).isEmpty());
        QCOMPARE(rig.changed.count(), 0);
        rig.clock.advance(1h);
        // An hour passes without the old account's retry of 300, which would have come after two
        // minutes.
        QCOMPARE(rig.repository->callTimes(QStringLiteral("300")).size(), 1);

        // The new account asks for itself, the in-flight marks gone.
        rig.preload({ QStringLiteral("300"), QStringLiteral("401") });
        // The last call is the one for 401. Had its in-flight mark outlived the switch, the
        // preload would have skipped it.
        QCOMPARE(rig.repository->calls.last().steamId, kOtherPlayer);
        QCOMPARE(rig.repository->callTimes(QStringLiteral("401")).size(), 2);
    }

    void aTokenRefreshKeepsTheAccountsState()
    {
        Rig rig;
        const auto model = document();
        rig.repository->answers[QStringLiteral("500")] = { { found(model) } };
        rig.load(QStringLiteral("500"));
        rig.preload({ QStringLiteral("501") });

        rig.provider.updateAuth(kToken, kPlayer);
        // Repeating the same credentials builds no repository; the one entry is from Rig's own
        // sign-in.
        QCOMPARE(rig.repositoriesMade.size(), 1);
        rig.provider.updateAuth(QStringLiteral("token-2"), kPlayer);
        // A new token needs a new repository to send it, but the account is the same, so the
        // documents and the pending retry stay.
        QCOMPARE(rig.repositoriesMade.last(), QStringLiteral("token-2/") + kPlayer);
        QCOMPARE(rig.provider.state(), PGADetailState::loaded);
        QCOMPARE(rig.provider.pgaDetails(), model);
        QCOMPARE(rig.provider.getPGAForMatch(QStringLiteral("500")), model);
        QCOMPARE(rig.clock.activeTimerCount(), 1);
        // Both signals come from loading 500. The failed preload and the token refresh emit none.
        QCOMPARE(rig.changed.count(), 2);
    }

    void disposeDropsLaterAnswers()
    {
        Rig rig;
        TestGate loadGate;
        TestGate preloadGate;
        rig.repository->answers[QStringLiteral("600")] = { { found(), &loadGate } };
        rig.repository->answers[QStringLiteral("601")] = { { found(), &preloadGate } };
        // Match 602 fails and arms a timer, so that dispose has a retry to cancel as well as two
        // requests in flight.
        rig.preload({ QStringLiteral("602") });
        rig.load(QStringLiteral("600"));
        rig.preload({ QStringLiteral("601"), QStringLiteral("602") });
        rig.changed.clear();

        rig.provider.dispose();
        QCOMPARE(rig.clock.activeTimerCount(), 0);
        rig.open(loadGate);
        rig.open(preloadGate);
        rig.lifecycle.dispatch(AppLifecycleState::hidden);
        rig.lifecycle.dispatch(AppLifecycleState::resumed);
        // The state stays at loading: dispose does not reset it, and the late answer no longer
        // changes it.
        QCOMPARE(rig.provider.state(), PGADetailState::loading);
        QVERIFY(!rig.provider.getPGAForMatch(QStringLiteral("600")));
        QVERIFY(!rig.provider.trendStatusFor(QStringLiteral("601")));
        // Hiding and showing the window would arm the timer again if the provider still listened
        // to the lifecycle.
        QCOMPARE(rig.clock.activeTimerCount(), 0);
        rig.clock.advance(1h);
        // The calls are 602, 600 and 601, all made before dispose.
        QCOMPARE(rig.repository->calls.size(), 3);
        QCOMPARE(rig.changed.count(), 0);
    }
};

// No window is needed, as the tests dispatch the lifecycle states themselves. The core application
// it creates is what processEvents runs on.
QTEST_GUILESS_MAIN(TestPGADetailProvider)
#include "tst_pga_detail_provider.moc"
