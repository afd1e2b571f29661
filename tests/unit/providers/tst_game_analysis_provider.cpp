// The match history provider over a repository whose answers the test
// releases one by one: the first page and its failures, the window of 200
// matches and the offsets that go on counting past it, the quiet refresh,
// the cases in which no further page is asked for, answers that arrive for
// a list that was replaced meanwhile, a change of player, and the two list
// models the tab's views read.

#include "core/services/telemetry/error_reporter.h"
#include "data/repositories/game_analysis_repository.h"
#include "presentation/providers/game_analysis_provider.h"
#include "support/debug_categories.h"
#include "support/log_capture.h"
#include "support/task_probe.h"
#include "support/test_gate.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <qcorosignal.h>

#include <stdexcept>

using namespace quorvalis;
using test::startTask;
using test::TestGate;

namespace {

const QString kToken = QStringLiteral("token-1");
const QString kPlayer = QStringLiteral("76561198000000001");
const QString kOtherPlayer = QStringLiteral("76561198000000002");

// The defaults give a finished match without a failure reason, the kind that is listed. Ids are
// numbers here so that ranges are easy to build, while the model keeps them as text.
GameAnalysisMatchModel match(
    int id, const QString &status = QStringLiteral("complete"), std::optional<QString> reason = std::nullopt)
{
    GameAnalysisMatchModel m;
    m.matchId = QString::number(id);
    // Keeps the hero id between 1 and 120 for any non-negative match id: match 11 gets hero 12,
    // and match 120 gets hero 1.
    m.heroId = id % 120 + 1;
    m.heroName = QStringLiteral("Hero %1").arg(id);
    m.status = status;
    m.failureReason = std::move(reason);
    return m;
}

// The exact pair of status and reason that keeps a match out of the lists shown to the player.
GameAnalysisMatchModel unrecorded(int id)
{
    return match(id, QStringLiteral("failed"), QStringLiteral("replay_never_recorded"));
}

// Matches first, first + 1, ... (`count` of them), and the paging block of
// the page at `offset`.
std::shared_ptr<GameAnalysisResponseModel> page(int first, int count, bool hasMore = true, qint64 offset = 0)
{
    auto model = std::make_shared<GameAnalysisResponseModel>();
    for (int i = 0; i < count; ++i)
        model->matches.push_back(match(first + i));
    // The paging total of 300 and the overall total of 305 differ on purpose, so that a test can
    // tell which of the two was used.
    model->pagination = { hasMore, 20, offset, 300 };
    model->totalMatches = 305;
    return model;
}

// A result carries either a model or a failure, with the other pointer null. This helper and
// failed() keep to that, so no test hands the provider a mixed answer.
GameAnalysisResult data(std::shared_ptr<const GameAnalysisResponseModel> model)
{
    return GameAnalysisResult { std::move(model), nullptr };
}

GameAnalysisResult failed(std::shared_ptr<const Failure> failure)
{
    return GameAnalysisResult { nullptr, std::move(failure) };
}

// Makes a new object on each call. Tests that compare with it must therefore compare the failures
// themselves and not the pointers.
std::shared_ptr<const Failure> offline()
{
    return std::make_shared<NetworkFailure>(QStringLiteral("No internet connection"));
}

QStringList idsOf(const std::vector<GameAnalysisMatchModel> &matches)
{
    QStringList ids;
    for (const GameAnalysisMatchModel &m : matches)
        ids << m.matchId;
    return ids;
}

// The expected counterpart of idsOf: idRange(61, 200) runs from "61" to "260".
QStringList idRange(int first, int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << QString::number(first + i);
    return ids;
}

// Suspends every request on a gate of its own. The test thus decides when each answer arrives and
// in which order, which is how late and overtaken answers are produced.
class FakeRepository final : public GameAnalysisRepository
{
public:
    // Filled in by the test and read by the suspended coroutine. Both hold it through a shared
    // pointer, so it lives as long as either of them needs it.
    struct Reply
    {
        TestGate gate;
        GameAnalysisResult result;
        bool throws = false;
    };
    struct Call
    {
        QString kind; // "first", "refresh" or "page"
        QString steamId;
        qint64 limit = 0;
        qint64 offset = 0;
        std::shared_ptr<Reply> reply;
    };

    // In order of request. A position in this list is the call number that Rig::answer and
    // Rig::breakCall take.
    QList<Call> calls;

    // This request and the refresh have no limit or offset in the interface, so both are recorded
    // as 0 and told apart by their kind.
    QCoro::Task<GameAnalysisResult> getGameAnalysis(QString steamId) override
    {
        return held(QStringLiteral("first"), steamId, 0, 0);
    }
    QCoro::Task<GameAnalysisResult> refreshGameAnalysis(QString steamId) override
    {
        return held(QStringLiteral("refresh"), steamId, 0, 0);
    }
    QCoro::Task<GameAnalysisResult> getGameAnalysisPage(QString steamId, qint64 limit, qint64 offset) override
    {
        return held(QStringLiteral("page"), steamId, limit, offset);
    }

    // Looks at further pages only; first loads and refreshes do not count. Comparing the list
    // before and after an action shows whether another page was requested.
    QList<qint64> pageOffsets() const
    {
        QList<qint64> offsets;
        for (const Call &call : calls) {
            if (call.kind == u"page")
                offsets << call.offset;
        }
        return offsets;
    }

private:
    // The arguments are taken by value because the coroutine goes on after its caller has
    // returned, when a reference could dangle.
    QCoro::Task<GameAnalysisResult> held(QString kind, QString steamId, qint64 limit, qint64 offset)
    {
        auto reply = std::make_shared<Reply>();
        // Recorded before the first suspension. A QCoro task starts running when it is called, so
        // the test sees the request while its answer is still outstanding.
        calls.append({ kind, steamId, limit, offset, reply });
        co_await qCoro(&reply->gate, &TestGate::opened);
        // The reply is read only after the gate has opened, so the test must fill it in
        // beforehand.
        if (reply->throws)
            throw std::runtime_error("socket closed");
        co_return reply->result;
    }
};

// Keeps reports in memory so that tests can count them. The failure type arrives as a custom key
// and not as an argument of recordError, which is why the two are joined here.
class RecordingReporter final : public ErrorReporter
{
public:
    struct Report
    {
        QString error;
        QString reason;
        QVariant failureType;
    };

    void setCustomKey(const QString &key, const QVariant &value) override { customKeys.insert(key, value); }
    QCoro::Task<> recordError(const QString &error, const QString &, const QString &reason) override
    {
        // The key is copied at this moment. A provider that set it only after reporting would
        // leave the report with an older type or none.
        reports.append({ error, reason, customKeys.value(QStringLiteral("failure_type")) });
        co_return;
    }

    QList<Report> reports;
    QVariantMap customKeys;
};

// One provider with its fake surroundings. The order of the members matters: the provider's
// factory uses the repository and the list of tokens, and the provider gets a pointer to the
// reporter, so all three are declared first and destroyed after it.
struct Rig
{
    std::shared_ptr<FakeRepository> repository = std::make_shared<FakeRepository>();
    QStringList repositoriesMade;
    RecordingReporter reporter;
    GameAnalysisProvider provider { GameAnalysisProvider::Dependencies { [this](const QString &token) {
                                                                            repositoriesMade << token;
                                                                            // The same repository is returned for every token,
                                                                            // so all calls land in one list and its numbering
                                                                            // continues across a change of token.
                                                                            return repository;
                                                                        },
                                        &reporter },
        nullptr };
    // Counts notifications. The helpers clear it after their preparations, so a test counts only
    // what its own steps caused.
    QSignalSpy changed { &provider, &GameAnalysisProvider::changed };
    // Watches the models through every test and fails it if the row signals and the contents ever
    // disagree, even where the test looks only at the provider.
    QAbstractItemModelTester matchesTester { provider.matchesModel(),
        QAbstractItemModelTester::FailureReportingMode::QtTest };
    QAbstractItemModelTester recentTester { provider.recentMatchesModel(),
        QAbstractItemModelTester::FailureReportingMode::QtTest };

    // Answers a case left unreleased would hold their loads suspended for
    // good; they end here, while the provider is still there to drop them.
    ~Rig()
    {
        // Works on a copy, because a resumed load could add a call to the list while the loop runs
        // over it. The replies are shared, so opening a gate through the copy still reaches the
        // waiting coroutine.
        const QList<FakeRepository::Call> calls = repository->calls;
        for (const FakeRepository::Call &call : calls) {
            if (!call.reply->gate.everOpened)
                call.reply->gate.open();
        }
        // Lets the resumed coroutines finish now, before the members are destroyed.
        QCoreApplication::processEvents();
    }

    void signIn(const QString &steamId = kPlayer)
    {
        provider.updateAuth(kToken, steamId);
        changed.clear();
    }
    void load(const QString &steamId = kPlayer) { run(provider.loadGameAnalysis(steamId)); }
    void refresh() { run(provider.silentRefresh()); }
    void more() { run(provider.loadMoreMatches()); }
    // The result is stored first, as the waiting coroutine reads it once the gate opens. After the
    // events have been processed the provider has dealt with the answer, and the test can check it
    // directly.
    void answer(int call, GameAnalysisResult result)
    {
        repository->calls[call].reply->result = std::move(result);
        repository->calls[call].reply->gate.open();
        QCoreApplication::processEvents();
    }
    // The request ends with an exception where answer() would deliver a result, so it covers a
    // repository that throws and not one that returns a failure.
    void breakCall(int call)
    {
        repository->calls[call].reply->throws = true;
        repository->calls[call].reply->gate.open();
        QCoreApplication::processEvents();
    }
    // Gives -1 while nothing has been requested, so a call must exist before the result is used as
    // an index.
    int lastCall() const { return int(repository->calls.size()) - 1; }
    // Signed in, with the first page (matches 1 to 20) and more to come.
    void loadFirstPage()
    {
        signIn();
        load();
        answer(lastCall(), data(page(1, 20)));
        changed.clear();
    }
    // Further pages of 20 that continue the numbering.
    void loadPages(int count)
    {
        for (int i = 0; i < count; ++i) {
            more();
            // The offset comes from the request itself and is not worked out again: a request at
            // 20 is answered with matches 21 to 40. A wrong offset would thus show up as a gap or
            // a repeat in the ids.
            const qint64 offset = repository->calls.last().offset;
            answer(lastCall(), data(page(int(offset) + 1, 20, true, offset)));
        }
    }

private:
    // Starts the task and processes events until the load waits at its gate. Returning from here
    // does not mean that the load is complete.
    static void run(QCoro::Task<> task)
    {
        startTask(std::move(task));
        QCoreApplication::processEvents();
    }
};

} // namespace

// Lets the failure pointer serve as a test data column. The macro specializes a Qt template, so it
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::shared_ptr<const quorvalis::Failure>)

class TestGameAnalysisProvider : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. Two tests look for debug lines of this category, which
    // would be missing if it were switched off.
    void initTestCase() { test::forceDebugCategory("quorvalis.gameanalysis"); }

    void nothingLoadsBeforeUpdateAuthAndTheSameAuthRebuildsNothing()
    {
        Rig rig;
        // Without an updateAuth there is no repository to ask, so all three requests end quietly
        // and the state stays initial.
        rig.load();
        rig.refresh();
        rig.more();
        QVERIFY(rig.repository->calls.isEmpty());
        QCOMPARE(rig.provider.state(), GameAnalysisState::initial);
        QCOMPARE(rig.changed.count(), 0);

        QSignalSpy authUpdated(&rig.provider, &GameAnalysisProvider::authUpdated);
        rig.provider.updateAuth(kToken, kPlayer);
        // The same token and player again: no second repository is built and no second signal is
        // sent.
        rig.provider.updateAuth(kToken, kPlayer);
        QCOMPARE(rig.repositoriesMade, QStringList({ kToken }));
        QCOMPARE(authUpdated.count(), 1);

        // A new token for the same player keeps the history it has.
        rig.load();
        // Call 0, because the three attempts before updateAuth never reached the repository.
        rig.answer(0, data(page(1, 20)));
        rig.changed.clear();
        rig.provider.updateAuth(QStringLiteral("token-2"), kPlayer);
        QCOMPARE(rig.repositoriesMade, QStringList({ kToken, "token-2" }));
        QCOMPARE(rig.provider.state(), GameAnalysisState::loaded);
        // The list belongs to the player and not to the token, so the history loaded with the old
        // token still counts as current.
        QVERIFY(!rig.provider.needsRefresh(kPlayer));
        QCOMPARE(rig.changed.count(), 0);
    }

    void firstPageLoads()
    {
        Rig rig;
        rig.signIn();
        test::LogCapture log;
        rig.load();
        QCOMPARE(rig.provider.state(), GameAnalysisState::loading);
        // One notification for entering the loading state. The answer adds the second, and no
        // others may come in between.
        QCOMPARE(rig.changed.count(), 1);
        QCOMPARE(rig.repository->calls[0].kind, QStringLiteral("first"));
        QCOMPARE(rig.repository->calls[0].steamId, kPlayer);
        // A load under way does not yet count as having the data, so a refresh is still needed
        // until the answer is in.
        QVERIFY(rig.provider.needsRefresh(kPlayer));

        const auto first = page(1, 20, true);
        // 57 and 60 differ from each other and from the page's 20, so each number in the log line
        // below can be matched to its source.
        first->pagination.total = 57;
        first->totalMatches = 60;
        rig.answer(0, data(first));
        QCOMPARE(rig.provider.state(), GameAnalysisState::loaded);
        QCOMPARE(rig.changed.count(), 2);
        QCOMPARE(rig.provider.gameAnalysis(), first);
        QCOMPARE(idsOf(rig.provider.allMatches()), idRange(1, 20));
        QCOMPARE(rig.provider.pagination(), first->pagination);
        QCOMPARE(rig.provider.matches()->size(), 20u);
        QCOMPARE(rig.provider.recentMatches()->size(), 20u);
        QVERIFY(!rig.provider.failure());
        QVERIFY(!rig.provider.needsRefresh(kPlayer));
        // The answer depends on the player asked about: data held for one player does not satisfy
        // another.
        QVERIFY(rig.provider.needsRefresh(kOtherPlayer));
        QVERIFY(log.lines().contains(
            "[GameAnalysis] loadGameAnalysis: offset=0, matchesThisPage=20, accumulatedTotal=20, pagination.total=57, "
            "totalMatches=60"));
        QVERIFY(rig.reporter.reports.isEmpty());
    }

    // One row for each type of failure. The type name is what the report must carry, while the
    // provider's visible behaviour is the same in all rows.
    void aFailedFirstLoadIsAnErrorAndReported_data()
    {
        QTest::addColumn<std::shared_ptr<const Failure>>("failure");
        QTest::addColumn<QString>("typeName");
        QTest::addRow("network") << offline() << "NetworkFailure";
        QTest::addRow("time-out") << std::shared_ptr<const Failure>(std::make_shared<TimeoutFailure>("slow"))
                                  << "TimeoutFailure";
        QTest::addRow("unauthorized") << std::shared_ptr<const Failure>(
            std::make_shared<UnauthorizedFailure>("Invalid authorization token", "UNAUTHORIZED"))
                                      << "UnauthorizedFailure";
        QTest::addRow("not found") << std::shared_ptr<const Failure>(
            std::make_shared<NotFoundFailure>("Game analysis unavailable (status 404)", "PLAYER_NOT_FOUND"))
                                   << "NotFoundFailure";
        QTest::addRow("validation") << std::shared_ptr<const Failure>(std::make_shared<ValidationFailure>("bad id"))
                                    << "ValidationFailure";
        QTest::addRow("unknown") << std::shared_ptr<const Failure>(
            std::make_shared<UnknownFailure>("An unknown error occurred"))
                                 << "UnknownFailure";
        // A repository that breaks its promise not to throw.
        QTest::addRow("thrown") << std::shared_ptr<const Failure>() << "UnknownFailure";
    }

    void aFailedFirstLoadIsAnErrorAndReported()
    {
        QFETCH(std::shared_ptr<const Failure>, failure);
        QFETCH(QString, typeName);
        Rig rig;
        rig.signIn();
        rig.load();
        // A null failure marks the "thrown" row, where the repository throws and the provider has
        // to make up a failure of its own.
        if (failure)
            rig.answer(0, failed(failure));
        else
            rig.breakCall(0);

        QCOMPARE(rig.provider.state(), GameAnalysisState::error);
        QVERIFY(rig.provider.failure());
        // Compares pointers: a returned failure is passed on as it is, without being wrapped or
        // copied. Only the thrown case gets a general message.
        if (failure)
            QCOMPARE(rig.provider.failure(), failure);
        else
            QCOMPARE(rig.provider.failure()->message(), QStringLiteral("An unknown error occurred"));
        // No list at all, which is different from an empty one: the player's matches are unknown,
        // not absent.
        QVERIFY(!rig.provider.matches());
        QCOMPARE(rig.reporter.reports.size(), 1);
        QCOMPARE(rig.reporter.reports[0].reason,
            QStringLiteral("Provider Error - GameAnalysisProvider.loadGameAnalysis failed"));
        QCOMPARE(rig.reporter.reports[0].error, rig.provider.failure()->message());
        QCOMPARE(rig.reporter.reports[0].failureType.toString(), typeName);
        // One change to loading and one to error; the report itself announces nothing more.
        QCOMPARE(rig.changed.count(), 2);
    }

    // A reload that fails keeps the page held; further pages follow it.
    void aLaterFailedLoadKeepsThePage()
    {
        Rig rig;
        rig.loadFirstPage();
        // Brings the list to 60 matches, so that the fall back to the first 20 after the failed
        // reload can be seen.
        rig.loadPages(2);
        const auto held = rig.provider.gameAnalysis();
        rig.load();
        rig.answer(rig.lastCall(), failed(offline()));

        // With a page still held the state returns to loaded, and the failure is available beside
        // it. A first load that fails has nothing to show and ends in error.
        QCOMPARE(rig.provider.state(), GameAnalysisState::loaded);
        QCOMPARE(rig.provider.gameAnalysis(), held);
        QVERIFY(*rig.provider.failure() == *offline());
        QCOMPARE(idsOf(*rig.provider.matches()), idRange(1, 20));
        QCOMPARE(rig.reporter.reports.size(), 1);
        rig.more();
        // The two further pages were dropped along with the reload, so paging resumes at 20 and
        // not at 60.
        QCOMPARE(rig.repository->calls.last().offset, 20);
    }

    void unrecordedReplaysAreNeverListed()
    {
        Rig rig;
        rig.signIn();
        rig.load();
        auto first = std::make_shared<GameAnalysisResponseModel>();
        first->matches = { unrecorded(1), unrecorded(2), unrecorded(3) };
        rig.answer(0, data(first));
        QCOMPARE(rig.provider.state(), GameAnalysisState::loaded);
        // The list exists but is empty: the history has loaded and holds nothing to show. Before
        // any load the optional itself would be empty.
        QVERIFY(rig.provider.matches().has_value());
        QVERIFY(rig.provider.matches()->empty());
        QVERIFY(rig.provider.recentMatches()->empty());
        QCOMPARE(rig.provider.matchesModel()->rowCount(), 0);
        // The unfiltered list keeps all three, so the filter applies to what is shown and not to
        // what is stored.
        QCOMPARE(rig.provider.allMatches().size(), 3u);

        // Another failure reason stays, to be shown with its message.
        auto mixed = std::make_shared<GameAnalysisResponseModel>();
        // Only match 4 drops out. Match 7 has the same words in capitals and stays, so the
        // comparison depends on case.
        mixed->matches = { unrecorded(4), match(5, "failed", QStringLiteral("parser_failed")), match(6),
            match(7, "FAILED", QStringLiteral("REPLAY_NEVER_RECORDED")) };
        rig.refresh();
        rig.answer(1, data(mixed));
        QCOMPARE(idsOf(*rig.provider.matches()), QStringList({ "5", "6", "7" }));
        QCOMPARE(idsOf(*rig.provider.recentMatches()), QStringList({ "5", "6", "7" }));
    }

    void furtherPagesFillAWindowOf200AndTheOffsetGoesOn()
    {
        Rig rig;
        rig.loadFirstPage();
        QSignalSpy resets(rig.provider.matchesModel(), &QAbstractItemModel::modelReset);
        // The first page and nine more make 20 + 9 * 20 = 200 matches, which fills the window
        // without dropping any.
        rig.loadPages(9);
        QCOMPARE(rig.repository->pageOffsets(), QList<qint64>({ 20, 40, 60, 80, 100, 120, 140, 160, 180 }));
        QCOMPARE(rig.repository->calls.last().limit, 20);
        QCOMPARE(rig.repository->calls.last().steamId, kPlayer);
        QCOMPARE(idsOf(rig.provider.allMatches()), idRange(1, 200));

        test::LogCapture log;
        rig.loadPages(1);
        QCOMPARE(rig.repository->calls.last().offset, 200);
        // The tenth further page brings matches 201 to 220, and the oldest 20 leave: 21 to 220
        // remain, again 200.
        QCOMPARE(idsOf(rig.provider.allMatches()), idRange(21, 200));
        QVERIFY(log.lines().contains("[GameAnalysis] loadMoreMatches: offset=200, matchesThisPage=20, "
                                     "accumulatedTotal=200, pagination.total=300"));
        QCOMPARE(rig.provider.pagination()->offset, 200);
        rig.loadPages(2);
        // The list now stays at 200 while the offset goes on to 220 and 240. An offset taken from
        // the length of the list would ask for 200 over and over.
        QCOMPARE(rig.repository->pageOffsets().mid(9), QList<qint64>({ 200, 220, 240 }));
        // Three pages beyond the limit push out 3 * 20 = 60 matches, so the window holds 61 to
        // 260.
        QCOMPARE(idsOf(rig.provider.allMatches()), idRange(61, 200));

        // The table's model followed page by page without starting over.
        GameAnalysisMatchListModel *model = rig.provider.matchesModel();
        QCOMPARE(model->count(), 200);
        QCOMPARE(model->data(model->index(0), GameAnalysisMatchListModel::MatchIdRole).toString(), "61");
        // A reset would make an attached view start over, so pages have to be added and removed as
        // rows.
        QCOMPARE(resets.count(), 0);
        // The first page is still what the graph shows.
        QCOMPARE(idsOf(*rig.provider.recentMatches()), idRange(1, 20));
    }

    void silentRefreshStartsOverFromTheFirstPage()
    {
        Rig rig;
        rig.loadFirstPage();
        rig.loadPages(2);
        rig.changed.clear();
        rig.refresh();
        QCOMPARE(rig.repository->calls.last().kind, QStringLiteral("refresh"));
        QCOMPARE(rig.provider.state(), GameAnalysisState::loaded);
        // While the refresh is under way the old list stays and nothing is announced. That is what
        // sets it apart from a normal load, which enters the loading state.
        QCOMPARE(rig.changed.count(), 0);

        // Ids from 1001 cannot be confused with the 60 matches held before, so any leftover would
        // show up in the comparison.
        const auto fresh = page(1001, 20, true);
        fresh->pagination.total = 99;
        rig.answer(rig.lastCall(), data(fresh));
        QCOMPARE(rig.provider.gameAnalysis(), fresh);
        QCOMPARE(idsOf(rig.provider.allMatches()), idRange(1001, 20));
        QCOMPARE(rig.provider.pagination(), fresh->pagination);
        rig.more();
        // The refresh replaced three pages with one, so the next offset is 20 again and not 60.
        QCOMPARE(rig.repository->calls.last().offset, 20);

        // A failed refresh changes, reports and announces nothing.
        Rig quiet;
        quiet.loadFirstPage();
        const auto held = quiet.provider.gameAnalysis();
        quiet.refresh();
        quiet.answer(quiet.lastCall(), failed(offline()));
        QCOMPARE(quiet.provider.gameAnalysis(), held);
        QVERIFY(!quiet.provider.failure());
        QCOMPARE(quiet.changed.count(), 0);
        QVERIFY(quiet.reporter.reports.isEmpty());

        // Skipped while a load runs.
        quiet.load();
        // Taken after the load has made its own call, so a further call could only come from the
        // refresh.
        const qsizetype calls = quiet.repository->calls.size();
        quiet.refresh();
        QCOMPARE(quiet.repository->calls.size(), calls);
    }

    void noFurtherPageIsAskedFor_data()
    {
        QTest::addColumn<QString>("when");
        for (const char *when : { "no more pages", "a page in flight", "loading", "initial", "error" })
            QTest::addRow("%s", when) << QString::fromLatin1(when);
    }

    // The "initial" row has no branch below, because a provider that is signed in but has not
    // loaded is already in the state it needs.
    void noFurtherPageIsAskedFor()
    {
        QFETCH(QString, when);
        Rig rig;
        rig.signIn();
        if (when == u"no more pages") {
            rig.load();
            rig.answer(0, data(page(1, 20, false)));
        } else if (when == u"a page in flight") {
            rig.loadFirstPage();
            // This request is left unanswered. The one made further down then meets it in flight
            // and must not be sent.
            rig.more();
        } else if (when == u"loading") {
            rig.loadFirstPage();
            rig.load();
        } else if (when == u"error") {
            rig.load();
            rig.answer(0, failed(offline()));
        }
        // Already true when a page is in flight, so the test compares with the earlier value and
        // does not expect false in every row.
        const bool loadingMore = rig.provider.isLoadingMore();
        const QList<qint64> before = rig.repository->pageOffsets();
        rig.changed.clear();
        rig.more();
        QCOMPARE(rig.repository->pageOffsets(), before);
        QCOMPARE(rig.provider.isLoadingMore(), loadingMore);
        QCOMPARE(rig.changed.count(), 0);
    }

    void aFailedOrBrokenFurtherPageKeepsTheList()
    {
        Rig rig;
        rig.loadFirstPage();
        rig.more();
        QVERIFY(rig.provider.isLoadingMore());
        // A returned failure of a further page ends quietly: the flag is cleared, the list stays
        // and nothing is reported.
        rig.answer(rig.lastCall(), failed(offline()));
        QVERIFY(!rig.provider.isLoadingMore());
        QVERIFY(rig.provider.hasMore());
        QCOMPARE(idsOf(rig.provider.allMatches()), idRange(1, 20));
        QVERIFY(rig.reporter.reports.isEmpty());

        rig.more();
        // The failed page did not move the offset, so the next attempt asks for 20 again and no
        // matches are skipped.
        QCOMPARE(rig.repository->pageOffsets(), QList<qint64>({ 20, 20 }));
        rig.breakCall(rig.lastCall());
        QVERIFY(!rig.provider.isLoadingMore());
        QCOMPARE(rig.provider.allMatches().size(), 20u);
        QCOMPARE(rig.reporter.reports.size(), 1);
        QCOMPARE(rig.reporter.reports[0].reason, QStringLiteral("GameAnalysisProvider.loadMoreMatches(offset=20)"));
        // A thrown error, unlike a returned failure, is reported, with the text of the exception
        // and the offset in the reason.
        QCOMPARE(rig.reporter.reports[0].error, QStringLiteral("socket closed"));
    }

    void answersForAReplacedListAreDropped()
    {
        // A further page that lands after a reload.
        Rig rig;
        rig.loadFirstPage();
        rig.more();
        // Remembered now, because lastCall() refers to another request as soon as the reload has
        // started.
        const int stalePage = rig.lastCall();
        rig.load();
        // The reload gives up the page at once. If the flag waited for the late answer, further
        // paging would be blocked until then.
        QVERIFY(!rig.provider.isLoadingMore());
        rig.answer(rig.lastCall(), data(page(501, 20)));
        // Matches 21 to 40 belong to the list from before the reload. They must not be added
        // behind 501 to 520.
        rig.answer(stalePage, data(page(21, 20, true, 20)));
        QCOMPARE(idsOf(rig.provider.allMatches()), idRange(501, 20));
        QVERIFY(!rig.provider.isLoadingMore());
        rig.more();
        // The late page is left out of the count as well: only the 20 matches of the reload are
        // behind this offset.
        QCOMPARE(rig.repository->calls.last().offset, 20);

        // ... or after a good refresh.
        Rig refreshed;
        refreshed.loadFirstPage();
        refreshed.more();
        const int pageCall = refreshed.lastCall();
        refreshed.refresh();
        refreshed.answer(refreshed.lastCall(), data(page(701, 20)));
        refreshed.answer(pageCall, data(page(21, 20, true, 20)));
        QCOMPARE(idsOf(refreshed.provider.allMatches()), idRange(701, 20));

        // Of two loads the one started last wins, whichever answers first.
        Rig twice;
        twice.signIn();
        twice.load();
        twice.load();
        twice.answer(0, data(page(1, 20)));
        // The first answer is ignored completely. It neither fills the list nor ends the loading
        // state, which now belongs to the second load.
        QCOMPARE(twice.provider.state(), GameAnalysisState::loading);
        QVERIFY(!twice.provider.gameAnalysis());
        twice.answer(1, data(page(301, 20)));
        QCOMPARE(idsOf(twice.provider.allMatches()), idRange(301, 20));

        // A refresh overtaken by a load.
        Rig overtaken;
        overtaken.loadFirstPage();
        overtaken.refresh();
        const int refreshCall = overtaken.lastCall();
        overtaken.load();
        overtaken.answer(overtaken.lastCall(), data(page(901, 20)));
        // The refresh answers after the newer load and is dropped, although it succeeded and
        // concerns the same player.
        overtaken.answer(refreshCall, data(page(1, 20)));
        QCOMPARE(idsOf(overtaken.provider.allMatches()), idRange(901, 20));

        // Nothing after dispose.
        Rig disposed;
        disposed.signIn();
        disposed.load();
        disposed.provider.dispose();
        disposed.changed.clear();
        disposed.answer(0, data(page(1, 20)));
        // The state stays as it was when dispose was called; the late answer no longer changes it.
        QCOMPARE(disposed.provider.state(), GameAnalysisState::loading);
        QCOMPARE(disposed.changed.count(), 0);
    }

    void aNewPlayerStartsFromNothing()
    {
        Rig rig;
        rig.loadFirstPage();
        rig.loadPages(1);
        rig.more();
        const int pageCall = rig.lastCall();
        // Started while the page is still in flight, so two requests are outstanding when the
        // player changes.
        rig.load();
        const int loadCall = rig.lastCall();

        rig.changed.clear();
        rig.provider.updateAuth(kToken, kOtherPlayer);
        // Everything is cleared in one step with a single notification, so a listener does not see
        // the new player beside the old matches.
        QCOMPARE(rig.changed.count(), 1);
        QCOMPARE(rig.provider.state(), GameAnalysisState::initial);
        QVERIFY(!rig.provider.gameAnalysis());
        QVERIFY(rig.provider.allMatches().empty());
        QVERIFY(!rig.provider.pagination());
        QVERIFY(!rig.provider.failure());
        QVERIFY(!rig.provider.currentSteamId());
        QVERIFY(!rig.provider.isLoadingMore());
        QVERIFY(!rig.provider.matches());
        QVERIFY(!rig.provider.recentMatches());
        QCOMPARE(rig.provider.matchesModel()->count(), 0);
        QVERIFY(rig.provider.needsRefresh(kPlayer));

        // The previous player's answers, late, are never shown.
        rig.answer(loadCall, data(page(1, 20)));
        rig.answer(pageCall, data(page(41, 20, true, 40)));
        QCOMPARE(rig.provider.state(), GameAnalysisState::initial);
        QVERIFY(!rig.provider.matches());

        rig.load(kOtherPlayer);
        rig.answer(rig.lastCall(), data(page(2001, 20)));
        QCOMPARE(idsOf(*rig.provider.matches()), idRange(2001, 20));

        // Signed out: cleared, and nothing is asked for any more.
        rig.provider.updateAuth(QString(), QString());
        QCOMPARE(rig.provider.state(), GameAnalysisState::initial);
        const qsizetype calls = rig.repository->calls.size();
        rig.load(kOtherPlayer);
        QCOMPARE(rig.repository->calls.size(), calls);
    }

    void listModelsShowTheListsByRole()
    {
        Rig rig;
        GameAnalysisMatchListModel *matches = rig.provider.matchesModel();
        GameAnalysisMatchListModel *recent = rig.provider.recentMatchesModel();
        const QHash<int, QByteArray> roles = matches->roleNames();
        // The views bind to these role names as text, so a renamed role would break them without
        // any compile error.
        for (const char *name : { "matchId", "heroId", "heroName", "role", "facet", "isRadiant", "result", "isWon",
                 "duration", "kills", "deaths", "assists", "kda", "netWorth", "coached", "quorvalisScore", "startTime",
                 "status", "failureReason" })
            QVERIFY2(!roles.keys(name).isEmpty(), name);

        rig.signIn();
        rig.load();
        auto first = std::make_shared<GameAnalysisResponseModel>();
        GameAnalysisMatchModel won = match(11);
        won.result = QStringLiteral("Won");
        won.facet = QStringLiteral("Spirit Siphon");
        won.netWorth = 12345;
        won.quorvalisScore = 6.5;
        // The unrecorded match stands in the middle, so row 1 must be match 13. A row number here
        // is a position in the filtered list and not in the response.
        first->matches = { won, unrecorded(12), match(13, "failed", QStringLiteral("parser_failed")) };
        // This response is built by hand, and without the flag the later call to more() would be
        // refused and isLoadingMore() would stay false.
        first->pagination.hasMore = true;
        QSignalSpy counts(matches, &GameAnalysisMatchListModel::countChanged);
        rig.answer(0, data(first));

        QCOMPARE(matches->count(), 2);
        QCOMPARE(recent->count(), 2);
        // The count goes from 0 to 2 in one step, so a bound view updates once and not once per
        // match.
        QCOMPARE(counts.count(), 1);
        const QModelIndex row0 = matches->index(0);
        QCOMPARE(row0.data(GameAnalysisMatchListModel::HeroNameRole).toString(), QStringLiteral("Hero 11"));
        QCOMPARE(row0.data(GameAnalysisMatchListModel::IsWonRole).toBool(), true);
        QCOMPARE(row0.data(GameAnalysisMatchListModel::NetWorthRole).toLongLong(), 12345);
        QCOMPARE(row0.data(GameAnalysisMatchListModel::QuorvalisScoreRole).toDouble(), 6.5);
        QCOMPARE(row0.data(GameAnalysisMatchListModel::FacetRole).toString(), QStringLiteral("Spirit Siphon"));
        const QModelIndex row1 = matches->index(1);
        // Match 13 has no facet, and the model answers with an invalid variant instead of an empty
        // text, so a view can tell "none" from a value.
        QVERIFY(!row1.data(GameAnalysisMatchListModel::FacetRole).isValid());
        QCOMPARE(row1.data(GameAnalysisMatchListModel::FailureReasonRole).toString(), QStringLiteral("parser_failed"));

        // A notification that leaves the lists as they were moves no row.
        QSignalSpy resets(matches, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(matches, &QAbstractItemModel::rowsInserted);
        rig.more();
        QVERIFY(rig.provider.isLoadingMore());
        // Starting a further page changes only the loading flag. Rows that were reset or inserted
        // here would disturb a view although the list is the same.
        QCOMPARE(resets.count() + inserted.count(), 0);

        // A refresh with other matches is another list.
        rig.answer(rig.lastCall(), failed(offline()));
        rig.refresh();
        rig.answer(rig.lastCall(), data(page(31, 3)));
        // Matches 31 to 33 share nothing with the rows held before, so the model resets once,
        // unlike the growing pages, which keep the rows they have.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(matches->data(matches->index(2), GameAnalysisMatchListModel::MatchIdRole).toString(), "33");
        QCOMPARE(recent->count(), 3);
    }
};

QTEST_GUILESS_MAIN(TestGameAnalysisProvider)
#include "tst_game_analysis_provider.moc"
