// The match history repository with its real sources against a loopback
// statistics backend: every answer the backend gives or should never give,
// with and without a stored first page, and the page it leaves stored. Time
// runs on a manual clock, so the client's retries and time-outs pass at once
// and can be measured.

#include "core/errors/failure.h"
#include "core/network/backend_http_client.h"
#include "core/network/network_failure_reporter.h"
#include "data/repositories/game_analysis_repository_impl.h"
#include "support/loopback_http_server.h"
#include "support/manual_clock.h"
#include "support/memory_cache_box.h"
#include "support/repository_probes.h"
#include "support/stubbed_error_reporting.h"
#include "support/task_probe.h"

#include <QFile>
#include <QTcpServer>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

// Drives the repository through its public calls and judges each result by a short verdict: fresh,
// cached, or the failure's kind and code. A test scripts the server's answer, may put a page into
// the memory cache, and then passes the call to run(), which waits for it while pushing the manual
// clock forward. Afterwards it looks at three things: the result, the requests the server saw and
// the text left in the cache. init() renews server, cache and sink before each row, while the
// clock simply runs on.
const QString kToken = QStringLiteral("history-token-0123456789");
const QString kSteamId = QStringLiteral("76561198000000042");
// Holds the same id as kSteamId and kPath. The three change together, or the tests look up a key
// and a route that the repository does not use.
const QString kKey = QStringLiteral("game_analysis_76561198000000042");
const QString kPath = QStringLiteral("/stats/player/76561198000000042/history");

QByteArray documentFile(const QString &name)
{
    QFile file(QStringLiteral(QUORVALIS_PLAYER_DOCUMENTS_DIR "/") + name);
    // Stops the whole program: an empty body would otherwise pass for an answer of the backend,
    // like the one in the "200 empty" row.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing generated document %s", qPrintable(name));
    return file.readAll();
}

// The stored form of a page: its toJsonString text.
QString stored(const QByteArray &bytes)
{
    // Goes through the model and back, so comparisons are not upset by spacing or key order in the
    // document files.
    return QString::fromUtf8(GameAnalysisResponseModel::fromJsonString(bytes).toJsonString());
}

// A body of valid JSON above the test client's body cap.
QByteArray oversizeBody()
{
    // 300 * 1024 is 307,200 bytes against the cap of 262,144 set in repository(). As the JSON is
    // valid, only the cap can make this answer fail.
    return "{\"steam_id\":\"" + QByteArray(300 * 1024, 'x') + "\"}";
}

} // namespace

// Lets a test table carry ScriptedResponse in a column. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(quorvalis::test::ScriptedResponse)

class TestGameAnalysisRepository : public QObject
{
    Q_OBJECT

    ManualClock m_clock;
    std::unique_ptr<LoopbackHttpServer> m_server;
    // Registered by address in init(), so it must be taken out again before this object goes.
    RecordingNetworkFailureSink m_sink;
    // Shared by all repositories a test builds, so a page stored by one call is there for the
    // next.
    MemoryCacheBox m_cache;
    // Read at the time of the call, not when the repository is built.
    bool m_online = true;

    // Builds the whole chain anew on each call: client, both data sources, repository. Only the
    // cache, the server and the clock carry over from one call to the next. `base` replaces the
    // loopback server's address for tests that need one where nobody answers.
    std::shared_ptr<GameAnalysisRepositoryImpl> repository(std::optional<QUrl> base = std::nullopt)
    {
        BackendHttpEnvironment environment;
        environment.clock = &m_clock;
        // Holds the jitter at its middle, so the retry waits come out as the exact 1, 3 and 7
        // seconds that timing() counts on.
        environment.random = [] { return 0.5; };
        environment.recordOperation = [](const QString &, double, bool) {};
        auto client = std::make_shared<BackendHttpClient>(
            base.value_or(m_server->baseUrl()).toString() + QStringLiteral("/stats"), environment);
        // Set on the client, so it goes out with each request; failureTable checks that retries
        // carry it as well.
        client->client().options().headers.set("X-API-Key", kToken.toUtf8());
        client->client().options().maxBodyBytes = 256 * 1024;
        return std::make_shared<GameAnalysisRepositoryImpl>(std::make_shared<GameAnalysisRemoteDataSourceImpl>(client),
            std::make_shared<GameAnalysisLocalDataSourceImpl>(m_cache.store<GameAnalysisLocalDataSourceImpl::Store>()),
            NetworkInfo([this]() -> QCoro::Task<bool> { co_return m_online; }));
    }

    // Runs the call with virtual time moving on at up to twenty times real
    // time; `elapsed` gets the virtual time it took.
    GameAnalysisResult run(QCoro::Task<GameAnalysisResult> task, std::chrono::milliseconds *elapsed = nullptr)
    {
        // The clock is not reset between tests, so only the difference between two readings means
        // anything.
        const std::chrono::milliseconds start = m_clock.monotonic();
        auto outcome = startTask(std::move(task));
        // Real time, as a guard against a call that never ends. The 30 s receive limit takes some
        // 300 rounds, which is a few real seconds at most.
        QDeadlineTimer deadline(60s);
        while (!outcome->done && !deadline.hasExpired()) {
            QTest::qWait(5);
            // Looked at again after the wait, so that a call which has just finished is not
            // charged another 100 ms.
            if (!outcome->done)
                m_clock.advance(100ms);
        }
        // There is no result to hand back, and the unfinished call still uses this object's
        // members, so the program stops here.
        if (!outcome->done)
            qFatal("the call did not finish");
        // Raised again in the test that made the call; such a call has no value to move out below.
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        if (elapsed)
            *elapsed = m_clock.monotonic() - start;
        return std::move(*outcome->value);
    }

    // The temporary repository lives until the return statement is done, so it outlasts the call.
    // callOutlivesItsRepository tests the other case.
    GameAnalysisResult getGameAnalysis(const QString &steamId = kSteamId)
    {
        return run(repository()->getGameAnalysis(steamId));
    }

    // Sets the standing answer for the one history path and replaces the one before. Answers
    // queued with enqueue(), as in timing(), are used up first.
    void answer(ScriptedResponse response) { m_server->setRoute("GET", kPath, std::move(response)); }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->listen());
        // Clears the entries and also failWrites, which failedCacheWriteStillAnswersThePage leaves
        // switched on.
        m_cache = {};
        m_online = true;
        m_sink.reports.clear();
        // Gives each row the same starting point, as noConnection expects a connection warning in
        // both of its rows.
        resetNetworkFailureWarnings();
        setNetworkFailureSink(&m_sink);
    }

    void cleanup()
    {
        setNetworkFailureSink(nullptr);
        m_server.reset();
    }

    void failureTable_data()
    {
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<bool>("withCopy");
        QTest::addColumn<QString>("expected");

        // The server takes the request and stays silent, so the client's own receive limit has to
        // end the call.
        ScriptedResponse hang;
        hang.hang = true;
        struct Row
        {
            const char *name;
            ScriptedResponse response;
            // Without a stored page.
            const char *expected;
            // The stored page stands in for the failure.
            bool fallsBack;
        };
        // The split in fallsBack: answers that settle the matter (400, 401, 404, 410) are passed
        // on even if a page is stored, while a server error, silence or an unreadable body lets
        // the stored page stand in.
        const Row rows[] = {
            { "200 page", ScriptedResponse::json(200, documentFile("history_page_0.json")), "fresh", false },
            { "400", ScriptedResponse::json(400, "{}"), "Validation INVALID_STEAM_ID", false },
            { "401", ScriptedResponse::json(401, "{}"), "Unauthorized UNAUTHORIZED", false },
            { "404", ScriptedResponse::json(404, "{}"), "NotFound PLAYER_NOT_FOUND", false },
            { "410", ScriptedResponse::json(410, "{}"), "NotFound PLAYER_NOT_FOUND", false },
            { "500", ScriptedResponse::json(500, "{}"), "Unknown -", true },
            { "time-out", hang, "Network -", true },
            { "200 empty", ScriptedResponse::json(200, ""), "Unknown -", true },
            { "200 null", ScriptedResponse::json(200, "null"), "Unknown -", true },
            { "200 list", ScriptedResponse::json(200, "[{\"matches\":[]}]"), "Unknown -", true },
            // Bytes that are no JSON within the caps are the client's format
            // error.
            { "malformed", ScriptedResponse::json(200, "{\"matches\":[{\"match_id\":1,"), "Network NO_CONNECTION",
                true },
            { "600 deep",
                ScriptedResponse::json(200, "{\"stats\":" + QByteArray(600, '[') + QByteArray(600, ']') + "}"),
                "Network NO_CONNECTION", true },
            { "1e400", ScriptedResponse::json(200, "{\"matches\":[{\"gpm\":1e400}]}"), "Network NO_CONNECTION", true },
            { "oversize", ScriptedResponse::json(200, oversizeBody()), "Network NO_CONNECTION", true },
            // JSON of the wrong kinds for the records.
            { "matches not a list", ScriptedResponse::json(200, "{\"matches\":{\"0\":{}}}"), "Unknown -", true },
            { "a match not an object", ScriptedResponse::json(200, "{\"matches\":[1]}"), "Unknown -", true },
            { "pagination a list", ScriptedResponse::json(200, "{\"pagination\":[20]}"), "Unknown -", true },
            { "steam id an object", ScriptedResponse::json(200, "{\"steam_id\":{}}"), "Unknown -", true },
        };
        // Each row runs twice, without and with a stored page, so 18 rows make 36 tests. "200
        // page" does not fall back and therefore expects "fresh" both times.
        for (const Row &row : rows) {
            QTest::addRow("%s", row.name) << row.response << false << QString::fromLatin1(row.expected);
            QTest::addRow("%s, page stored", row.name)
                << row.response << true
                << (row.fallsBack ? QStringLiteral("cached") : QString::fromLatin1(row.expected));
        }
    }

    void failureTable()
    {
        QFETCH(ScriptedResponse, response);
        QFETCH(bool, withCopy);
        QFETCH(QString, expected);

        // The page at offset 20, unlike the page at offset 0 that the server gives, so the stored
        // page and a fresh one can be told apart.
        const QString copy = stored(documentFile(QStringLiteral("history_page_20.json")));
        if (withCopy)
            m_cache.entries.insert(kKey, copy);
        answer(response);

        const GameAnalysisResult result = getGameAnalysis();
        QCOMPARE(verdict(result), expected);

        // Asked for the first page of 20 on the one path, with the session's
        // key (retried ones too).
        QVERIFY(m_server->requestCount() > 0);
        for (const RecordedRequest &request : m_server->requests()) {
            QCOMPARE(request.path, kPath);
            QCOMPARE(request.query, QStringLiteral("limit=20&offset=0"));
            QCOMPARE(request.header("X-API-Key"), kToken.toUtf8());
        }

        // A fresh page must replace the stored one, and the stored text must match both the
        // returned data and the body sent. The checks after this block concern failures, hence the
        // early return.
        if (expected == u"fresh") {
            QCOMPARE(result.data->matches.size(), size_t(20));
            QCOMPARE(m_cache.entries.value(kKey), QString::fromUtf8(result.data->toJsonString()));
            QCOMPARE(m_cache.entries.value(kKey), stored(response.body()));
            return;
        }
        // A failure leaves the stored page as it was.
        QCOMPARE(m_cache.entries.value(kKey), withCopy ? copy : QString());
        // Only rows that fell back get here with data, and it has to be the very page put into the
        // cache.
        if (result.data)
            QCOMPARE(QString::fromUtf8(result.data->toJsonString()), copy);
        // The status is taken from the row's name: "410, page stored" gives 410. Rows that expect
        // NotFound must therefore begin with their status.
        if (expected.startsWith(u"NotFound"))
            QCOMPARE(result.failure->message(),
                QStringLiteral("Game analysis unavailable (status %1)")
                    .arg(QString::fromUtf8(QTest::currentDataTag()).left(3)));
        // Matches the plain row only; with a page stored, the same time-out is answered from the
        // cache.
        if (QByteArray(QTest::currentDataTag()) == "time-out")
            QCOMPARE(result.failure->message(), QStringLiteral("Request timeout while fetching game analysis"));
    }

    void noConnection_data()
    {
        QTest::addColumn<bool>("withCopy");
        QTest::addRow("without a copy") << false;
        QTest::addRow("with a copy") << true;
    }

    void noConnection()
    {
        QFETCH(bool, withCopy);
        if (withCopy)
            m_cache.entries.insert(kKey, stored(documentFile(QStringLiteral("history_page_0.json"))));
        const GameAnalysisResult result = run(repository(refusedBase())->getGameAnalysis(kSteamId));
        QCOMPARE(verdict(result), withCopy ? QStringLiteral("cached") : QStringLiteral("Network NO_CONNECTION"));
        // Checked in both rows: the lost connection is reported even when the stored page hides it
        // from the caller.
        QVERIFY(!m_sink.reports.filter(QStringLiteral("Network failure: connection")).isEmpty());
    }

    // Offline, nothing is asked: the first page is the stored one or a
    // failure; refreshes and further pages never look at the stored page.
    void offline()
    {
        m_online = false;
        // A good answer is waiting, so a request sent in spite of being offline would come back as
        // "fresh" and raise the count checked at the end.
        answer(ScriptedResponse::json(200, documentFile("history_page_0.json")));
        const GameAnalysisResult none = getGameAnalysis();
        QCOMPARE(verdict(none), QStringLiteral("Network -"));
        QCOMPARE(none.failure->message(), QStringLiteral("No internet connection"));

        m_cache.entries.insert(kKey, stored(documentFile(QStringLiteral("history_page_20.json"))));
        const GameAnalysisResult copy = getGameAnalysis();
        QCOMPARE(verdict(copy), QStringLiteral("cached"));
        // Offset 20 can only come from the cache, since the server's page starts at 0.
        QCOMPARE(copy.data->pagination.offset, 20);
        // The stored page from above is still there, yet neither of these two calls may answer
        // with it.
        QCOMPARE(verdict(run(repository()->refreshGameAnalysis(kSteamId))), QStringLiteral("Network -"));
        QCOMPARE(verdict(run(repository()->getGameAnalysisPage(kSteamId, 20, 20))), QStringLiteral("Network -"));
        QCOMPARE(m_server->requestCount(), 0);
    }

    // A refresh stores the first page but never falls back to it; a further
    // page asks for 20 at its offset and is never stored.
    void refreshAndFurtherPages()
    {
        // A stored page is present throughout, so each failure below also shows that these calls
        // leave it alone.
        const QString copy = stored(documentFile(QStringLiteral("history_page_20.json")));
        m_cache.entries.insert(kKey, copy);
        answer(ScriptedResponse::json(500, "{}"));
        QCOMPARE(verdict(run(repository()->refreshGameAnalysis(kSteamId))), QStringLiteral("Unknown -"));
        ScriptedResponse hang;
        hang.hang = true;
        answer(hang);
        QCOMPARE(verdict(run(repository()->refreshGameAnalysis(kSteamId))), QStringLiteral("Network -"));
        QCOMPARE(verdict(run(repository()->getGameAnalysisPage(kSteamId, 20, 40))), QStringLiteral("Network -"));
        answer(ScriptedResponse::json(404, "{}"));
        QCOMPARE(verdict(run(repository()->getGameAnalysisPage(kSteamId, 20, 40))),
            QStringLiteral("NotFound PLAYER_NOT_FOUND"));
        QCOMPARE(m_cache.entries.value(kKey), copy);

        // Empties the list so that constFirst() below is the request for the further page.
        m_server->clearRequests();
        answer(ScriptedResponse::json(200, documentFile("history_page_40.json")));
        // A limit of 50 is asked for, but 20 goes out; the offset of 200 is passed on unchanged.
        const GameAnalysisResult page = run(repository()->getGameAnalysisPage(kSteamId, 50, 200));
        QCOMPARE(verdict(page), QStringLiteral("fresh"));
        // The offset in the result is the one in the backend's document, 40, and not the 200 that
        // was asked for.
        QCOMPARE(page.data->pagination.offset, 40);
        QCOMPARE(m_server->requests().constFirst().query, QStringLiteral("limit=20&offset=200"));
        QCOMPARE(m_cache.entries.value(kKey), copy);

        answer(ScriptedResponse::json(200, documentFile("history_page_0.json")));
        QCOMPARE(verdict(run(repository()->refreshGameAnalysis(kSteamId))), QStringLiteral("fresh"));
        QCOMPARE(m_server->requests().constLast().query, QStringLiteral("limit=20&offset=0"));
        // Only now does the stored text change: a successful refresh puts the first page in its
        // place.
        QCOMPARE(m_cache.entries.value(kKey), stored(documentFile(QStringLiteral("history_page_0.json"))));
    }

    // The client's own retries and limits, measured in virtual time.
    void timing_data()
    {
        QTest::addColumn<QList<ScriptedResponse>>("answers");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("seconds");

        // Retried by the client, up to three times after the first try. That is why four of these
        // make four requests and the last one becomes the answer.
        const ScriptedResponse busy = ScriptedResponse::json(503, "{}");
        const ScriptedResponse page = ScriptedResponse::json(200, documentFile("history_page_0.json"));
        ScriptedResponse hang;
        hang.hang = true;
        // Waits of 1 s and 3 s (the jitter is held at its middle).
        QTest::addRow("503, 503, 200") << QList { busy, busy, page } << "fresh" << 3 << 4;
        // Waits of 1, 3 and 7 s, then the last 503 is the answer.
        QTest::addRow("503 four times") << QList { busy, busy, busy, busy } << "Unknown -" << 4 << 11;
        // One try, given up by the client's 30 s receive limit.
        QTest::addRow("silent server") << QList { hang } << "Network -" << 1 << 30;
    }

    void timing()
    {
        QFETCH(QList<ScriptedResponse>, answers);
        QFETCH(QString, expected);
        QFETCH(int, requests);
        QFETCH(int, seconds);
        // Queued in order, one answer per try.
        for (const ScriptedResponse &response : answers)
            m_server->enqueue("GET", kPath, response);
        // Takes over once the queue is empty. A try beyond the expected ones gets an answer at
        // once and shows in the request count.
        answer(ScriptedResponse::json(200, "{\"unexpected\":true}"));

        std::chrono::milliseconds elapsed { 0 };
        const GameAnalysisResult result = run(repository()->getGameAnalysis(kSteamId), &elapsed);
        QCOMPARE(verdict(result), expected);
        QCOMPARE(m_server->requestCount(), requests);
        // Never early, and less than a second late. run() moves in steps of 100 ms and the real
        // round trips take a few of them, so a wait of 4 s may measure 4.3 s.
        QVERIFY2(elapsed >= std::chrono::seconds(seconds) && elapsed < std::chrono::seconds(seconds) + 1s,
            qPrintable(QString::number(elapsed.count())));
    }

    // A new session drops the repository and its sources while a call is on
    // the wire; the call ends on what it started with.
    void callOutlivesItsRepository()
    {
        ScriptedResponse late = ScriptedResponse::json(200, documentFile("history_page_0.json"));
        // Holds the answer back, so the call is still waiting when its repository is gone.
        late.headerDelay = 50ms;
        answer(late);
        // A QCoro task starts at once, and the temporary repository is released at the end of this
        // line. The call must keep alive whatever it still needs, the cache write included.
        QCoro::Task<GameAnalysisResult> call = repository()->getGameAnalysis(kSteamId);
        const GameAnalysisResult result = run(std::move(call));
        QCOMPARE(verdict(result), QStringLiteral("fresh"));
        QCOMPARE(m_cache.entries.value(kKey), QString::fromUtf8(result.data->toJsonString()));
    }

    // The Steam id goes into the path: one that is not digits sends nothing.
    void badSteamIdSendsNothing_data()
    {
        QTest::addColumn<QString>("steamId");
        QTest::addRow("empty") << "";
        // Put into the path as it stands, this would lead to another route, and the next row would
        // add a query of its own.
        QTest::addRow("path") << "765/../1";
        QTest::addRow("query") << "765?x=1";
        // As long as a real id, with a letter only in the last place, so a check of the length
        // alone would let it through.
        QTest::addRow("letter") << "7656119800000004a";
    }

    void badSteamIdSendsNothing()
    {
        QFETCH(QString, steamId);
        // Answers on any path, because a bad id would miss the route set by answer(). A request
        // that slipped out would thus come back as a fresh page.
        m_server->setFallback(ScriptedResponse::json(200, documentFile("history_page_0.json")));
        QCOMPARE(verdict(getGameAnalysis(steamId)), QStringLiteral("Validation INVALID_STEAM_ID"));
        QCOMPARE(verdict(run(repository()->getGameAnalysisPage(steamId, 20, 20))),
            QStringLiteral("Validation INVALID_STEAM_ID"));
        QCOMPARE(m_server->requestCount(), 0);
        QVERIFY(m_cache.entries.isEmpty());
    }

    // A first page whose copy cannot be written is still answered, fresh;
    // the write is reported.
    void failedCacheWriteStillAnswersThePage()
    {
        StubbedErrorReporting reporting(m_clock, true);
        SentryService::setInstance(&reporting.sentry());
        // The older page at offset 20 is in the cache, so offset 0 in both results proves that
        // they came from the server.
        m_cache.entries.insert(kKey, stored(documentFile(QStringLiteral("history_page_20.json"))));
        m_cache.failWrites = true;
        answer(ScriptedResponse::json(200, documentFile("history_page_0.json")));
        const GameAnalysisResult first = getGameAnalysis();
        const GameAnalysisResult refreshed = run(repository()->refreshGameAnalysis(kSteamId));
        const QList<Json> events = reporting.events(6);
        // Taken out before the first check: a failed check leaves the test at once, and
        // `reporting` ends with it.
        SentryService::setInstance(nullptr);
        for (const GameAnalysisResult &result : { first, refreshed }) {
            QCOMPARE(verdict(result), QStringLiteral("fresh"));
            QCOMPARE(result.data->pagination.offset, 0);
        }
        QVERIFY(reported(events, QStringLiteral("Storage Error - GameAnalysisLocalDataSource.cacheGameAnalysis")));
        QVERIFY(reported(events, QStringLiteral("Cache Error - Key: ") + kKey));
        // Both calls meet the same failed write, and each reports it under its own name.
        QVERIFY(reported(events, QStringLiteral("Repository Error - GameAnalysisRepository.getGameAnalysis")));
        QVERIFY(reported(events, QStringLiteral("Repository Error - GameAnalysisRepository.refreshGameAnalysis")));
    }

    // What the failures leave in error reports; a stored page that no longer
    // reads counts as none and stays stored.
    void reports()
    {
        StubbedErrorReporting reporting(m_clock, true);
        SentryService::setInstance(&reporting.sentry());
        // JSON cut off in the middle, so the stored page cannot be read back.
        m_cache.entries.insert(kKey, QStringLiteral("{\"matches\":"));
        answer(ScriptedResponse::json(500, "{}"));
        // With nothing readable to fall back on, the caller gets the failure of the 500 itself and
        // not one about the cache.
        QCOMPARE(verdict(getGameAnalysis()), QStringLiteral("Unknown -"));
        QCOMPARE(m_cache.entries.value(kKey), QStringLiteral("{\"matches\":"));

        // Valid JSON within the caps, so the client accepts it and the failure only arises when
        // the records are read.
        answer(ScriptedResponse::json(200, "{\"matches\":7}"));
        const GameAnalysisResult unexpected = run(repository()->getGameAnalysisPage(kSteamId, 20, 20));
        QCOMPARE(verdict(unexpected), QStringLiteral("Unknown -"));
        QCOMPARE(unexpected.failure->message(), QStringLiteral("An unknown error occurred"));

        const QList<Json> events = reporting.events(6);
        SentryService::setInstance(nullptr);
        QVERIFY(reported(events, QStringLiteral("Storage Error - GameAnalysisLocalDataSource.getCachedGameAnalysis")));
        QVERIFY(reported(events, QStringLiteral("Repository Error - GameAnalysisRepository.getGameAnalysis")));
        QVERIFY(reported(events, QStringLiteral("Unexpected error - GameAnalysisRemoteDataSource.fetchGameAnalysis")));
        QVERIFY(reported(events, QStringLiteral("GameAnalysisRepository.getGameAnalysisPage")));
        // The request's path is part of the reports too, which tells the maintainer which route
        // failed.
        QVERIFY(reported(events, QStringLiteral("/player/76561198000000042/history")));
    }
};

// The server, the client and the waits need an event loop but no display, so a core application is
// enough.
QTEST_GUILESS_MAIN(TestGameAnalysisRepository)
#include "tst_game_analysis_repository.moc"
