// The analysis repository with its real sources against the fake backend's
// analysis route over loopback: every answer the backend gives or should
// never give, with and without a stored copy, and the copy it leaves. Time
// runs on a manual clock, so retries and time-outs pass at once.

#include "core/errors/failure.h"
#include "core/network/backend_http_client.h"
#include "core/network/network_failure_reporter.h"
#include "data/models/pga_detailed/pga_document_reader.h"
#include "data/repositories/pga_detail_repository_impl.h"
#include "support/debug_categories.h"
#include "support/fake_backend/control_post.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/pga_role.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/memory_cache_box.h"
#include "support/repository_probes.h"
#include "support/stubbed_error_reporting.h"
#include "support/task_probe.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

// Scripts one answer for a match on the backend's analysis route, runs a fetch, then checks the
// result's verdict text, the requests received, the stored entries and the failure reports. The
// fetch helper builds a new repository per call, so what a later fetch in the same test knows of
// an earlier one comes through the shared in-memory store. Network replies and coroutines move on
// only while the event loop runs, and that helper alternates running it with advancing the manual
// clock. Setup before each test replaces the backend and empties the store.
const QString kToken = QStringLiteral("pga-token-0123456789");
const QString kSteamId = QStringLiteral("76561198000000042");
const QString kMatchId = QStringLiteral("8100000081");
// Spelled out rather than built from the ids above, so a change in how the repository forms its
// key, Steam id first and match id second, shows up as a failure here.
const QString kKey = QStringLiteral("pga_details_76561198000000042_8100000081");
const QByteArray kPath = "/stats-api-dev/player/76561198000000042/pga/8100000081";

// A missing file ends the whole run through qFatal: QVERIFY cannot be used in a function that
// returns a value.
QByteArray documentFile(const QString &name)
{
    QFile file(QStringLiteral(QUORVALIS_PGA_DOCUMENTS_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing generated document %s", qPrintable(name));
    return file.readAll();
}

// The stored form of a document: its toJson text.
QString canonical(const QByteArray &bytes)
{
    // Decoding and encoding again drops the file's own formatting, so the text can be compared
    // directly with what the repository stores.
    const PGADecodeResult decoded = decodePGADetails(bytes);
    if (!decoded.ok())
        qFatal("a generated document did not decode");
    return QString::fromUtf8(toCompactJson(decoded.document->toJson()));
}

} // namespace

// Lets a test data column carry the scripted answer as a QVariant. The macro has to stand at
// global scope, after the anonymous namespace closes.
Q_DECLARE_METATYPE(PgaRole::Answer)

class TestPgaRepository : public QObject
{
    Q_OBJECT

    ManualClock m_clock;
    std::unique_ptr<FakeBackend> m_backend;
    // Points into m_backend and does not own the role, so it has to be fetched again whenever the
    // backend is replaced.
    PgaRole *m_role = nullptr;
    RecordingNetworkFailureSink m_sink;
    // Outlives the repositories built per fetch; a document stored by one fetch is therefore there
    // for the next one in the same test.
    MemoryCacheBox m_cache;
    // Read through the captured this when the repository asks, so a test can change it between
    // fetches.
    bool m_online = true;

    // Wires the client, both data sources and the connectivity check as one stack. The base is the
    // bare server address; the route prefix is added here and has to agree with kPath.
    std::shared_ptr<PGADetailRepositoryImpl> repository(const QUrl &base)
    {
        BackendHttpEnvironment environment;
        environment.clock = &m_clock;
        // A constant in place of chance keeps anything the client derives from it the same on each
        // run.
        environment.random = [] { return 0.5; };
        environment.recordOperation = [](const QString &, double, bool) {};
        auto client
            = std::make_shared<BackendHttpClient>(base.toString() + QStringLiteral("/stats-api-dev"), environment);
        // Set once on the client's options rather than per request, so retries carry it too. It
        // has to be the token that init registers, or the backend answers 401.
        client->client().options().headers.set("X-API-Key", kToken.toUtf8());
        return std::make_shared<PGADetailRepositoryImpl>(std::make_shared<PGARemoteDataSourceImpl>(client),
            std::make_shared<PGALocalDataSourceImpl>(m_cache.store<PGALocalDataSourceImpl::Store>()),
            NetworkInfo([this]() -> QCoro::Task<bool> { co_return m_online; }));
    }

    // Runs the fetch with virtual time moving on at up to twenty times real time:
    // retry waits and time-outs pass in a fraction of their length.
    PGADetailResult fetch(
        const QString &matchId = kMatchId, const QString &steamId = kSteamId, std::optional<QUrl> base = std::nullopt)
    {
        // The repository pointer is a temporary and is gone after this statement, while the task
        // goes on in the loop below. The running fetch has to keep alive whatever it still uses.
        auto outcome = startTask(repository(base.value_or(m_backend->baseUrl()))->fetchMatchAnalysis(matchId, steamId));
        // This limit is real time. With at least 5 ms per turn, 60 s allows at most 12,000 turns,
        // or 20 minutes of virtual time.
        QDeadlineTimer deadline(60s);
        while (!outcome->done && !deadline.hasExpired()) {
            // At least 5 ms of real time per 100 ms of virtual time.
            QTest::qWait(5);
            // Advancing comes after the wait, so replies that have already arrived are handled
            // before timers fire. A loopback reply that takes 50 ms of real time costs about 1 s
            // of virtual time, so larger steps could run into the client's time-outs.
            m_clock.advance(100ms);
        }
        if (!outcome->done)
            qFatal("the fetch did not finish");
        // An exception leaves no value to return, so it is thrown on to the test before the value
        // is read.
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        return std::move(*outcome->value);
    }

private Q_SLOTS:
    // The log checks in reportsAndDebugLines look for debug lines, which a disabled category would
    // drop.
    void initTestCase() { forceDebugCategory("quorvalis.pga"); }

    void init()
    {
        // The backend accepts the tokens in this shared state. Without the entry, fetches would
        // end in 401, as unknownTokenIsRefused shows.
        auto tokens = std::make_shared<SignInHostState>();
        tokens->issuedTokens.insert(kToken);
        m_backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir(), tokens);
        m_role = m_backend->role<PgaRole>();
        // Has to come before a fetch, which takes its address from the listening backend.
        QVERIFY(m_backend->listen() != 0);
        m_cache = {};
        m_online = true;
        m_sink.reports.clear();
        // The reporter's state is global to the process. Clearing it keeps a row's expected report
        // independent of what earlier rows reported.
        resetNetworkFailureWarnings();
        setNetworkFailureSink(&m_sink);
    }

    void cleanup()
    {
        // The reporter holds a plain pointer to a member of this object, so it is detached before
        // the rest is taken down.
        setNetworkFailureSink(nullptr);
        m_role = nullptr;
        m_backend.reset();
    }

    // Turns each answer into two rows, without and with a stored copy. The expected report is the
    // same in both: a copy hides the failure from the caller, not from the reports.
    void failureTable_data()
    {
        QTest::addColumn<PgaRole::Answer>("answer");
        QTest::addColumn<bool>("withCopy");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("report");

        // A different role from the copy that failureTable stores, so a stored document cannot
        // pass for the fetched one.
        const QByteArray finished = documentFile(QStringLiteral("role_soft_support_finished.json"));
        struct Row
        {
            const char *name;
            PgaRole::Answer answer;
            // Without a stored copy; with one, every failure gives the copy.
            const char *expected;
            // Part of a report's text; an empty string means that nothing may be reported.
            const char *report;
        };
        // A 404 or 410 counts as a finished answer only with a readable body whose status is
        // lower-case "failed"; otherwise the analysis is taken as still processing. Bad 200 bodies
        // split three ways: bytes that do not parse give a network failure, JSON that is not an
        // object gives BAD_RESPONSE_SHAPE, and an object with wrong field kinds gives UNKNOWN.
        const Row rows[] = {
            { "200 document", PgaRole::Answer::document(finished), "fresh", "" },
            { "200 FAILED document", PgaRole::Answer::document(documentFile("role_mid_failed.json")), "fresh", "" },
            { "202", PgaRole::Answer::accepted(), "Failure PGA_PROCESSING", "" },
            { "204", PgaRole::Answer::document({}, 204), "Failure PGA_PROCESSING", "" },
            { "404 failed body", PgaRole::Answer::failed(404), "fresh", "" },
            { "410 failed body", PgaRole::Answer::failed(410), "fresh", "" },
            { "404 FAILED body", PgaRole::Answer::failed(404, true), "Failure PGA_PROCESSING", "" },
            { "410 without body", PgaRole::Answer::document({}, 410), "Failure PGA_PROCESSING", "" },
            { "410 failed body that does not read",
                PgaRole::Answer::document(R"({"status":"failed","summary":"pending"})", 410), "Failure PGA_PROCESSING",
                "" },
            { "500", PgaRole::Answer::serverError(), "Server 500", "Network failure: server-error" },
            { "time-out", PgaRole::Answer::hanging(), "Timeout -", "Network failure: timeout" },
            { "200 empty", PgaRole::Answer::document({}, 200), "Server EMPTY_RESPONSE", "" },
            { "200 null", PgaRole::Answer::document("null"), "Server EMPTY_RESPONSE", "" },
            { "200 list", PgaRole::Answer::document("[1,2,3]"), "Server BAD_RESPONSE_SHAPE", "" },
            { "200 text", PgaRole::Answer::document("\"pending\""), "Server BAD_RESPONSE_SHAPE", "" },
            // Bytes that are no JSON are the client's format error.
            { "truncated", PgaRole::Answer::document(documentFile("hostile_truncated.json")), "Network NO_CONNECTION",
                "API Error - PGA Detail" },
            { "600 deep", PgaRole::Answer::deep(), "Network NO_CONNECTION", "API Error - PGA Detail" },
            { "1e400", PgaRole::Answer::document(documentFile("hostile_huge_exponent.json")), "Network NO_CONNECTION",
                "API Error - PGA Detail" },
            { "40 MB", PgaRole::Answer::oversize(), "Network NO_CONNECTION", "API Error - PGA Detail" },
            // JSON of the wrong kinds for the records.
            { "2^64 match id", PgaRole::Answer::document(documentFile("hostile_two_pow_64.json")), "Server UNKNOWN",
                "" },
            { "text in a raw series", PgaRole::Answer::document(documentFile("hostile_text_in_raw_series.json")),
                "Server UNKNOWN", "" },
        };
        for (const Row &row : rows) {
            // The name goes in as an argument, not as the format, so a percent sign in it would
            // stay plain text.
            QTest::addRow("%s", row.name)
                << row.answer << false << QString::fromLatin1(row.expected) << QString::fromLatin1(row.report);
            // Only a fresh result is unaffected by the copy. The "500" row, for example, expects
            // "Server 500" alone and "cached" with a copy, while "200 document" expects "fresh"
            // twice.
            const bool fresh = QByteArray(row.expected) == "fresh";
            QTest::addRow("%s, copy stored", row.name)
                << row.answer << true << (fresh ? QStringLiteral("fresh") : QStringLiteral("cached"))
                << QString::fromLatin1(row.report);
        }
    }

    void failureTable()
    {
        QFETCH(PgaRole::Answer, answer);
        QFETCH(bool, withCopy);
        QFETCH(QString, expected);
        QFETCH(QString, report);

        const QString copy = canonical(documentFile(QStringLiteral("role_carry_finished.json")));
        // Stored under the literal key, so the cached rows also prove that the repository reads
        // from that key.
        if (withCopy)
            m_cache.entries.insert(kKey, copy);
        m_role->setAnswer(kMatchId, answer);

        const PGADetailResult result = fetch();
        QCOMPARE(verdict(result), expected);
        // Exactly one of the two is set: with both or neither, the negated values are equal and
        // the check fails.
        QVERIFY(!result.data != !result.failure);

        // Asked on the one path, with the session's key (retried ones too).
        QVERIFY(!m_role->requests().isEmpty());
        // The check for an empty list comes first because this loop would pass without looking at
        // anything.
        for (const PgaRole::Request &request : m_role->requests()) {
            QCOMPARE(request.rawPath, kPath);
            QCOMPARE(request.apiKey, kToken.toUtf8());
        }

        if (expected == u"fresh") {
            // Stored as the document's own text, which reads back equal.
            QCOMPARE(m_cache.entries.value(kKey), QString::fromUtf8(toCompactJson(result.data->toJson())));
            // Decoding the stored text again shows that a later fetch can read the entry, not just
            // that the two texts match.
            QCOMPARE(*decodePGADetails(m_cache.entries.value(kKey).toUtf8()).document, *result.data);
            // For a 200 the sent body gives the expected text. The other fresh rows are the 404
            // and 410 with a failed body, so there the document's failed state is checked.
            if (answer.status == 200)
                QCOMPARE(m_cache.entries.value(kKey), canonical(answer.body));
            else
                QVERIFY(result.data->isFailed());
        } else {
            // A failure leaves the stored copy as it was.
            QCOMPARE(m_cache.entries.value(kKey), withCopy ? copy : QString());
            // Compares the content as well, since the verdict "cached" alone does not say which
            // document came back.
            if (withCopy)
                QCOMPARE(QString::fromUtf8(toCompactJson(result.data->toJson())), copy);
        }
        // A match anywhere in the list is enough, so a row may leave further reports; a row that
        // expects none has to leave the list empty.
        if (report.isEmpty())
            QVERIFY2(m_sink.reports.isEmpty(), qPrintable(m_sink.reports.join(u'|')));
        else
            QVERIFY2(!m_sink.reports.filter(report).isEmpty(), qPrintable(m_sink.reports.join(u'|')));
    }

    // A served folder's "<id>.1.json" answers the first request only; the
    // match's own file answers every later one.
    void aServedFolderCanAnswerTheFirstRequestDifferently()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The file closes when the lambda returns, so its bytes are on disk before the folder is
        // served.
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write(kMatchId + QStringLiteral(".1.json"), documentFile(QStringLiteral("role_carry_pending.json")));
        write(kMatchId + QStringLiteral(".json"), documentFile(QStringLiteral("role_carry_finished.json")));
        // Two files, yet one match: the "<id>.1.json" file is not counted separately.
        QCOMPARE(m_role->serveFolder(folder.path()), std::optional(1));

        const PGADetailResult first = fetch();
        QVERIFY(first.data && first.data->isPending());
        // Asked twice to show that the match's own file is not used up. Both fetches also reach
        // the backend although a document is already stored, since a copy does not replace a
        // request while online.
        for (int i = 0; i < 2; ++i) {
            const PGADetailResult later = fetch();
            QVERIFY(later.data && !later.data->isPending() && !later.data->isFailed());
        }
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
            m_cache.entries.insert(kKey, canonical(documentFile(QStringLiteral("role_mid_finished.json"))));
        // The address refuses connections, so the fake backend plays no part and the failure
        // arises while connecting.
        const PGADetailResult result = fetch(kMatchId, kSteamId, refusedBase());
        QCOMPARE(verdict(result), withCopy ? QStringLiteral("cached") : QStringLiteral("Network NO_CONNECTION"));
        // Checked without a copy only, because a cached result has no failure to read.
        if (!withCopy)
            QCOMPARE(
                result.failure->message(), QStringLiteral("Unable to reach the server. Please check your connection."));
        QVERIFY(!m_sink.reports.filter(QStringLiteral("Network failure: connection")).isEmpty());
    }

    // Offline, a stored copy answers without a request; without one the
    // request goes out anyway.
    void offline()
    {
        m_online = false;
        m_role->setAnswer(kMatchId, PgaRole::Answer::document(documentFile("role_offlane_finished.json")));
        QCOMPARE(verdict(fetch()), QStringLiteral("fresh"));
        QCOMPARE(m_role->requests().size(), 1);

        // A server error with a copy stored would also come out as "cached", so the verdict cannot
        // tell whether a request went out. The request count, still 1 at the end, does.
        m_role->setAnswer(kMatchId, PgaRole::Answer::serverError());
        const PGADetailResult result = fetch();
        QCOMPARE(verdict(result), QStringLiteral("cached"));
        QCOMPARE(result.data->hero_specific_info.position, QStringLiteral("offlane"));
        QCOMPARE(m_role->requests().size(), 1);
    }

    // Ids are trimmed; the path and the stored key name the same match.
    void idsAreTrimmed()
    {
        m_role->setAnswer(kMatchId, PgaRole::Answer::document(documentFile("role_mid_finished.json")));
        QCOMPARE(verdict(fetch(QStringLiteral(" 8100000081\n"), QStringLiteral("\t76561198000000042 "))),
            QStringLiteral("fresh"));
        QCOMPARE(m_role->requests().size(), 1);
        QCOMPARE(m_role->requests().first().rawPath, kPath);
        // Comparing the whole key list also rules out a second entry under the untrimmed ids.
        QCOMPARE(m_cache.entries.keys(), QStringList { kKey });
    }

    // The two Steam id rows use the valid match id 81, so the refusal can come only from the Steam
    // id. The 21-digit row is longer than the largest unsigned 64-bit number, which has 20 digits.
    void badIdsSendNothing_data()
    {
        QTest::addColumn<QString>("matchId");
        QTest::addColumn<QString>("steamId");
        QTest::addRow("letter in the match id") << "81a" << kSteamId;
        QTest::addRow("match id 0") << "000" << kSteamId;
        QTest::addRow("empty match id") << "" << kSteamId;
        QTest::addRow("negative") << "-81" << kSteamId;
        QTest::addRow("path in the match id") << "../81" << kSteamId;
        QTest::addRow("query in the match id") << "81?x=1" << kSteamId;
        QTest::addRow("21 digits") << "123456789012345678901" << kSteamId;
        QTest::addRow("path in the Steam id") << "81"
                                              << "765/../1";
        QTest::addRow("empty Steam id") << "81"
                                        << "";
    }

    void badIdsSendNothing()
    {
        QFETCH(QString, matchId);
        QFETCH(QString, steamId);
        // Match 81 has a good document waiting. If an id such as "../81" were tidied into 81 and
        // sent, the result would be "fresh" and the test would fail.
        m_role->setAnswer(QStringLiteral("81"), PgaRole::Answer::document(documentFile("role_mid_finished.json")));
        QCOMPARE(verdict(fetch(matchId, steamId)), QStringLiteral("Failure PGA_PROCESSING"));
        QVERIFY(m_role->requests().isEmpty());
        // The role lists requests to its own route; the backend's log also catches one that a
        // crafted id led to another path.
        QVERIFY(m_backend->requestLog().isEmpty());
        QVERIFY(m_cache.entries.isEmpty());
    }

    // A fetched document whose copy cannot be written is still answered;
    // the write is reported.
    void failedCacheWriteStillAnswersTheDocument()
    {
        StubbedErrorReporting reporting(m_clock, true);
        // The service is given the address of a local object, so the instance has to be cleared
        // before that object goes out of scope.
        SentryService::setInstance(&reporting.sentry());
        // Needs no undoing here, as init replaces the whole store before the next test.
        m_cache.failWrites = true;
        m_role->setAnswer(kMatchId, PgaRole::Answer::document(documentFile("role_hard_support_finished.json")));
        const PGADetailResult result = fetch();
        QCOMPARE(verdict(result), QStringLiteral("fresh"));
        QCOMPARE(result.data->hero_specific_info.position, QStringLiteral("Hard Support"));
        QVERIFY(m_cache.entries.isEmpty());
        const QList<Json> events = reporting.events(2);
        SentryService::setInstance(nullptr);
        // One failed write is reported twice: by the box with the operation's name, and as a cache
        // error with the key.
        QVERIFY(reported(events, QStringLiteral("Box Storage Error - PGALocalDataSource.cachePGADetails")));
        QVERIFY(reported(events, QStringLiteral("Cache Error - Key: ") + kKey));
    }

    // What the failures leave in error reports and debug lines.
    void reportsAndDebugLines()
    {
        StubbedErrorReporting reporting(m_clock, true);
        SentryService::setInstance(&reporting.sentry());
        LogCapture log;

        // The 202 below sends the repository to its stored copy. This text does not parse, so it
        // counts as no copy and the result is PGA_PROCESSING instead of "cached".
        m_cache.entries.insert(kKey, QStringLiteral("not json {"));
        m_role->setAnswer(kMatchId, PgaRole::Answer::accepted());
        QCOMPARE(verdict(fetch()), QStringLiteral("Failure PGA_PROCESSING"));
        // The broken entry is reported, ignored and kept.
        QCOMPARE(m_cache.entries.value(kKey), QStringLiteral("not json {"));
        QVERIFY(log.contains(QStringLiteral("[PGA] Fetching PGA for match 8100000081")));
        QVERIFY(log.contains(QStringLiteral("[PGA] Analysis still processing, no cached data available")));

        // The status reads as failed but the summary is text, so the body is not accepted as a
        // document. The report checked at the end lists the body's keys, not its values.
        m_role->setAnswer(kMatchId, PgaRole::Answer::document(R"({"status":"failed","summary":"pending"})", 410));
        fetch();
        QVERIFY(log.contains(QStringLiteral("[PGA] PGA unavailable for match 8100000081 (status 410)")));

        m_role->setAnswer(kMatchId, PgaRole::Answer::document(documentFile("hostile_text_in_raw_series.json")));
        const PGADetailResult unexpected = fetch();
        QVERIFY(unexpected.failure->message().startsWith(u"Unexpected error occurred: "));

        QCOMPARE(verdict(fetch(QStringLiteral("81a"))), QStringLiteral("Failure PGA_PROCESSING"));
        QVERIFY(log.contains(QStringLiteral("[PGA] Skipping fetch — invalid matchId \"81a\"")));

        // The next good answer overwrites the broken entry.
        m_role->setAnswer(kMatchId, PgaRole::Answer::document(documentFile("role_carry_finished.json")));
        QCOMPARE(verdict(fetch()), QStringLiteral("fresh"));
        QVERIFY(log.contains(QStringLiteral("[PGA] PGA data received for match 8100000081")));
        // The same 202 as at the start now gives "cached", because the good answer in between
        // replaced the broken entry.
        m_role->setAnswer(kMatchId, PgaRole::Answer::accepted());
        QCOMPARE(verdict(fetch()), QStringLiteral("cached"));
        QVERIFY(log.contains(QStringLiteral("[PGA] Using cached data while waiting for fresh analysis")));

        const QList<Json> events = reporting.events(9);
        SentryService::setInstance(nullptr);
        QVERIFY(reported(events, QStringLiteral("Box Storage Error - PGALocalDataSource.getCachedPGADetails")));
        QVERIFY(reported(events, QStringLiteral("Cache Error - Key: ") + kKey));
        QVERIFY(reported(events,
            QStringLiteral("PGARemoteDataSource.parse410Body — match_id=8100000081, body_keys=[status, summary]")));
        QVERIFY(reported(events, QStringLiteral("PGARemoteDataSource.fetchMatchAnalysis")));
        QVERIFY(reported(events, QStringLiteral("invalid_matchId_pre_check")));
        // The events are searched as JSON text, where quotes inside a message are escaped, so the
        // expected text has a backslash before each quote.
        QVERIFY(reported(events, QStringLiteral("Aborted PGA fetch: invalid matchId=\\\"81a\\\"")));
    }

    // The control route sets answers for a test in another process, and
    // lists what was asked.
    void controlRoute()
    {
        // Declared before the reply so that it is destroyed after it; the reply belongs to the
        // caller and is held by its own pointer.
        QNetworkAccessManager manager;
        const auto post = [this](const QByteArray &body) {
            return postJson(m_backend->baseUrl(), QStringLiteral("/control/pga"), body);
        };
        QCOMPARE(post(R"({"match_id":"8100000081","answer":"document","file":"role_mid_pending.json"})"), 200);
        // File names that leave the documents folder and match ids with a slash are refused with
        // 400. Neither refusal disturbs the answer set before: the next fetch still gets the
        // pending document.
        QCOMPARE(post(R"({"match_id":"8100000081","answer":"document","file":"../CMakeCache.txt"})"), 400);
        QCOMPARE(post(R"({"match_id":"81/x","answer":"accepted"})"), 400);
        const PGADetailResult result = fetch();
        QCOMPARE(verdict(result), QStringLiteral("fresh"));
        QVERIFY(result.data->isPending());
        QCOMPARE(post(R"({"match_id":"8100000081","answer":"failed","status":404,"upper_case":true})"), 200);
        // Upper-case "FAILED" on a 404 means still processing, so the pending document stored by
        // the first fetch is returned.
        QCOMPARE(verdict(fetch()), QStringLiteral("cached"));

        std::unique_ptr<QNetworkReply> reply(
            manager.get(QNetworkRequest(m_backend->baseUrl().resolved(QUrl(QStringLiteral("/control/pga/requests"))))));
        // Runs the event loop while waiting, which the reply needs in order to arrive.
        QTRY_VERIFY(reply->isFinished());
        const Json listed = *parseJson(reply->readAll());
        // One entry per fetch; the control posts are not listed. Index 1 below is therefore the
        // second fetch.
        QCOMPARE(listed["requests"].size(), size_t(2));
        QCOMPARE(jsonValueText(listed["requests"][1]["path"]), QString::fromLatin1(kPath));
        QCOMPARE(jsonValueText(listed["requests"][1]["api_key"]), kToken);
    }

    void unknownTokenIsRefused()
    {
        // Replaces the backend from init by one that was not given the token. The role pointer and
        // the listening address belong to the old one, so both are set up again.
        m_backend.reset();
        m_backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir());
        m_role = m_backend->role<PgaRole>();
        QVERIFY(m_backend->listen() != 0);
        // With a good document ready, the 401 can come only from the key check and not from a lack
        // of an answer.
        m_role->setAnswer(kMatchId, PgaRole::Answer::document(documentFile("role_mid_finished.json")));
        QCOMPARE(verdict(fetch()), QStringLiteral("Server 401"));
    }
};

// Runs on a core application without a display; the event loop it provides is what the sockets and
// waits above need.
QTEST_GUILESS_MAIN(TestPgaRepository)
#include "tst_pga_repository.moc"
