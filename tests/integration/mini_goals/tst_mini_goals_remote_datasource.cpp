// The mini-goals source against a loopback stub of the statistics backend:
// every answer becomes a document or null, never an exception; which of the
// nulls are reported, and as what, is the part a reader of the error
// reports relies on.

#include "core/network/backend_http_client.h"
#include "data/datasources/remote/mini_goals_remote_datasource.h"
#include "support/debug_categories.h"
#include "support/log_capture.h"
#include "support/loopback_http_server.h"
#include "support/manual_clock.h"
#include "support/repository_probes.h"
#include "support/stubbed_error_reporting.h"
#include "support/task_probe.h"

#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

// Sent as X-API-Key by the client that fetch() builds, and compared with the recorded header in
// answers().
const QByteArray kToken = "stats-token-0123456789";
const QString kSteamId = QStringLiteral("76561198000000042");
// The stub answers by path, so this must stay in step with kSteamId and with the /stats-api-dev
// prefix that fetch() adds to the base URL. The source itself contributes only
// /player/<id>/minigoals.
const QString kPath = QStringLiteral("/stats-api-dev/player/76561198000000042/minigoals");

// answers() checks values read from here: the rules 10 and 4, and one hit for last_hits_at_10 in
// the latest carry run, since its single match has that goal true. Change the numbers in both
// places.
const QByteArray kDocument = R"({"schema_version":1,"steam_id":76561198000000042,
    "rules":{"run_length":10,"hits_to_achieve":4},
    "roles":{"carry":[{"goals":["last_hits_at_10","deaths"],"matches":[
        {"match_id":8100,"hits":{"last_hits_at_10":true,"deaths":false}}],"started_at":"2026-12-20T18:00:00Z"}]}})";

// A body past the document cap that is valid JSON all the same.
QByteArray oversize()
{
    // The padding alone is as long as the cap, and the JSON around it adds 40 bytes, so the body
    // is over the limit by exactly those 40. Being well formed, it can only be refused for its
    // size.
    return R"({"schema_version":1,"roles":{},"pad":")" + QByteArray(kMaxMiniGoalsDocumentBytes, 'x') + "\"}";
}

using Document = std::shared_ptr<const MiniGoalsDocument>;

} // namespace

// Qt Test calls init() and cleanup() around each data row, so every row has its own server and its
// request count starts at zero. The clock is shared by all rows and only moves forward.
class TestMiniGoalsRemoteDataSource : public QObject
{
    Q_OBJECT

    ManualClock m_clock;
    std::unique_ptr<LoopbackHttpServer> m_server;

    // The source is dropped as soon as the call starts: the call lives on
    // what it owns. Virtual time moves on while it waits, so that any retry
    // of the client passes at once.
    Document fetch(const QString &steamId)
    {
        // A fixed random value makes the retry wait the same on each run, and the empty
        // recordOperation drops the timings, which no case here looks at.
        BackendHttpEnvironment environment;
        environment.clock = &m_clock;
        environment.random = [] { return 0.5; };
        environment.recordOperation = [](const QString &, double, bool) {};
        // The prefix belongs to the base URL, so these cases also prove that the source appends
        // its path to the base instead of replacing it.
        auto client = std::make_shared<BackendHttpClient>(
            m_server->baseUrl().toString() + QStringLiteral("/stats-api-dev"), environment);
        // The key has to be set before the client is moved into the source on the next line.
        client->client().options().headers.set("X-API-Key", kToken);
        auto source = std::make_unique<MiniGoalsRemoteDataSourceImpl>(std::move(client));
        auto outcome = startTask(source->fetchMiniGoals(steamId));
        source.reset();
        // The deadline runs in real time while the loop moves virtual time: about 5 ms of waiting
        // passes 100 ms on the clock, so a one-second back-off is over after some ten rounds.
        QDeadlineTimer deadline(30s);
        while (!outcome->done && !deadline.hasExpired()) {
            QTest::qWait(5);
            m_clock.advance(100ms);
        }
        // QVERIFY contains a plain return and cannot be used in a function that returns a value,
        // so a call that hangs or throws ends the whole run here.
        if (!outcome->done)
            qFatal("the fetch did not finish");
        if (outcome->error)
            qFatal("the fetch threw");
        // The dereference takes the task's result, which may itself be a null document. Null is an
        // ordinary answer here, distinct from a task that has no value.
        return *outcome->value;
    }

private Q_SLOTS:
    // answers() compares the text of [MiniGoals] log lines, so their category is switched on
    // before the first case runs.
    void initTestCase() { forceDebugCategory("quorvalis.minigoals"); }

    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->listen());
    }

    void cleanup() { m_server.reset(); }

    void answers_data()
    {
        // "document" says whether a non-null result is expected. "line" is the start of the one
        // log line allowed, and empty means that none may appear. "reason" names the error report,
        // and empty means that nothing is reported even if a line is logged.
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::addColumn<bool>("document");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reason");

        const auto json = [](int status, const QByteArray &body) { return ScriptedResponse::json(status, body); };
        const auto row
            = [](const char *name, ScriptedResponse answer, bool document, const QString &line, const char *reason) {
                  QTest::newRow(name) << answer << document << line << QString::fromLatin1(reason);
              };
        row("200 document", json(200, kDocument), true, QString(), "");
        // Served as text: the bytes decide, not the content type.
        row("200 document as text", ScriptedResponse::text(200, kDocument), true, QString(), "");
        // Eight keys are sent and six are listed, in the order of the body and not sorted, so "e"
        // and "f" are missing from the line. A wrong shape is logged but not reported.
        row("200 without schema_version, first 6 keys listed",
            json(200, R"({"roles":{},"steam_id":1,"a":0,"b":0,"c":0,"d":0,"e":0,"f":0})"), false,
            QStringLiteral(
                R"([MiniGoals] 200 but not a mini-goals document (keys=["roles","steam_id","a","b","c","d"]))"
                " — treating as unavailable"),
            "");
        // Both required keys are present, so this row shows that the type of "roles" is checked as
        // well as its presence.
        row("200 roles a list", json(200, R"({"schema_version":1,"roles":[]})"), false,
            QStringLiteral(R"([MiniGoals] 200 but not a mini-goals document (keys=["schema_version","roles"]))"
                           " — treating as unavailable"),
            "");
        row("200 a list", json(200, "[1,2]"), false,
            QStringLiteral("[MiniGoals] Unexpected response: status=200 type=array"), "");
        row("200 null", json(200, "null"), false,
            QStringLiteral("[MiniGoals] Unexpected response: status=200 type=null"), "");
        // The body is a good document, yet only status 200 is accepted: another success code gives
        // null and a log line.
        row("201 with a document", json(201, kDocument), false,
            QStringLiteral("[MiniGoals] Unexpected response: status=201 type=object"), "");
        row("404", json(404, R"({"detail":"no goals"})"), false,
            QStringLiteral("[MiniGoals] Fetch failed: The request returned an invalid status code of 404."),
            "mini_goals_fetch_failed");
        // The expected line stops after "not JSON: " because the rest is the parser's own wording,
        // which the prefix comparison leaves open.
        row("malformed", json(200, R"({"schema_version":1,"roles":{"carry":[)"), false,
            QStringLiteral("[MiniGoals] Unexpected failure: mini goals reply is not JSON: "),
            "mini_goals_parse_failed");
        // The brackets are balanced, so the text is valid JSON. With the two objects around them
        // it nests 602 levels, and the depth limit is what refuses it.
        row("600 deep",
            json(200, R"({"schema_version":1,"roles":{"carry":)" + QByteArray(600, '[') + QByteArray(600, ']') + "}}"),
            false, QStringLiteral("[MiniGoals] Unexpected failure: mini goals reply is not JSON: JSON nested deeper"),
            "mini_goals_parse_failed");
        row("oversize", json(200, oversize()), false,
            QStringLiteral("[MiniGoals] Unexpected failure: mini goals reply of %1 bytes is over the 4194304-byte cap")
                .arg(oversize().size()),
            "mini_goals_parse_failed");
        // The number follows JSON grammar but exceeds the largest double, about 1.8e308. It must
        // fail as a parse error and not turn into infinity in the rules.
        row("1e400", json(200, R"({"schema_version":1,"roles":{},"rules":{"run_length":1e400}})"), false,
            QStringLiteral("[MiniGoals] Unexpected failure: mini goals reply is not JSON: "),
            "mini_goals_parse_failed");
        // A number written as text is not converted. The message names the offending rule, which
        // tells it apart from a body that is no JSON at all.
        row("rules non-numeric", json(200, R"({"schema_version":1,"roles":{},"rules":{"hits_to_achieve":"5"}})"), false,
            QStringLiteral("[MiniGoals] Unexpected failure: mini goals rule hits_to_achieve is not a number"),
            "mini_goals_parse_failed");
    }

    void answers()
    {
        QFETCH(ScriptedResponse, answer);
        QFETCH(bool, document);
        QFETCH(QString, line);
        QFETCH(QString, reason);

        StubbedErrorReporting reporting(m_clock, true);
        SentryService::setInstance(&reporting.sentry());
        LogCapture log;
        // A standing route answers any number of requests alike, so an unexpected retry would show
        // up in the request count below instead of failing for want of a reply.
        m_server->setRoute("GET", kPath, answer);

        const Document fetched = fetch(kSteamId);
        QCOMPARE(bool(fetched), document);
        if (fetched) {
            QCOMPARE(fetched->rules, (MiniGoalRules { 10, 4 }));
            const MiniGoalRun *run = fetched->latestRunFor(QStringLiteral("carry"));
            QVERIFY(run);
            // Only the match whose flag is true counts: one match with last_hits_at_10 true gives
            // 1.
            QCOMPARE(run->hitsFor(QStringLiteral("last_hits_at_10")), 1);
        }
        // One request, with no query, under the session's key.
        QCOMPARE(m_server->requestCount(), 1);
        const RecordedRequest request = m_server->requests().first();
        QCOMPARE(request.path, kPath);
        QCOMPARE(request.query, QString());
        QCOMPARE(request.header("X-API-Key"), kToken);

        // Other lines may be captured too, so only the tagged ones are judged. Exactly one is
        // allowed for a failure, which catches a failure that is logged twice.
        const QStringList lines = log.lines().filter(QStringLiteral("[MiniGoals]"));
        if (line.isEmpty())
            QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
        else
            QVERIFY2(lines.size() == 1 && lines.first().startsWith(line), qPrintable(lines.join(u'\n')));

        const QList<Json> events = reporting.events(reason.isEmpty() ? 0 : 1);
        SentryService::setInstance(nullptr);
        QCOMPARE(events.size(), reason.isEmpty() ? 0 : 1);
        if (!reason.isEmpty())
            QVERIFY(reported(events, reason));
    }

    // The client's own transient retry stays on for this call: a 503 is
    // tried again, and the answer that follows counts.
    void transientFailureIsRetriedByTheClient()
    {
        StubbedErrorReporting reporting(m_clock, true);
        SentryService::setInstance(&reporting.sentry());
        // The queued reply is used up first and the route answers afterwards, so the first attempt
        // sees 503 and the second sees the document.
        m_server->enqueue("GET", kPath, ScriptedResponse::json(503, R"({"detail":"busy"})"));
        m_server->setRoute("GET", kPath, ScriptedResponse::json(200, kDocument));

        const Document fetched = fetch(kSteamId);
        QVERIFY(fetched);
        QCOMPARE(m_server->requestCount(), 2);
        // A failure that a retry has cured leaves no trace in the error reports.
        const QList<Json> events = reporting.events(0);
        SentryService::setInstance(nullptr);
        QVERIFY(events.isEmpty());
    }

    void idsThatAreNoNumberSendNothing_data()
    {
        QTest::addColumn<QString>("steamId");
        QTest::addRow("letters") << "7656119800000004a";
        QTest::addRow("empty") << "";
        QTest::addRow("a path") << "765/../1";
        // Placed in the URL unchecked, this and the row above would alter the path or add a query
        // instead of naming a player.
        QTest::addRow("a query") << "765?x=1";
        // All digits, but above 18446744073709551615, the largest unsigned 64-bit value, so a
        // check for digits alone would let it through.
        QTest::addRow("21 digits") << "123456789012345678901";
    }

    void idsThatAreNoNumberSendNothing()
    {
        QFETCH(QString, steamId);
        StubbedErrorReporting reporting(m_clock, true);
        SentryService::setInstance(&reporting.sentry());
        LogCapture log;
        m_server->setRoute("GET", kPath, ScriptedResponse::json(200, kDocument));

        // The id is refused before anything is sent: the result is null, the request count stays
        // at zero, and the log line quotes the id, with empty quotes for the empty one.
        QVERIFY(!fetch(steamId));
        QCOMPARE(m_server->requestCount(), 0);
        QVERIFY(log.contains(QStringLiteral("[MiniGoals] Skipping fetch — invalid steamId \"%1\"").arg(steamId)));
        const QList<Json> events = reporting.events(0);
        SentryService::setInstance(nullptr);
        QVERIFY(events.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMiniGoalsRemoteDataSource)
#include "tst_mini_goals_remote_datasource.moc"
