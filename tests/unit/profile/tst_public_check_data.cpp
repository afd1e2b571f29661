// The public-profile check's data path: the answer read leniently, the
// stored verdict refused unless well-formed, the request and its failures
// over a loopback server (hostile bodies included), and the per-player
// store in a real "cache_box".

#include "core/network/backend_http_client.h"
#include "core/services/storage/storage_service.h"
#include "data/datasources/local/public_check_unlock_store.h"
#include "data/datasources/remote/public_account_check_remote_datasource.h"
#include "data/repositories/public_account_check_repository.h"
#include "support/debug_categories.h"
#include "support/fake_backend/control_post.h"
#include "support/fake_backend/fake_backend.h"
#include "support/loopback_http_server.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "unit/auth/run_task.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// Global because a Qt message handler is a plain function pointer and cannot carry state of its
// own.
QStringList g_lines;

void captureLines(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_lines << message;
}

// Text that does not parse turns into a default Json instead of failing here, so a typo in a test
// row shows up as a wrong field value.
Json parsed(const char *text)
{
    return parseJson(QByteArray(text)).value_or(Json());
}

// The lambda is itself a coroutine. Its captured value lives in the closure, not in the coroutine
// frame, so the closure has to outlive the running task.
NetworkInfo connected(bool value = true)
{
    return NetworkInfo([value]() -> QCoro::Task<bool> { co_return value; });
}

} // namespace

// Each test runs against a new clock and a new loopback server made by init(). The reading tests
// call the parsers directly, while the network tests build a data source or a whole repository
// through the helpers at the end of the class. Time-outs run on the manual clock, but the sockets
// need the real event loop, which is why some tests also wait in real time.
class PublicCheckDataTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without this the category's debug output could be switched off, and requestAndItsLog() would
    // have no lines to capture.
    void initTestCase() { forceDebugCategory("quorvalis.publiccheck"); }

    void init()
    {
        // The clock has to exist before its raw pointer goes into m_environment, which is handed
        // to every client the tests build.
        m_clock = std::make_unique<ManualClock>();
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->listen());
        m_environment = BackendHttpEnvironment {};
        m_environment.clock = m_clock.get();
        // A constant in place of a random source keeps anything the client derives from it the
        // same on every run.
        m_environment.random = [] { return 0.5; };
    }
    void cleanup()
    {
        // The server goes first, then the event loop runs briefly so that pending socket events
        // are handled while the clock still exists. The clock goes last because the environment
        // holds a raw pointer to it.
        m_server.reset();
        QTest::qWait(5);
        m_clock.reset();
    }

    void answerReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("resultType");
        // The sentinel is unambiguous, since a zero or negative delay is itself read as no delay.
        QTest::addColumn<int>("refreshAfter"); // -1: none
        QTest::addColumn<bool>("inProgress");
        QTest::addColumn<bool>("retryable");
        QTest::addRow("no status") << QByteArray("{}") << 0 << QString() << -1 << false << false;
        QTest::addRow("full answer") << QByteArray(R"({"status":15,"result_type":"private","refresh_after_seconds":30,)"
                                                   R"("refresh_in_progress":true,"retryable":true})")
                                     << 15 << "private" << 30 << true << true;
        // A number sent as text is accepted here, whereas the stored verdict refuses the same
        // form.
        QTest::addRow("status as text") << QByteArray(R"({"status":"14"})") << 14 << QString() << -1 << false << false;
        QTest::addRow("status unreadable")
            << QByteArray(R"({"status":"public"})") << 0 << QString() << -1 << false << false;
        // A status too large for int falls back to 0 and is not clamped, unlike the refresh delay
        // further down.
        QTest::addRow("status beyond int")
            << QByteArray(R"({"status":99999999999999})") << 0 << QString() << -1 << false << false;
        QTest::addRow("refresh 0") << QByteArray(R"({"refresh_after_seconds":0})") << 0 << QString() << -1 << false
                                   << false;
        QTest::addRow("refresh -5") << QByteArray(R"({"refresh_after_seconds":-5})") << 0 << QString() << -1 << false
                                    << false;
        QTest::addRow("refresh \"30\"") << QByteArray(R"({"refresh_after_seconds":"30"})") << 0 << QString() << 30
                                        << false << false;
        // Two kinds of overflow end differently: 1e300 fits no 64-bit integer and counts as no
        // delay, while 99999999999 fits one and is clamped to the largest int, 2147483647.
        QTest::addRow("refresh huge") << QByteArray(R"({"refresh_after_seconds":1e300})") << 0 << QString() << -1
                                      << false << false;
        QTest::addRow("refresh beyond int")
            << QByteArray(R"({"refresh_after_seconds":99999999999})") << 0 << QString() << 2147483647 << false << false;
        // Only a real JSON boolean sets a flag; the text "true" and the number 1 both read as
        // false.
        QTest::addRow("flags as text") << QByteArray(R"({"retryable":"true","refresh_in_progress":1})") << 0
                                       << QString() << -1 << false << false;
        QTest::addRow("result type not text")
            << QByteArray(R"({"result_type":7})") << 0 << QString() << -1 << false << false;
    }
    void answerReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, status);
        QFETCH(QString, resultType);
        QFETCH(int, refreshAfter);
        QFETCH(bool, inProgress);
        QFETCH(bool, retryable);
        const auto model = PlayerPublicAccountCheckModel::fromJson(parsed(json.constData()));
        QCOMPARE(model.status, status);
        // value_or makes a missing result type equal to an empty one, so the rows do not tell
        // these two apart.
        QCOMPARE(model.resultType.value_or(QString()), resultType);
        QCOMPARE(model.refreshAfterSeconds.value_or(-1), refreshAfter);
        QCOMPARE(model.refreshInProgress, inProgress);
        QCOMPARE(model.retryable, retryable);
    }

    void storedVerdictReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addRow("well-formed") << R"({"status":1,"result_type":"public","checked_at":"2026-01-15T10:00:00.000Z"})"
                                     << true;
        // 12:00 at +02:00 is 10:00 UTC. This row shows that the parser converts an offset time,
        // because the test requires the UTC time spec.
        QTest::addRow("offset time") << R"({"status":14,"checked_at":"2026-01-15T12:00:00+02:00"})" << true;
        // Reading is strict for the stored record: the status has to be a JSON integer, so neither
        // "1" nor 1.5 is taken.
        QTest::addRow("status as text") << R"({"status":"1","checked_at":"2026-01-15T10:00:00Z"})" << false;
        QTest::addRow("status as real") << R"({"status":1.5,"checked_at":"2026-01-15T10:00:00Z"})" << false;
        QTest::addRow("no checked_at") << R"({"status":1})" << false;
        QTest::addRow("checked_at not a time") << R"({"status":1,"checked_at":"yesterday"})" << false;
        QTest::addRow("checked_at a number") << R"({"status":1,"checked_at":1736935200})" << false;
        QTest::addRow("array") << R"([{"status":1}])" << false;
        // Stands for a record whose text ends halfway, which has to read as no verdict at all.
        QTest::addRow("cut off") << QStringLiteral("{\"status\":1,\"checked_at\":\"2026-01-") << false;
        QTest::addRow("empty") << QString() << false;
        // The brackets balance, so depth is the only thing unusual about the syntax. The parser
        // has to give up cleanly and not recurse until the stack runs out.
        QTest::addRow("deep nesting") << QStringLiteral("[").repeated(100000) + QStringLiteral("]").repeated(100000)
                                      << false;
    }
    void storedVerdictReading()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<PublicCheckUnlock> unlock = PublicCheckUnlock::tryParse(text);
        QCOMPARE(unlock.has_value(), valid);
        // Refused rows end here, as there is no record to look into.
        if (!unlock)
            return;
        QCOMPARE(unlock->checkedAt.timeSpec(), Qt::UTC);
        // Written and read back, it is the same record.
        QCOMPARE(PublicCheckUnlock::tryParse(QString::fromUtf8(toCompactJson(unlock->toJson()))), unlock);
    }

    // The query, the token header, and the debug lines with the token masked.
    void requestAndItsLog()
    {
        m_server->setRoute("GET", "/public-check-dev", ScriptedResponse::json(200, R"({"status":1})"));
        g_lines.clear();
        // The handler is process-wide, so it is installed for this one request only.
        const QtMessageHandler previous = qInstallMessageHandler(captureLines);
        // The data source is a temporary that lives to the end of the full expression, and
        // runUntilDone() finishes inside it, so the task never outlives its source.
        const auto outcome = runUntilDone(source(QStringLiteral("secret-session-token-1"))
                                              ->fetchPlayerPublicAccountCheck(QStringLiteral("7656"), true));
        // Restored before the first check, because a failing QVERIFY returns from the function at
        // once and would leave the capture in place for later tests.
        qInstallMessageHandler(previous);
        QVERIFY(outcome->done && !outcome->error);
        QCOMPARE(outcome->value->status, 1);
        // value(0) yields an empty request when none arrived, so the test fails on a comparison
        // and not on an out-of-range index.
        const RecordedRequest request = m_server->requests().value(0);
        QCOMPARE(request.query, QStringLiteral("steam_id=7656&refresh=1"));
        QCOMPARE(request.header("X-API-Key"), QByteArray("secret-session-token-1"));
        const QString log = g_lines.join(u'\n');
        QVERIFY2(log.contains(QStringLiteral("[PublicCheck] Request URL: /public-check-dev")), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("[PublicCheck] Query Params: {steam_id: 7656, refresh: 1}")));
        QVERIFY(log.contains(QStringLiteral("[PublicCheck] Headers: {")));
        QVERIFY(log.contains(QStringLiteral("X-API-Key: ")));
        // Searches the whole captured text, so the token may not leak through any other message
        // logged during the request either.
        QVERIFY(!log.contains(QStringLiteral("secret-session-token-1")));

        // Without a refresh the parameter is left out entirely; it is not sent as refresh=0. The
        // server keeps both requests, so this one is at index 1.
        runUntilDone(source(QStringLiteral("t"))->fetchPlayerPublicAccountCheck(QStringLiteral("7656"), false));
        QCOMPARE(m_server->requests().value(1).query, QStringLiteral("steam_id=7656"));
    }

    // What the repository hands up for each answer the server may give.
    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        // One of the names returned by kindOf().
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message"); // empty: not checked
        QTest::addColumn<QString>("code"); // "-": none
        const QByteArray json = "application/json";
        QTest::addRow("400") << 400 << json << QByteArray("{}") << "validation"
                             << "Invalid Steam ID format"
                             << "INVALID_STEAM_ID";
        QTest::addRow("401") << 401 << json << QByteArray("{}") << "unauthorized"
                             << "Invalid authorization token"
                             << "UNAUTHORIZED";
        QTest::addRow("404") << 404 << json << QByteArray("{}") << "notFound"
                             << "Player profile not found"
                             << "PLAYER_NOT_FOUND";
        // Only 404 has the not-found meaning. Other statuses become a server failure whose code is
        // the status number as text.
        QTest::addRow("410 is not a not-found") << 410 << json << QByteArray("{}") << "server" << QString() << "410";
        QTest::addRow("empty body") << 200 << json << QByteArray() << "server"
                                    << "Empty response from server"
                                    << "EMPTY_RESPONSE";
        // A JSON null parses correctly but carries no answer, so it ends in the same failure as a
        // body of zero bytes.
        QTest::addRow("null body") << 200 << json << QByteArray("null") << "server"
                                   << "Empty response from server"
                                   << "EMPTY_RESPONSE";
        // Valid JSON that is not an object gets past the client and fails later, hence a server
        // failure with code UNKNOWN and not a network one.
        QTest::addRow("array body") << 200 << json << QByteArray(R"([{"status":1}])") << "server" << QString()
                                    << "UNKNOWN";
        QTest::addRow("number body") << 200 << json << QByteArray("14") << "server" << QString() << "UNKNOWN";
        // Sent as text/html, this body is not treated as broken JSON: it gives UNKNOWN, while the
        // malformed application/json body below gives NO_CONNECTION.
        QTest::addRow("html body") << 200 << QByteArray("text/html") << QByteArray("<html>ok</html>") << "server"
                                   << QString() << "UNKNOWN";
        // Bodies the reader refuses before they are parsed into anything
        // fail like a broken connection (the client's format rule).
        QTest::addRow("broken json") << 200 << json << QByteArray(R"({"status":)") << "network" << QString()
                                     << "NO_CONNECTION";
        // 5000 levels take only 10000 bytes, far below the body cap, so it is the depth that gets
        // this one refused.
        QTest::addRow("deep nesting") << 200 << json << (QByteArray(5000, '[') + QByteArray(5000, ']')) << "network"
                                      << QString() << "NO_CONNECTION";
        // The cap set in source() is 1048576 bytes. The padding alone is 1048592 bytes, and the
        // wrapper adds 10, so the body is 26 bytes too long while still being valid JSON.
        QTest::addRow("body over the role's cap")
            << 200 << json << ("{\"pad\":\"" + QByteArray(1024 * 1024 + 16, 'x') + "\"}") << "network" << QString()
            << "NO_CONNECTION";
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(QString, code);
        m_server->setRoute("GET", "/public-check-dev", ScriptedResponse::text(status, body, contentType));
        const auto outcome = runUntilDone(repository(connected())->isProfilePublic(QStringLiteral("7656"), false));
        // A failed check still completes normally: the repository returns its failure as a value,
        // and no exception reaches the caller.
        QVERIFY(outcome->done && !outcome->error);
        const PlayerPublicAccountCheckResult &result = *outcome->value;
        // A result carries either data or a failure, and callers tell the two apart by which one
        // is set.
        QVERIFY(!result.data);
        QVERIFY(result.failure);
        QCOMPARE(kindOf(*result.failure), kind);
        if (!message.isEmpty())
            QCOMPARE(result.failure->message(), message);
        QCOMPARE(result.failure->code().value_or(QStringLiteral("-")), code);
    }

    // The connection probe is asked before anything is sent. The request count proves it, since
    // the failure alone could also come from a request that went wrong.
    void offlineSendsNothing()
    {
        const auto outcome = runUntilDone(repository(connected(false))->isProfilePublic(QStringLiteral("7656"), false));
        QCOMPARE(kindOf(*outcome->value->failure), QStringLiteral("network"));
        QCOMPARE(outcome->value->failure->message(), QStringLiteral("No internet connection"));
        QCOMPARE(m_server->requestCount(), 0);
    }

    void silentServerTimesOut()
    {
        ScriptedResponse hang;
        hang.hang = true;
        m_server->setRoute("GET", "/public-check-dev", hang);
        // Started without waiting for the end, because the task can finish only after the clock is
        // moved below.
        auto outcome = startTask(repository(connected())->isProfilePublic(QStringLiteral("7656"), false));
        // The request has to be on its way before the clock moves; advancing too early could pass
        // the deadline before the client has started to wait for it. The short real wait lets the
        // client settle after the server has seen the request.
        QVERIFY(m_server->waitForRequests(1));
        QTest::qWait(20);
        // The deadline runs on the manual clock, so the full default time-out passes without any
        // real delay.
        m_clock->advance(BackendHttpClient::kDefaultTimeout);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(kindOf(*outcome->value->failure), QStringLiteral("network"));
        QCOMPARE(
            outcome->value->failure->message(), QStringLiteral("Request timeout while fetching public account check"));
        // The missing code separates a time-out from the other network failures, which carry
        // NO_CONNECTION.
        QVERIFY(!outcome->value->failure->code());
    }

    // The fake backend's check, as the app's data path reads it: each
    // scripted verdict, and a token it never issued.
    void fakeBackendAnswers_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("status"); // -1: a failure
        QTest::addColumn<QString>("code");
        QTest::addRow("public") << "public"
                                << "issued-token-1" << 1 << QString();
        QTest::addRow("private") << "private"
                                 << "issued-token-1" << 15 << QString();
        QTest::addRow("no match") << "no_match"
                                  << "issued-token-1" << 16 << QString();
        QTest::addRow("error") << "error"
                               << "issued-token-1" << -1 << "500";
        // The mode would give a public verdict, so the failure shows that the token is checked
        // before the scripted answer is used.
        QTest::addRow("unknown token") << "public"
                                       << "someone-else" << -1 << "UNAUTHORIZED";
    }
    void fakeBackendAnswers()
    {
        QFETCH(QString, mode);
        QFETCH(QString, token);
        QFETCH(int, status);
        QFETCH(QString, code);
        auto backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir());
        QVERIFY(backend->listen() != 0);
        // The token has to be issued before the check, or each row would end like the one with the
        // unknown token.
        QCOMPARE(
            postJson(backend->baseUrl(), QStringLiteral("/control/issue-token"), R"({"token":"issued-token-1"})"), 200);
        QCOMPARE(postJson(backend->baseUrl(), QStringLiteral("/control/public-check"),
                     QByteArray(R"({"mode":")") + mode.toUtf8() + "\"}"),
            200);
        // Built by hand because source() points its client at the loopback server, and this test
        // talks to the fake backend. The environment, and with it the manual clock, is the same.
        auto client = std::make_unique<BackendHttpClient>(backend->baseUrl().toString(), m_environment);
        client->client().options().headers.set("X-API-Key", token.toUtf8());
        // This local hides the repository() helper for the rest of the function. As a named object
        // it also outlives the task started from it.
        PublicAccountCheckRepositoryImpl repository(
            std::make_unique<PublicAccountCheckRemoteDataSourceImpl>(std::move(client)), connected());
        const auto outcome = runUntilDone(repository.isProfilePublic(QStringLiteral("76561198000000042"), false));
        QVERIFY(outcome->done && !outcome->error);
        // Row values of 0 and above are expected verdicts; -1 selects the failure branch, where
        // only the code is compared.
        if (status >= 0) {
            QVERIFY(outcome->value->data);
            QCOMPARE(outcome->value->data->status, status);
        } else {
            QVERIFY(outcome->value->failure);
            QCOMPARE(outcome->value->failure->code().value_or(QString()), code);
        }
    }

    void storeInTheCacheBox()
    {
        // Declared before the storage so that it is destroyed after it, and the directory still
        // exists while the storage shuts down.
        TempDir dir;
        StorageService storage(dir.path(), *m_clock, nullptr);
        run(storage.initialize());
        const BoxPublicCheckUnlockStore store(&storage);
        const QString id = QStringLiteral("7656");
        const PublicCheckUnlock unlock { 14, QStringLiteral("public"), m_clock->now().toUTC() };
        run(store.write(id, unlock));
        QCOMPARE(store.read(id), unlock);
        // Fixes the key as prefix plus Steam id. With a changed prefix, records written by an
        // earlier run would no longer be found.
        QVERIFY(storage.getCachedString(QStringLiteral("public_check_unlock_7656")));
        // 14:00 at an offset of 7200 seconds is 12:00 UTC, the time expected in the stored text,
        // which has milliseconds and a Z.
        const QDateTime at = QDateTime(QDate(2026, 1, 15), QTime(14, 0), Qt::OffsetFromUTC, 7200);
        run(store.writeRefreshAvailableAt(id, at));
        QCOMPARE(storage.getCachedString(QStringLiteral("public_check_refresh_7656")),
            QStringLiteral("2026-01-15T12:00:00.000Z"));
        QCOMPARE(store.readRefreshAvailableAt(id), at.toUTC());
        // Removing the verdict must not lift the cooldown, or losing an unlocked status would
        // allow an immediate new re-check.
        run(store.remove(id));
        QVERIFY(!store.read(id));
        QVERIFY(store.readRefreshAvailableAt(id));

        // An empty Steam id touches nothing.
        run(store.write(QString(), unlock));
        run(store.writeRefreshAvailableAt(QString(), at));
        // With an empty id the key would shrink to the bare prefix, so these are the entries a
        // missing guard would leave behind.
        QVERIFY(!storage.getCachedString(QStringLiteral("public_check_unlock_")));
        QVERIFY(!storage.getCachedString(QStringLiteral("public_check_refresh_")));
        QVERIFY(!store.read(QString()));
        QVERIFY(!store.readRefreshAvailableAt(QString()));
        // Overwrites the good time with text that is no time. The read has to report no cooldown
        // and not an invalid date.
        run(storage.cacheString(QStringLiteral("public_check_refresh_7656"), QStringLiteral("soon")));
        QVERIFY(!store.readRefreshAvailableAt(id));
    }

private:
    // Makes a new client on each call, so a token set for one data source never carries over to
    // another.
    std::unique_ptr<PublicAccountCheckRemoteDataSourceImpl> source(const QString &token)
    {
        auto client = std::make_unique<BackendHttpClient>(m_server->baseUrl().toString(), m_environment);
        client->client().options().headers.set("X-API-Key", token.toUtf8());
        // The cap belongs to the client's options, so it has to be set before the client is handed
        // over. The oversized body in failures_data() is measured against it.
        client->client().options().maxBodyBytes = 1024 * 1024;
        return std::make_unique<PublicAccountCheckRemoteDataSourceImpl>(std::move(client));
    }
    // The token is arbitrary, since the loopback server answers by route and does not check it.
    std::unique_ptr<PublicAccountCheckRepositoryImpl> repository(NetworkInfo info)
    {
        return std::make_unique<PublicAccountCheckRepositoryImpl>(source(QStringLiteral("t")), std::move(info));
    }
    // The first matching cast wins, so a type that derives from another one listed here must be
    // tested before its base. An unlisted type yields "other", which no row expects, and so fails
    // the comparison.
    static QString kindOf(const Failure &f)
    {
        if (dynamic_cast<const ValidationFailure *>(&f))
            return QStringLiteral("validation");
        if (dynamic_cast<const UnauthorizedFailure *>(&f))
            return QStringLiteral("unauthorized");
        if (dynamic_cast<const NotFoundFailure *>(&f))
            return QStringLiteral("notFound");
        if (dynamic_cast<const NetworkFailure *>(&f))
            return QStringLiteral("network");
        if (dynamic_cast<const ServerFailure *>(&f))
            return QStringLiteral("server");
        return QStringLiteral("other");
    }

    // Declared before the server and the environment, so that it is destroyed after them if
    // cleanup() has not already released it.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<LoopbackHttpServer> m_server;
    BackendHttpEnvironment m_environment;
};

// The Q_OBJECT class is defined in this source file, not in a header, so the moc output has to be
// included after it.
QTEST_MAIN(PublicCheckDataTest)
#include "tst_public_check_data.moc"
