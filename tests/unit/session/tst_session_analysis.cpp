// The session-end page's controller over a real goal-setting provider fed
// by the coach's match ends: the cards' view records and stat rows, the
// display date, what opening and leaving the page logs and clears, and the
// first-coached-match milestone.

#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/services/telemetry/telemetry_service.h"
#include "data/repositories/pga_detail_repository.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/session/session_analysis_controller.h"
#include "presentation/screens/session/session_match_data.h"
#include "presentation/widgets/tour/tour_copy.h"
#include "session_rig.h"
#include "support/debug_categories.h"
#include "support/fixed_analytics_machine.h"
#include "support/log_capture.h"
#include "support/memory_key_value_cache.h"
#include "support/temp_dir.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

// Answers each analysis request without waiting, so a test controls nothing but the status of a
// match's document. PageRig shares one instance with the provider it builds; the provider turns
// the answers into held documents, and buildMatchDataFromMatchEndModel reads the scores from
// there.
class DocumentsRepository final : public PGADetailRepository
{
public:
    // Read at the moment of the fetch, so a test fills it before it starts loadPGADetails. An id
    // that is not listed gets an empty status, not a failure.
    QHash<QString, QString> statusByMatch;

    QCoro::Task<PGADetailResult> fetchMatchAnalysis(QString matchId, QString) override
    {
        auto model = std::make_shared<PGADetailsModel>();
        model->status = statusByMatch.value(matchId);
        // The score is set for pending documents too. That way a missing score in a record proves
        // that the status hid it, not that there was nothing to show.
        model->hero_specific_info.quorvalis_score = 6.5;
        co_return PGADetailResult { model, nullptr };
    }
};

// The values make rounding visible in the stat rows: 12345 becomes "12.3k" and 66.5 becomes "67%",
// while 22.0 loses its fraction and reads "22%".
MatchEndModel statsMatch()
{
    MatchEndModel match;
    match.netWorth = 12345;
    match.xpm = 612;
    match.lastHits = 45;
    match.denies = 6;
    match.deathParticipation = 22.0;
    match.observerWards = 2;
    match.sentryWards = 1;
    match.killParticipation = 66.5;
    match.kills = 9;
    match.deaths = 3;
    match.assists = 7;
    return match;
}

// Owns what the controller under test points to. The callbacks capture this rig's address, so a
// rig must stay where it was built and outlive its page; the tests declare the rig first, which
// destroys it last.
struct PageRig
{
    SessionRig session;
    std::shared_ptr<DocumentsRepository> documents = std::make_shared<DocumentsRepository>();
    // The factory ignores its two arguments and returns the shared repository, so a test may still
    // change statusByMatch after the provider exists. It must follow session and documents,
    // because members are initialised in order of declaration and it uses the session's clock.
    PGADetailProvider provider { PGADetailProvider::Dependencies {
        [this](const QString &, const QString &) { return documents; }, &session.clock, nullptr } };
    // The page reads this through a callback, so a change made before open() takes effect. The
    // provider keeps the value it was given in the constructor.
    QString steamId = QStringLiteral("76561198000000001");
    // One list for analytics events and milestone calls together, the latter prefixed "pending? "
    // or "mark ", so that a test can compare the order across both kinds.
    QStringList events;
    QVariantMap lastParameters;
    QStringList screens;
    QStringList locations;
    // An empty optional counts as not pending, by way of value_or(false) in the callback.
    std::optional<bool> milestonePending = true;
    bool milestoneFails = false;

    PageRig() { provider.updateAuth(QStringLiteral("token"), steamId); }

    // Leaves the tour unset; theSessionEndStops adds one to the returned struct before it builds
    // its controller.
    SessionAnalysisController::Collaborators collaborators()
    {
        SessionAnalysisController::Collaborators c;
        c.session = &session.provider;
        c.provider = &provider;
        c.steamId = [this] { return steamId; };
        c.logEvent = [this](const QString &name, const QVariantMap &parameters) {
            events << name;
            lastParameters = parameters;
        };
        c.logScreenView = [this](const QString &screen) { screens << screen; };
        c.isMilestonePending = [this](QString milestone) -> QCoro::Task<bool> {
            // Recorded before the failure is raised, so the failing row still shows that the
            // question was asked.
            events << QStringLiteral("pending? ") + milestone;
            // Thrown inside a coroutine, the exception is kept in the returned task and reaches
            // the controller when it awaits the answer, as a failed request would.
            if (milestoneFails)
                throw std::runtime_error("consent API down");
            co_return milestonePending.value_or(false);
        };
        c.markMilestoneCompleted = [this](QString milestone) -> QCoro::Task<> {
            events << QStringLiteral("mark ") + milestone;
            co_return;
        };
        c.navigate = [this](const QString &location) { locations << location; };
        c.clock = &session.clock;
        return c;
    }

    // Does by hand what the QML engine does when it finishes creating an item. With pastFirstFrame
    // false the page is handed back before any queued work has run, which is the state of a page
    // dropped before it was shown.
    std::unique_ptr<SessionAnalysisController> open(bool pastFirstFrame = true)
    {
        auto page = std::make_unique<SessionAnalysisController>(collaborators());
        page->componentComplete();
        if (pastFirstFrame)
            settle();
        return page;
    }
};

} // namespace

// Each test builds its own rig, so no session, event or milestone state passes from one to the
// next. A slot ending in _data supplies the rows for the slot of the same name.
class TestSessionAnalysis : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        forceDebugCategory("quorvalis.session.screen");
        // The tour draws nothing, and so never starts, without its texts.
        QCoro::waitFor(TourCopy::load());
        // A failed check in initTestCase keeps Qt Test from running the other slots, so missing
        // texts show up here and not as a puzzling inactive tour later.
        QVERIFY(TourCopy::isLoaded());
    }

    // A row is label, value and benchmark joined by single spaces. Without a benchmark the last
    // part is empty, which is why the strings of the second case end in a space.
    void statRows_data()
    {
        QTest::addColumn<bool>("withBenchmark");
        QTest::addColumn<QStringList>("rows");
        // Worked values: 14000 reads "/14.0" with no k, 50.4 last hits read "50", and 17.5 percent
        // reads "/18%", so halves round up.
        QTest::newRow("benchmark") << true
                                   << QStringList { "N/W: 12.3k /14.0", "XPM: 612 /580", "LH/DN: 45/6 50/8",
                                          "Death Par: 22% /18%", "Wards: 2/1 3/2", "Kill Par: 67% /50%",
                                          "KDA: 9/3/7 6/5/9" };
        QTest::newRow("none") << false
                              << QStringList { "N/W: 12.3k ", "XPM: 612 ", "LH/DN: 45/6 ", "Death Par: 22% ",
                                     "Wards: 2/1 ", "Kill Par: 67% ", "KDA: 9/3/7 " };
    }
    void statRows()
    {
        QFETCH(bool, withBenchmark);
        BenchmarGCSModel benchmark;
        benchmark.netWorth = 14000;
        benchmark.xpPerMin = 580;
        benchmark.lastHits = 50.4;
        benchmark.denies = 8;
        benchmark.kills = 6;
        benchmark.deaths = 5;
        benchmark.assists = 9;
        benchmark.killParticipation = 50;
        benchmark.deathParticipation = 17.5;
        benchmark.obsPlaced = 3;
        benchmark.senPlaced = 2;
        QStringList rows;
        // The absence of a benchmark is passed as an empty optional, not as a model full of zeros,
        // which would be a benchmark like any other.
        const auto stats
            = buildMatchStatsFromMatchEnd(statsMatch(), withBenchmark ? std::optional(benchmark) : std::nullopt);
        for (const SessionStat &stat : stats)
            rows << stat.label + u' ' + stat.value + u' ' + stat.benchmark;
        QTEST(rows, "rows");
    }

    // Text that carries a zone is shown by its UTC day, text without one by the day it names, and
    // text that holds no date comes back unchanged.
    void displayDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("date-time") << "2025-03-07T18:22:10"
                                   << "07/03/2025";
        QTest::newRow("date") << "2025-03-07"
                              << "07/03/2025";
        QTest::newRow("utc instant") << "2025-03-07T23:30:00Z"
                                     << "07/03/2025";
        // 23:30 at two hours behind UTC is 01:30 UTC on the following day, hence the 8th.
        QTest::newRow("offset, next UTC day") << "2025-03-07T23:30:00-02:00"
                                              << "08/03/2025";
        // Text already in the display form passes through, so formatting a date twice does no
        // harm.
        QTest::newRow("already shown") << "07/03/2025"
                                       << "07/03/2025";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("no date") << "yesterday"
                                 << "yesterday";
    }
    void displayDate()
    {
        QFETCH(QString, text);
        QTEST(formatSessionDate(text), "shown");
    }

    // Cards in end order; a shorter benchmark list leaves the rest without;
    // a document still pending gives no score, a finished one does.
    void recordsFollowTheSession()
    {
        PageRig rig;
        rig.documents->statusByMatch = { { "101", "pending" }, { "102", "complete" } };
        // The third id is ended like the others but is never loaded below, so its record shows
        // what a match without a held document looks like. The 1800 seconds are the "30:00"
        // checked at the end.
        for (const char *id : { "101", "102", "0" })
            rig.session.matchEnd(matchPayload(QString::fromLatin1(id), 1800, { { "result", "loss" } }));
        for (const char *id : { "101", "102" })
            startTask(rig.provider.loadPGADetails(QString::fromLatin1(id), rig.steamId));
        settle();
        // One benchmark for three matches. It is default-constructed but present, so the first
        // record gets benchmark text and the second gets none.
        QList<std::optional<BenchmarGCSModel>> benchmarks { BenchmarGCSModel {} };
        const QList<MatchData> records
            = buildMatchDataFromMatchEndModel(rig.session.provider.sessionMatches(), benchmarks, &rig.provider);
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(0).matchId, "101");
        QCOMPARE(records.at(2).matchId, "0");
        QVERIFY(!records.at(0).score);
        QCOMPARE(records.at(1).score, 6.5);
        QVERIFY(!records.at(2).score);
        QVERIFY(!records.at(0).stats.first().benchmark.isEmpty());
        QVERIFY(records.at(1).stats.first().benchmark.isEmpty());
        QVERIFY(records.at(0).isLoss);
        QCOMPARE(records.at(0).duration, "30:00");
    }

    // Open: the screen view and "tab_sessend_open"; leave 2.5 s later:
    // "tab_sessend_close" with 2500 and an empty session.
    void openingAndLeavingLogAndClear()
    {
        PageRig rig;
        // With the milestone already done no mls_coachedmatch event is logged, but the "pending? "
        // question may still be in the list. The checks therefore look at its first and last
        // entries, not at the whole.
        rig.milestonePending = false;
        rig.session.matchEnd(matchPayload(QStringLiteral("101")));
        auto page = rig.open();
        QCOMPARE(rig.screens, QStringList { "sessend" });
        QCOMPARE(rig.events.first(), "tab_sessend_open");
        QVERIFY(!page->isEmpty());
        QCOMPARE(page->matches().size(), 1);

        // Virtual time, so the logged duration is exactly 2500 and does not depend on the speed of
        // the machine.
        rig.session.clock.advance(2500ms);
        // Destroying the controller is what counts as leaving the page; the closing event and the
        // clearing both follow from it.
        page.reset();
        QCOMPARE(rig.events.last(), "tab_sessend_close");
        QCOMPARE(rig.lastParameters.value("duration_ms").toLongLong(), 2500);
        QVERIFY(rig.session.provider.sessionMatches().isEmpty());
        QVERIFY(rig.open()->isEmpty());
    }

    // The page is completed and destroyed with no event processed in between. The match must
    // survive, because a page that was never shown has not presented it to the player.
    void aPageGoneBeforeItsFirstFrameClearsNothing()
    {
        PageRig rig;
        rig.session.matchEnd(matchPayload(QStringLiteral("101")));
        rig.open(false).reset();
        QCOMPARE(rig.session.provider.sessionMatches().size(), 1);
    }

    void theEmptyPagesBackArrowClearsThenLeaves()
    {
        PageRig rig;
        auto page = rig.open();
        // Created after the page has opened, so notifications caused by opening are not counted as
        // the clearing.
        QSignalSpy cleared(&rig.session.provider, &GoalSettingProvider::changed);
        page->back();
        settle();
        QVERIFY(cleared.count() >= 1);
        QCOMPARE(rig.locations, QStringList { "/game-analysis" });
    }

    // The expected calls are in order: ask, log the event, then mark. A finished milestone stops
    // after the question, an empty Steam id prevents even that, and a failed question leaves the
    // milestone unlogged and unmarked.
    void theFirstCoachedMatchMilestone_data()
    {
        QTest::addColumn<QString>("steamId");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("calls");
        const QString flag = SessionAnalysisController::kMilestone;
        QTest::newRow("pending") << "7656" << true << false
                                 << QStringList { "pending? " + flag, "mls_coachedmatch", "mark " + flag };
        QTest::newRow("done") << "7656" << false << false << QStringList { "pending? " + flag };
        QTest::newRow("no steam id") << "" << true << false << QStringList {};
        QTest::newRow("failing") << "7656" << true << true << QStringList { "pending? " + flag };
    }
    // The rig has no ended match, so opening the page is enough to set off the check.
    void theFirstCoachedMatchMilestone()
    {
        QFETCH(QString, steamId);
        QFETCH(bool, pending);
        QFETCH(bool, fails);
        PageRig rig;
        // Must exist before the page opens, since the failure is logged while open() settles.
        LogCapture log;
        rig.steamId = steamId;
        rig.milestonePending = pending;
        rig.milestoneFails = fails;
        auto page = rig.open();
        QStringList calls = rig.events;
        calls.removeAll("tab_sessend_open");
        QTEST(calls, "calls");
        // Compared with the flag in both directions: the line has to appear in the failing row and
        // has to be absent from the others.
        QCOMPARE(log.contains("[SessionAnalysis] mls_coachedmatch check/update failed: consent API down"), fails);
    }

    // Opening the page resumes a tour paused until a session ends (matches
    // or not); otherwise the session-end stops start only after the welcome
    // tour, when they were not seen, no tour runs and the session has a match.
    void theSessionEndStops_data()
    {
        QTest::addColumn<QString>("flags"); // completed, session-end seen, paused
        QTest::addColumn<bool>("withMatch");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("mini");
        // Resuming needs no match and is not a mini tour; the paused tour simply goes on.
        QTest::newRow("paused, no match: resumed") << "001" << false << true << false;
        QTest::newRow("welcome tour done: mini tour") << "100" << true << true << true;
        QTest::newRow("no match") << "100" << false << false << false;
        QTest::newRow("welcome tour not done") << "000" << true << false << false;
        QTest::newRow("stops already seen") << "110" << true << false << false;
    }
    void theSessionEndStops()
    {
        QFETCH(QString, flags);
        QFETCH(bool, withMatch);
        // Declared before the storage that writes into it, so the folder is still there when the
        // storage is destroyed.
        TempDir folder;
        StorageService storage(folder.path(), m_clock, nullptr);
        // The flags are written once initialisation has finished, and all three before the tour
        // provider and the page exist, so the page finds them in place when it opens.
        QVERIFY(runUntilDone(storage.initialize())->done);
        runUntilDone(storage.setWelcomeTourCompleted(flags[0] == u'1'));
        runUntilDone(storage.setWelcomeTourSessionEndSeen(flags[1] == u'1'));
        runUntilDone(storage.setWelcomeTourPausedAtSessionEnd(flags[2] == u'1'));
        TelemetryService telemetry;
        MemoryKeyValueCache analyticsStore;
        FixedAnalyticsMachine machine;
        // The service gets plain pointers to the locals above it; their order of declaration keeps
        // them alive longer than the service.
        AnalyticsService::Dependencies deps;
        deps.telemetry = &telemetry;
        deps.store = &analyticsStore;
        deps.machine = &machine;
        deps.clock = &m_clock;
        AnalyticsService analytics(deps);
        TourProvider tour(&storage, &analytics);

        PageRig rig;
        rig.milestonePending = false;
        if (withMatch)
            rig.session.matchEnd(matchPayload(QStringLiteral("101")));
        auto collaborators = rig.collaborators();
        collaborators.tour = &tour;
        // Built last and so destroyed first, while the tour and the rig it points to are still
        // alive.
        SessionAnalysisController page(collaborators);
        page.componentComplete();
        QVERIFY(!tour.isActive()); // only after the first frame
        settle();
        QTEST(tour.isActive(), "active");
        QTEST(tour.isSessionEndMiniTour(), "mini");
        // A resumed tour and a mini tour both have to stand at the session summary; an inactive
        // one has no stop worth checking.
        if (tour.isActive())
            QCOMPARE(tour.stopIndex(), TourProvider::kSessionSummaryStop);
    }

private:
    // Used by the storage and the analytics service. It is separate from the session's clock in
    // PageRig, and the tests do not advance it.
    ManualClock m_clock;
};

QTEST_GUILESS_MAIN(TestSessionAnalysis)
#include "tst_session_analysis.moc"
