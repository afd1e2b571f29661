// The session-end match card over the real analysis provider, a scripted
// repository and virtual time: when it asks for the analysis and when it
// stops, what a still-pending or failed document shows, the retry, the
// view-full press, and that a failing tick never ends the polling.

#include "core/services/window_focus/app_lifecycle.h"
#include "data/repositories/pga_detail_repository.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/screens/session/session_match_card_controller.h"
#include "support/debug_categories.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/test_gate.h"

#include <QTest>
#include <qcorosignal.h>

#include <stdexcept>

using namespace quorvalis;
using namespace std::chrono_literals;
using test::ManualClock;
using test::TestGate;

namespace {

const QString kPlayer = QStringLiteral("76561198000000001");
const QString kMatch = QStringLiteral("7712345671");

// The default score is for finished documents. Tests of pending and failed ones pass 0.0, since
// there is no result to carry.
std::shared_ptr<const PGADetailsModel> document(const QString &status, double score = 7.25)
{
    auto model = std::make_shared<PGADetailsModel>();
    model->status = status;
    model->hero_specific_info.quorvalis_score = score;
    return model;
}

// Counts a request, optionally holds it at the gate, then picks its answer. Tests use the count to
// see when the card asked, and the gate to act while a request is under way.
class ScriptedRepository final : public PGADetailRepository
{
public:
    // Used in order, the last one repeating; none: still being analysed.
    QList<std::shared_ptr<const PGADetailsModel>> answers;
    // Null lets requests through at once. The gate belongs to the test, which has to keep it alive
    // while a request waits on it.
    TestGate *gate = nullptr;
    int calls = 0;

    QCoro::Task<PGADetailResult> fetchMatchAnalysis(QString, QString) override
    {
        // Counted before the gate, so a request that is still waiting is already included.
        ++calls;
        if (gate)
            co_await qCoro(gate, &TestGate::opened);
        // Chosen after the wait. With the answers pending and complete, the first call takes
        // pending off the list, and the second and later calls all get complete.
        std::shared_ptr<const PGADetailsModel> answer = answers.isEmpty() ? nullptr
            : answers.size() > 1                                          ? answers.takeFirst()
                                                                          : answers.first();
        // An empty script reports that processing goes on, which the card treats as a reason to
        // keep waiting and not as a failed analysis.
        if (!answer)
            co_return PGADetailResult { nullptr, pgaProcessingFailure() };
        co_return PGADetailResult { answer, nullptr };
    }
};

// Holds the provider, the virtual clock and the lifecycle that a card points to. A card therefore
// has to be destroyed before its rig, which the order of the locals in the tests ensures.
struct Rig
{
    ManualClock clock { QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC) };
    AppLifecycle lifecycle;
    std::shared_ptr<ScriptedRepository> repository = std::make_shared<ScriptedRepository>();
    PGADetailProvider provider { PGADetailProvider::Dependencies {
        [this](const QString &, const QString &) { return repository; }, &clock, &lifecycle } };
    QString steamId = kPlayer;
    // The collaborator calls whatever is stored here at each read, so a test can replace it with a
    // function that throws.
    std::function<QString()> steamIdSource = [this] { return steamId; };
    QStringList events;
    QStringList locations;
    QStringList notices;

    Rig()
    {
        // Puts the application in the foreground before a card exists; polling counts foreground
        // time, so a card made now starts its first period at once.
        lifecycle.dispatch(AppLifecycleState::resumed);
        provider.updateAuth(QStringLiteral("token"), kPlayer);
    }

    SessionMatchCardController::Collaborators collaborators()
    {
        SessionMatchCardController::Collaborators c;
        c.provider = &provider;
        c.steamId = [this] { return steamIdSource(); };
        c.logEvent = [this](const QString &name, const QVariantMap &) { events << name; };
        c.navigate = [this](const QString &location) { locations << location; };
        c.showNotice = [this](const QString &text) { notices << text; };
        c.lifecycle = &lifecycle;
        c.clock = &clock;
        return c;
    }

    // A card as the page makes it, past its first frame.
    std::unique_ptr<SessionMatchCardController> card(const QString &matchId = kMatch)
    {
        auto controller = std::make_unique<SessionMatchCardController>(collaborators());
        // The id is set before completion, in the order QML uses, because the card decides on
        // completion whether it has anything to poll for.
        controller->setMatchId(matchId);
        controller->componentComplete();
        settle();
        return controller;
    }

    // Handling one event may queue another, as when a coroutine resumes, so a single round is not
    // enough. The fixed number of rounds keeps the loop finite.
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    // Timers fire from the clock, and settling then lets the requests they started finish, so the
    // counts can be checked right after the call.
    void advance(std::chrono::milliseconds step)
    {
        clock.advance(step);
        settle();
    }
    // Loads through the provider directly, so the document is held before a card is made.
    void preload(const QString &matchId)
    {
        test::startTask(provider.loadPGADetails(matchId, kPlayer));
        settle();
    }
};

} // namespace

class TestSessionMatchCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test::forceDebugCategory("quorvalis.session.card"); }

    // First request one period after the start, then every period, none in
    // the background, one at once on return; at the 100th attempt it gives up.
    void pollsEveryThirtySecondsOfForegroundTimeUpToAHundredTimes()
    {
        Rig rig;
        test::LogCapture log;
        auto card = rig.card();
        QVERIFY(card->polling());
        // One second short of the period: making the card must not itself cause a request.
        rig.advance(29s);
        QCOMPARE(rig.repository->calls, 0);
        rig.advance(1s);
        QCOMPARE(rig.repository->calls, 1);
        rig.advance(30s);
        QCOMPARE(rig.repository->calls, 2);

        rig.lifecycle.dispatch(AppLifecycleState::hidden);
        // Twenty periods pass in the background and none of them asks or is saved up for later.
        rig.advance(10min);
        QCOMPARE(rig.repository->calls, 2);
        rig.lifecycle.dispatch(AppLifecycleState::resumed);
        rig.settle();
        QCOMPARE(rig.repository->calls, 3);
        // The request made on return starts a new period, so 29 seconds later there is still no
        // other.
        rig.advance(29s);
        QCOMPARE(rig.repository->calls, 3);

        // Three attempts are used up and 97 remain. The loop offers 120 periods, and the 23 left
        // over must add nothing.
        for (int i = 0; i < 120; ++i)
            rig.advance(30s);
        QCOMPARE(rig.repository->calls, SessionMatchCardController::kMaxPollAttempts);
        QCOMPARE(card->pollAttempts(), SessionMatchCardController::kMaxPollAttempts);
        QVERIFY(!card->polling());
        QVERIFY(log.contains(QStringLiteral("[PGA Polling] Timeout for match ") + kMatch));
        // Giving up is not a failure: the card shows neither a score nor the failure notice.
        QVERIFY(!card->hasScore());
        QVERIFY(!card->failed());
    }

    // A held document still marked pending is no analysis: no score, not
    // failed, and the card keeps asking until the finished one arrives.
    void aPendingDocumentKeepsTheCardWaiting()
    {
        Rig rig;
        rig.repository->answers = { document(QStringLiteral("pending"), 0.0), document(QStringLiteral("complete")) };
        auto card = rig.card();
        rig.advance(30s);
        QCOMPARE(rig.repository->calls, 1);
        // The provider does hold the document, so the missing score comes from its pending status
        // and not from an empty store.
        QVERIFY(rig.provider.getPGAForMatch(kMatch));
        QVERIFY(!card->hasScore());
        QVERIFY(!card->failed());
        QVERIFY(card->polling());

        rig.advance(30s);
        QCOMPARE(rig.repository->calls, 2);
        QVERIFY(card->hasScore());
        QCOMPARE(card->score(), 7.25);
        QVERIFY(!card->polling());
        // Ten further periods without a request show that the timer has stopped, not merely that
        // the flag reads false.
        rig.advance(5min);
        QCOMPARE(rig.repository->calls, 2);
    }

    // The single call counted at the end is the preload's own; the card finds the document and
    // asks for nothing.
    void aHeldAnalysisMeansNoPolling()
    {
        Rig rig;
        rig.repository->answers = { document(QStringLiteral("complete")) };
        rig.preload(kMatch);
        auto card = rig.card();
        QVERIFY(card->hasScore());
        QVERIFY(!card->polling());
        rig.advance(5min);
        QCOMPARE(rig.repository->calls, 1);
    }

    // A failed analysis ends the wait and shows the notice, with the fixed
    // texts when the backend sent blank ones.
    void aFailedAnalysisShowsTheNotice_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        // Two spaces and an empty string both count as blank, so the title and the body each fall
        // back to their fixed text.
        QTest::newRow("blank texts") << QStringLiteral("  ") << QString() << SessionMatchCardController::kFailedTitle
                                     << SessionMatchCardController::kReplayUnavailable;
        // Surrounding spaces and the line break are trimmed before the texts are shown.
        QTest::newRow("backend texts") << QStringLiteral(" Parse failed ") << QStringLiteral(" Replay corrupt\n")
                                       << QStringLiteral("Parse failed") << QStringLiteral("Replay corrupt");
    }
    void aFailedAnalysisShowsTheNotice()
    {
        QFETCH(QString, display);
        QFETCH(QString, reason);
        Rig rig;
        // document() returns a pointer to a const model, so a copy is made to fill in the failure
        // texts.
        auto failed = std::make_shared<PGADetailsModel>(*document(QStringLiteral("failed"), 0.0));
        failed->failure_display = display;
        failed->failure_reason = reason;
        rig.repository->answers = { failed };
        auto card = rig.card();
        rig.advance(30s);
        QVERIFY(card->failed());
        QVERIFY(!card->polling());
        QTEST(card->failureTitle(), "title");
        QTEST(card->failureBody(), "body");
    }

    // Ids that name no match: never asked for, failed at once, no retry.
    void anUnusableMatchIdNeverPolls_data()
    {
        QTest::addColumn<QString>("matchId");
        QTest::newRow("zero") << QStringLiteral("0");
        QTest::newRow("letters") << QStringLiteral("abc");
        QTest::newRow("empty") << QString();
        QTest::newRow("negative") << QStringLiteral("-5");
    }
    void anUnusableMatchIdNeverPolls()
    {
        QFETCH(QString, matchId);
        Rig rig;
        auto card = rig.card(matchId);
        QVERIFY(!card->hasMatchId());
        QVERIFY(card->failed());
        QVERIFY(!card->polling());
        QCOMPARE(card->failureBody(), SessionMatchCardController::kNoMatchId);
        // Retrying and viewing are both pressed, then ten periods go by; neither a request nor a
        // navigation may come of it.
        card->retry();
        QVERIFY(!card->retrying());
        card->viewFullAnalysis();
        rig.advance(5min);
        QCOMPARE(rig.repository->calls, 0);
        QVERIFY(rig.locations.isEmpty());
    }

    // "Try again" reads "Checking…" until the load ends; a still-pending
    // answer starts the wait again from attempt 0.
    void aRetryOfAPendingMatchRestartsPollingAtZero()
    {
        Rig rig;
        auto card = rig.card();
        // A hundred periods use up all the attempts, which leaves the card idle and ready for a
        // retry.
        for (int i = 0; i < 100; ++i)
            rig.advance(30s);
        QVERIFY(!card->polling());
        const int before = rig.repository->calls;

        TestGate gate;
        rig.repository->gate = &gate;
        card->retry();
        // True before any event is processed, which is what allows the second press below to be
        // ignored.
        QVERIFY(card->retrying());
        card->retry(); // ignored while one runs
        rig.settle();
        QCOMPARE(rig.repository->calls, before + 1);
        gate.open();
        rig.settle();
        // The gate signals its opening once. Left in place, it would keep the next poll waiting
        // for a signal that has already been sent.
        rig.repository->gate = nullptr;
        QVERIFY(!card->retrying());
        QVERIFY(card->polling());
        QCOMPARE(card->pollAttempts(), 0);
        // The new wait begins with a full period after the retry ended, so 29 seconds bring no
        // request and the thirtieth does.
        rig.advance(29s);
        QCOMPARE(rig.repository->calls, before + 1);
        rig.advance(1s);
        QCOMPARE(rig.repository->calls, before + 2);
        QCOMPARE(card->pollAttempts(), 1);
    }

    void withoutASteamIdTicksCountButAskNothing()
    {
        Rig rig;
        rig.steamId.clear();
        auto card = rig.card();
        // Three periods in one step: each counts as an attempt, so a missing id does not make the
        // waiting endless.
        rig.advance(90s);
        QCOMPARE(card->pollAttempts(), 3);
        QCOMPARE(rig.repository->calls, 0);
        QVERIFY(card->polling());
        card->retry();
        QVERIFY(!card->retrying());
        // The id is read anew at each tick, so the fourth one uses it with no restart of the card.
        rig.steamId = kPlayer;
        rig.advance(30s);
        QCOMPARE(rig.repository->calls, 1);
    }

    // An error inside a tick is logged; the next tick runs as usual.
    void aFailingTickIsLoggedAndPollingGoesOn()
    {
        Rig rig;
        test::LogCapture log;
        int reads = 0;
        // Fails on the first read only. The test relies on the card not asking for the id before
        // its first tick, where the error has to occur.
        rig.steamIdSource = [&]() -> QString {
            if (++reads == 1)
                throw std::runtime_error("credential store gone");
            return kPlayer;
        };
        auto card = rig.card();
        rig.advance(30s);
        QVERIFY(log.contains(QStringLiteral("credential store gone")));
        QVERIFY(card->polling());
        QCOMPARE(rig.repository->calls, 0);
        rig.advance(30s);
        QCOMPARE(rig.repository->calls, 1);
        // The failed tick used up an attempt as well, so two attempts stand against one request.
        QCOMPARE(card->pollAttempts(), 2);
    }

    void viewFullAnalysisOpensOnlyAnAnalysedMatch()
    {
        Rig rig;
        auto card = rig.card();
        // Pressed before any analysis is held: the player gets the notice, and neither an event
        // nor a navigation follows.
        card->viewFullAnalysis();
        QCOMPARE(rig.notices, QStringList { SessionMatchCardController::kStillProcessing });
        QVERIFY(rig.events.isEmpty());
        QVERIFY(rig.locations.isEmpty());

        rig.repository->answers = { document(QStringLiteral("complete")) };
        rig.advance(30s);
        card->viewFullAnalysis();
        QCOMPARE(rig.events, QStringList { QStringLiteral("b_vanalysis_sessend") });
        QCOMPARE(rig.locations, QStringList { QStringLiteral("/postgame-game-analysis/") + kMatch });
        // Still the one notice from the first press; the second went straight to the analysis.
        QCOMPARE(rig.notices.size(), 1);
    }

    // A card that goes away while its request is out: the answer lands in
    // the provider and nothing else happens.
    void aCardGoneMidRequestIsLeftAlone()
    {
        Rig rig;
        TestGate gate;
        rig.repository->gate = &gate;
        rig.repository->answers = { document(QStringLiteral("complete")) };
        auto card = rig.card();
        rig.advance(30s);
        QCOMPARE(rig.repository->calls, 1);
        // Destroys the card while its request waits at the gate, so the answer arrives when there
        // is no card left to update.
        card.reset();
        gate.open();
        rig.settle();
        // The request is completed by the provider, so a card made later for this match would find
        // the document.
        QVERIFY(rig.provider.getPGAForMatch(kMatch));
    }
};

QTEST_GUILESS_MAIN(TestSessionMatchCard)
#include "tst_session_match_card.moc"
