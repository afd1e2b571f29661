// The profile repository with its real sources against a loopback stub of
// the statistics backend: every answer the backend gives or should never
// give, with and without a stored copy, and the copy it leaves. Time runs on
// a manual clock, so tries, waits and limits pass at once.

#include "core/network/backend_http_client.h"
#include "data/models/player_stats/player_stats_reader.h"
#include "data/repositories/player_stats_repository_impl.h"
#include "support/debug_categories.h"
#include "support/log_capture.h"
#include "support/loopback_http_server.h"
#include "support/manual_clock.h"
#include "support/memory_cache_box.h"
#include "support/repository_probes.h"
#include "support/stubbed_error_reporting.h"
#include "support/task_probe.h"

#include <QFile>
#include <QTest>
#include <QUrlQuery>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

const QByteArray kToken = "stats-token-0123456789";
const QString kSteamId = QStringLiteral("76561198000000042");
const QString kKey = QStringLiteral("player_ai_performance_summary_76561198000000042");
const QString kPath = QStringLiteral("/stats-api-dev/player/76561198000000042");

QByteArray documentFile(const QString &name)
{
    QFile file(QStringLiteral(QUORVALIS_PLAYER_DOCUMENTS_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing generated document %s", qPrintable(name));
    return file.readAll();
}

// The stored form of a profile: its cache-form text.
QString storedForm(const QByteArray &bytes)
{
    const PlayerStatsDecodeResult decoded = decodePlayerStats(bytes);
    if (!decoded.ok())
        qFatal("a profile fixture did not decode");
    return QString::fromUtf8(decoded.document->toJsonString());
}

// An older copy, told apart from the fresh fixture by its name.
QString olderCopy()
{
    return storedForm(R"({"player_name":"Stored Sam","rank_info":42})");
}

ScriptedResponse status(int code)
{
    return ScriptedResponse::json(code, R"({"detail":"nope"})");
}

ScriptedResponse body(const QByteArray &bytes)
{
    return ScriptedResponse::json(200, bytes);
}

ScriptedResponse hanging()
{
    ScriptedResponse response;
    response.hang = true;
    return response;
}

// A body that runs past the client's 32 MiB cap.
ScriptedResponse oversize()
{
    ScriptedResponse response = ScriptedResponse::json(200, "{\"player_name\":\"");
    response.endlessChunk = QByteArray(256 * 1024, 'a');
    response.endlessLimit = 40 * 1024 * 1024;
    response.sendContentLength = false;
    return response;
}

struct Script
{
    QList<ScriptedResponse> answers;
};

} // namespace

Q_DECLARE_METATYPE(Script)

class TestPlayerStatsRepository : public QObject
{
    Q_OBJECT

    ManualClock m_clock;
    std::unique_ptr<LoopbackHttpServer> m_server;
    RecordingNetworkFailureSink m_sink;
    MemoryCacheBox m_cache;
    bool m_online = true;

    std::shared_ptr<PlayerStatsRepositoryImpl> repository(std::optional<QUrl> base = std::nullopt)
    {
        BackendHttpEnvironment environment;
        environment.clock = &m_clock;
        environment.random = [] { return 0.5; };
        environment.recordOperation = [](const QString &, double, bool) {};
        auto client = std::make_shared<BackendHttpClient>(
            base.value_or(m_server->baseUrl()).toString() + QStringLiteral("/stats-api-dev"), environment);
        client->client().options().headers.set("X-API-Key", kToken);
        return std::make_shared<PlayerStatsRepositoryImpl>(
            std::make_shared<PlayerStatsRemoteDataSourceImpl>(client, m_clock),
            std::make_shared<PlayerLocalDataSourceImpl>(m_cache.store<PlayerLocalDataSourceImpl::Store>()),
            NetworkInfo([this]() -> QCoro::Task<bool> { co_return m_online; }));
    }

    // Runs the load with virtual time moving on at up to twenty times real
    // time: waits and limits pass in a fraction of their length.
    PlayerStatsResult load(const QString &steamId = kSteamId, std::optional<QUrl> base = std::nullopt)
    {
        auto outcome = startTask(repository(base)->getPlayerStats(steamId));
        QDeadlineTimer deadline(60s);
        while (!outcome->done && !deadline.hasExpired()) {
            QTest::qWait(5);
            m_clock.advance(100ms);
        }
        if (!outcome->done)
            qFatal("the load did not finish");
        return std::move(*outcome->value);
    }

    // Waits (in real time) until the next timer is `wait` ahead, then lets
    // all of it but the last millisecond pass.
    bool nearlyPass(std::chrono::milliseconds wait)
    {
        QDeadlineTimer deadline(5s);
        while (m_clock.nextDueIn() != wait && !deadline.hasExpired())
            QTest::qWait(2);
        if (m_clock.nextDueIn() != wait) {
            qWarning("next timer due in %lld ms, not %lld", qlonglong(m_clock.nextDueIn().value_or(-1ms).count()),
                qlonglong(wait.count()));
            return false;
        }
        m_clock.advance(wait - 1ms);
        QTest::qWait(20);
        return true;
    }

private Q_SLOTS:
    void initTestCase() { forceDebugCategory("quorvalis.playerstats"); }

    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->listen());
        // A try nobody scripted is a fault of the sequence.
        m_server->setRoute("GET", kPath, ScriptedResponse::json(418, R"({"detail":"unscripted try"})"));
        m_cache = {};
        m_online = true;
        m_sink.reports.clear();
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
        QTest::addColumn<Script>("script");
        QTest::addColumn<bool>("withCopy");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("tries");
        QTest::addColumn<QString>("report");

        const QByteArray complete = documentFile(QStringLiteral("profile_complete.json"));
        const auto hostile = [](const char *name) {
            return body(documentFile(QStringLiteral("hostile_%1.json").arg(QLatin1String(name))));
        };
        struct Row
        {
            const char *name;
            Script script;
            // Without a stored copy; with one, every failure but a refusal
            // gives the copy.
            const char *expected;
            int tries;
            const char *report;
        };
        const Row rows[] = {
            { "200", { { body(complete) } }, "fresh", 1, "" },
            { "503, 503, 200", { { status(503), status(503), body(complete) } }, "fresh", 3, "" },
            { "the client's 429 wait still applies", { { status(429).withHeader("Retry-After", "2"), body(complete) } },
                "fresh", 2, "" },
            { "502 x 3", { { status(502), status(502), status(502) } }, "Server 502", 3,
                "Network failure: server-error" },
            { "503 x 3", { { status(503), status(503), status(503) } }, "Server 503", 3,
                "Network failure: server-error" },
            { "504 x 3", { { status(504), status(504), status(504) } }, "Server 504", 3,
                "Network failure: server-error" },
            { "500, no retry", { { status(500) } }, "Server 500", 1, "Network failure: server-error" },
            { "400", { { status(400) } }, "Validation INVALID_STEAM_ID", 1, "API Error - Player Stats" },
            { "401", { { status(401) } }, "Unauthorized UNAUTHORIZED", 1, "Network failure: auth-rejected" },
            { "404", { { status(404) } }, "NotFound PLAYER_NOT_FOUND", 1, "Network failure: not-found" },
            { "410", { { status(410) } }, "NotFound PLAYER_NOT_FOUND", 1, "Network failure: not-found" },
            { "503 then 404", { { status(503), status(404) } }, "NotFound PLAYER_NOT_FOUND", 2,
                "Network failure: not-found" },
            { "silent server", { { hanging(), hanging(), hanging() } }, "Network -", 3, "Network failure: timeout" },
            { "200 null", { { hostile("null_body") } }, "Server EMPTY_RESPONSE", 1, "" },
            { "200 empty", { { body({}) } }, "Server EMPTY_RESPONSE", 1, "" },
            { "204", { { ScriptedResponse::text(204, {}) } }, "Server EMPTY_RESPONSE", 1, "" },
            // Bodies that are no profile are not retried.
            { "truncated", { { hostile("truncated") } }, "Server UNKNOWN", 1, "" },
            { "600 deep", { { hostile("deep_600") } }, "Server UNKNOWN", 1, "" },
            { "1e400", { { hostile("huge_exponent") } }, "Server UNKNOWN", 1, "" },
            { "invalid UTF-8", { { hostile("invalid_utf8") } }, "Server UNKNOWN", 1, "" },
            { "trailing text", { { hostile("trailing_text") } }, "Server UNKNOWN", 1, "" },
            { "bad atom in a raw object", { { hostile("bad_atom_in_raw") } }, "Server UNKNOWN", 1, "" },
            { "a list", { { hostile("not_an_object") } }, "Server UNKNOWN", 1, "" },
            { "a text", { { body(R"("profile")") } }, "Server UNKNOWN", 1, "" },
            { "a number for a text", { { body(R"({"player_name":42})") } }, "Server UNKNOWN", 1, "" },
            { "an object for a list", { { body(R"({"match_trends":{}})") } }, "Server UNKNOWN", 1, "" },
            { "a list for an object", { { body(R"({"overview_summary":[]})") } }, "Server UNKNOWN", 1, "" },
            { "a list for a raw object", { { body(R"({"stat_classification":[1]})") } }, "Server UNKNOWN", 1, "" },
            // The transport's body cap: a broken contract, not retried.
            { "40 MB", { { oversize() } }, "Server -", 1, "API Error - Player Stats" },
        };
        for (const Row &row : rows) {
            const QString expected = QString::fromLatin1(row.expected);
            QTest::addRow("%s", row.name)
                << row.script << false << expected << row.tries << QString::fromLatin1(row.report);
            const bool keepsOwnAnswer = expected == u"fresh" || expected.startsWith(u"Validation")
                || expected.startsWith(u"NotFound") || expected.startsWith(u"Unauthorized");
            QTest::addRow("%s, copy stored", row.name)
                << row.script << true << (keepsOwnAnswer ? expected : QStringLiteral("cached")) << row.tries
                << QString::fromLatin1(row.report);
        }
    }

    void failureTable()
    {
        QFETCH(Script, script);
        QFETCH(bool, withCopy);
        QFETCH(QString, expected);
        QFETCH(int, tries);
        QFETCH(QString, report);

        if (withCopy)
            m_cache.entries.insert(kKey, olderCopy());
        for (const ScriptedResponse &answer : script.answers)
            m_server->enqueue("GET", kPath, answer);

        const PlayerStatsResult result = load();
        QCOMPARE(verdict(result), expected);
        QVERIFY(!result.data != !result.failure);

        // Every try on the one path, with the query and the session's key.
        QCOMPARE(m_server->requestCount(), tries);
        for (const RecordedRequest &request : m_server->requests()) {
            QCOMPARE(request.path, kPath);
            QCOMPARE(request.query, QStringLiteral("include_matches=true&match_limit=20"));
            QCOMPARE(request.header("X-API-Key"), kToken);
        }

        if (expected == u"fresh") {
            const QString stored = storedForm(script.answers.last().body());
            QCOMPARE(m_cache.entries.value(kKey), stored);
            QCOMPARE(QString::fromUtf8(result.data->toJsonString()), stored);
        } else {
            // A failure leaves the stored copy as it was.
            QCOMPARE(m_cache.entries.value(kKey), withCopy ? olderCopy() : QString());
            if (result.data)
                QCOMPARE(result.data->playerName, QStringLiteral("Stored Sam"));
        }
        // One report for a failed sequence, none for a retried try.
        QCOMPARE(m_sink.reports.size(), report.isEmpty() ? 0 : 1);
        if (!report.isEmpty())
            QVERIFY2(m_sink.reports.first().startsWith(report), qPrintable(m_sink.reports.join(u'|')));
    }

    void noConnection_data()
    {
        QTest::addColumn<bool>("withCopy");
        QTest::addRow("without a copy") << false;
        QTest::addRow("with a copy") << true;
    }

    // A refused connection is retried, then answered by the copy when
    // there is one.
    void noConnection()
    {
        QFETCH(bool, withCopy);
        if (withCopy)
            m_cache.entries.insert(kKey, olderCopy());
        const PlayerStatsResult result = load(kSteamId, refusedBase());
        QCOMPARE(verdict(result), withCopy ? QStringLiteral("cached") : QStringLiteral("Network NO_CONNECTION"));
        if (!withCopy)
            QCOMPARE(result.failure->message(), QStringLiteral("No internet connection"));
        QCOMPARE(m_sink.reports, QStringList { QStringLiteral("Network failure: connection") });
    }

    // Offline, nothing is asked: the copy a good load stored answers, or
    // "No internet connection" without one.
    void offline()
    {
        m_online = false;
        PlayerStatsResult result = load();
        QCOMPARE(verdict(result), QStringLiteral("Network -"));
        QCOMPARE(result.failure->message(), QStringLiteral("No internet connection"));

        m_online = true;
        m_server->enqueue("GET", kPath, body(documentFile(QStringLiteral("profile_complete.json"))));
        const PlayerStatsResult fresh = load();
        QCOMPARE(verdict(fresh), QStringLiteral("fresh"));

        m_online = false;
        result = load();
        QCOMPARE(verdict(result), QStringLiteral("cached"));
        QCOMPARE(result.data->toJsonString(), fresh.data->toJsonString());
        QCOMPARE(m_server->requestCount(), 1);
    }

    // 503, 503, 200 on the manual clock: the second try after exactly
    // 500 ms, the third after 1 s more; the caller's limit on every try.
    void retryWaits()
    {
        forceDebugCategory("quorvalis.playerstats");
        LogCapture log;
        m_server->enqueue("GET", kPath, status(503));
        m_server->enqueue("GET", kPath, status(503));
        m_server->enqueue("GET", kPath, body(documentFile(QStringLiteral("profile_complete.json"))));

        auto outcome = startTask(repository()->getPlayerStats(kSteamId, 50));
        QVERIFY(m_server->waitForRequests(1));
        QVERIFY(nearlyPass(500ms));
        QCOMPARE(m_server->requestCount(), 1);
        m_clock.advance(1ms);
        QVERIFY(m_server->waitForRequests(2));
        QVERIFY(nearlyPass(1000ms));
        QCOMPARE(m_server->requestCount(), 2);
        m_clock.advance(1ms);
        QVERIFY(m_server->waitForRequests(3));
        QTRY_VERIFY(outcome->done);

        QCOMPARE(verdict(*outcome->value), QStringLiteral("fresh"));
        for (const RecordedRequest &request : m_server->requests())
            QCOMPARE(request.query, QStringLiteral("include_matches=true&match_limit=50"));
        QVERIFY(m_sink.reports.isEmpty());
        QVERIFY(log.contains(QStringLiteral(
            "[PlayerStats] transient badResponse on /player/76561198000000042 (attempt 1/3) — retrying in 500ms")));
        QVERIFY(log.contains(QStringLiteral(
            "[PlayerStats] transient badResponse on /player/76561198000000042 (attempt 2/3) — retrying in 1000ms")));
    }

    // A silent server: each try ends at its 12 s, and the third one's end
    // (at 37.5 s) is the answer.
    void silentServer()
    {
        m_cache.entries.insert(kKey, olderCopy());
        for (int i = 0; i < 3; ++i)
            m_server->enqueue("GET", kPath, hanging());
        auto outcome = startTask(repository()->getPlayerStats(kSteamId));
        for (int tryNumber = 1; tryNumber <= 3; ++tryNumber) {
            QVERIFY(m_server->waitForRequests(tryNumber));
            QVERIFY(nearlyPass(12s));
            QCOMPARE(m_server->requestCount(), tryNumber);
            m_clock.advance(1ms);
            if (tryNumber < 3) {
                QVERIFY(nearlyPass(std::chrono::milliseconds(500 << (tryNumber - 1))));
                m_clock.advance(1ms);
            }
        }
        QTRY_VERIFY(outcome->done);
        QCOMPARE(verdict(*outcome->value), QStringLiteral("cached"));
        QCOMPARE(m_sink.reports, QStringList { QStringLiteral("Network failure: timeout") });
    }

    // Tries that outlast 45 s (here a 40 s wait for a 429) are given up at
    // 45 s: the reply on the wire is aborted, no try follows, nothing late is
    // reported, and the call ends with the time-out. The repository and its
    // sources are dropped as soon as the call starts: the call, and the tries
    // it gives up, live on what they own.
    void givenUpAtTheOverallLimit()
    {
        forceDebugCategory("quorvalis.playerstats");
        LogCapture log;
        m_server->enqueue("GET", kPath, status(429).withHeader("Retry-After", "40"));
        m_server->enqueue("GET", kPath, hanging());

        auto outcome = startTask(repository()->getPlayerStats(kSteamId));
        QVERIFY(m_server->waitForRequests(1));
        QVERIFY(nearlyPass(40s));
        m_clock.advance(1ms);
        QVERIFY(m_server->waitForRequests(2));
        QVERIFY(nearlyPass(5s));
        QVERIFY(!outcome->done);
        m_clock.advance(1ms);
        QTRY_VERIFY(outcome->done);

        QCOMPARE(verdict(*outcome->value), QStringLiteral("Network -"));
        QCOMPARE(outcome->value->failure->message(), QStringLiteral("Request timeout while fetching player stats"));
        QVERIFY(log.contains(
            QStringLiteral("[PlayerStats] retry sequence for /player/76561198000000042 exceeded 45s — giving up")));
        QTRY_COMPARE(m_server->openConnectionCount(), 0);

        // The given-up sequence stays quiet, whatever time passes.
        for (int i = 0; i < 20; ++i) {
            m_clock.advance(5s);
            QTest::qWait(5);
        }
        QCOMPARE(m_server->requestCount(), 2);
        QVERIFY(m_sink.reports.isEmpty());
        QVERIFY(!log.contains(QStringLiteral("outlived its time limit")));
    }

    void badSteamIdsSendNothing_data()
    {
        QTest::addColumn<QString>("steamId");
        QTest::addRow("empty") << "";
        QTest::addRow("letters") << "7656a";
        QTest::addRow("a path") << "765/../1";
        QTest::addRow("a query") << "765?match_limit=5000";
        QTest::addRow("21 digits") << "123456789012345678901";
    }

    void badSteamIdsSendNothing()
    {
        QFETCH(QString, steamId);
        const PlayerStatsResult result = load(steamId);
        QCOMPARE(verdict(result), QStringLiteral("Validation INVALID_STEAM_ID"));
        QCOMPARE(m_server->requestCount(), 0);
        QVERIFY(m_cache.entries.isEmpty());
    }

    // A fetched profile whose copy cannot be written is still the answer,
    // not the older copy; the failed write is reported.
    void failedCacheWriteStillAnswersTheProfile()
    {
        StubbedErrorReporting reporting(m_clock, true);
        SentryService::setInstance(&reporting.sentry());
        m_cache.entries.insert(kKey, olderCopy());
        m_cache.failWrites = true;
        m_server->enqueue("GET", kPath, body(documentFile(QStringLiteral("profile_complete.json"))));

        const PlayerStatsResult result = load();
        QCOMPARE(verdict(result), QStringLiteral("fresh"));
        QVERIFY(result.data->playerName != u"Stored Sam");
        QCOMPARE(m_cache.entries.value(kKey), olderCopy());

        const QList<Json> events = reporting.events(4);
        SentryService::setInstance(nullptr);
        QVERIFY(reported(events, QStringLiteral("Box Storage Error - PlayerLocalDataSource.cachePlayerStats")));
        QVERIFY(reported(events, QStringLiteral("Cache Error - Key: ") + kKey));
        QVERIFY(reported(events, QStringLiteral("Repository Error - PlayerStatsRepository.getPlayerStats")));
        QVERIFY(reported(events, QStringLiteral("Failed to cache player stats")));
    }

    // An unreadable body and an unreadable copy are reported; the copy then
    // counts as none and stays until a good load overwrites it.
    void unreadableBodyAndCopyAreReported()
    {
        StubbedErrorReporting reporting(m_clock, true);
        SentryService::setInstance(&reporting.sentry());
        m_cache.entries.insert(kKey, QStringLiteral("{\"player_name\":"));
        m_server->enqueue("GET", kPath, body(R"({"player_name":42})"));

        const PlayerStatsResult result = load();
        QCOMPARE(verdict(result), QStringLiteral("Server UNKNOWN"));
        QVERIFY(result.failure->message().startsWith(u"Unexpected error: "));
        QCOMPARE(m_cache.entries.value(kKey), QStringLiteral("{\"player_name\":"));

        m_server->enqueue("GET", kPath, body(R"({"player_name":"Sam"})"));
        QCOMPARE(verdict(load()), QStringLiteral("fresh"));
        QCOMPARE(m_cache.entries.value(kKey), storedForm(R"({"player_name":"Sam"})"));

        const QList<Json> events = reporting.events(6);
        SentryService::setInstance(nullptr);
        QVERIFY(reported(events, QStringLiteral("Unexpected error - PlayerStatsRemoteDataSource.fetchPlayerStats")));
        QVERIFY(reported(events, QStringLiteral("\"endpoint\":\"/player/76561198000000042\"")));
        QVERIFY(reported(events, QStringLiteral("Box Storage Error - PlayerLocalDataSource.getCachedPlayerStats")));
        QVERIFY(reported(events, QStringLiteral("Cache Error - Key: ") + kKey));
    }
};

QTEST_GUILESS_MAIN(TestPlayerStatsRepository)
#include "tst_player_stats_repository.moc"
