// The sign-in host's requests against a loopback server: the sign-in page
// address, the sign-up statuses and throttle, account deletion and the
// consent records.

#include "core/errors/app_exception.h"
#include "data/datasources/local/auth_local_data_source.h"
#include "data/datasources/remote/auth_remote_datasource.h"
#include "data/datasources/remote/consent_api_service.h"
#include "data/repositories/consent_service.h"
#include "support/loopback_http_server.h"
#include "support/task_probe.h"
#include "unit/auth/fake_secure_credential_store.h"
#include "unit/auth/run_task.h"

#include <QTest>
#include <QUrlQuery>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// The three limits are positional, and the second is the one that ends a hanging reply. At 300 ms
// the "no answer in time" row finishes quickly, while the five-second limits leave ample room for
// the rest of the exchange.
SignInHostTimeouts shortReceive()
{
    return { std::chrono::seconds(5), std::chrono::milliseconds(300), std::chrono::seconds(5) };
}

} // namespace

// Drives the sign-in and consent clients over real HTTP against one loopback server shared by the
// tests. A test sets its routes first, builds its client from the server's address, runs the
// returned task to its end with run, and then checks both the task's outcome and the requests the
// server recorded. Routes have to be in place before run, because the request goes out and is
// answered inside that call.
class SignInHostTest : public QObject
{
    Q_OBJECT

    LoopbackHttpServer server;

private Q_SLOTS:
    // Qt Test calls this before every data row as well as before every plain test. Closing first
    // gives the same starting point whether the previous row left the server listening or, like
    // "nobody listens", shut it down. Clearing the requests lets first() and requestCount() refer
    // to the current row.
    void init()
    {
        server.close();
        QVERIFY(server.listen());
        server.clearRequests();
    }

    // Works on the address alone: no route is set and no task is run.
    void signInPageAddress()
    {
        AuthRemoteDatasourceImpl remote(server.url(QStringLiteral("/base")));
        // The base address has a path of its own, so this also checks that "/base" is kept in
        // front of the sign-in path instead of being replaced by it.
        const QString base = server.url(QStringLiteral("/base/auth/steam/login")).toString();
        QCOMPARE(remote.getSteamLoginUrl(std::nullopt), base);
        // A null string counts as no state, so the address gets no empty "?state=" at its end.
        QCOMPARE(remote.getSteamLoginUrl(QString()), base);
        // The nonce mixes characters that may stand as they are in a query ('-' and '_') with '=',
        // which has to become %3D. Decoding the finished address must give back the same text, or
        // a comparison of the returned state with the nonce would fail.
        const QString nonce = QStringLiteral("ab-_cdefghijklmnopqrst==");
        const QString address = remote.getSteamLoginUrl(nonce);
        QCOMPARE(address, base + QStringLiteral("?state=ab-_cdefghijklmnopqrst%3D%3D"));
        QCOMPARE(QUrlQuery(QUrl(address)).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded), nonce);
    }

    // A positive reply is the HTTP status the server sends. Two values are markers: -1 lets the
    // request hang and 0 closes the server before the call. The status column is what the signup
    // task must yield, as a value and not as an error.
    void signupStatuses_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<int>("status");
        for (int passes : { 200, 201, 400, 404, 409, 429, 502, 503 })
            QTest::addRow("%d passes", passes) << passes << passes;
        // A 500 or 504 from the server is reported as 503. Among these rows a result of 504
        // therefore comes from the client's own wait running out, not from a 504 the server sent.
        QTest::addRow("500 is busy") << 500 << 503;
        QTest::addRow("504 is busy") << 504 << 503;
        QTest::addRow("no answer in time") << -1 << 504;
        QTest::addRow("nobody listens") << 0 << 503;
    }
    void signupStatuses()
    {
        QFETCH(int, reply);
        QFETCH(int, status);
        // The markers are not valid HTTP statuses, so max turns -1 and 0 into 200 while a real one
        // such as 409 stays 409. The 200 is not seen by the client in the marker rows.
        ScriptedResponse response = ScriptedResponse::json(std::max(reply, 200), "{}");
        response.hang = reply == -1;
        server.setRoute("POST", QStringLiteral("/signup"), response);
        // Read while the server still listens, so that the row with reply 0 aims at the port that
        // is about to be given up.
        QUrl base = server.baseUrl();
        if (reply == 0)
            server.close();
        AuthRemoteDatasourceImpl remote(base, Clock::system(), shortReceive());
        QCOMPARE(
            *run(remote.signup(QStringLiteral("tok-123456789"), QStringLiteral("76561198000000001")))->value, status);
        // With the server closed there is no recorded request to look at, and the hanging row is
        // judged by its status alone.
        if (reply <= 0)
            return;
        // One request per call, also for 429, 502 and 503: signup reports these statuses without
        // trying again by itself.
        QCOMPARE(server.requestCount(), 1);
        const RecordedRequest sent = server.requests().first();
        // The body is compared byte for byte and holds just the Steam id. The token travels in the
        // x-api-key header.
        QCOMPARE(sent.body, QByteArray(R"({"steam_id":"76561198000000001"})"));
        QCOMPARE(sent.header("x-api-key"), QByteArray("tok-123456789"));
        QCOMPARE(sent.header("accept"), QByteArray("application/json"));
        QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
    }

    void quotaThrottle_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<qint64>("secondsToRetry"); // -1: unknown
        QTest::addColumn<QString>("scope");
        // The marker -2 stands for a fixed point in time, 2030-01-02 07:05 UTC, which cannot be
        // written as a distance from the moment the test runs.
        QTest::addRow("resets_at and scope") << QByteArray(R"({"resets_at":"2030-01-02T07:05:00Z","scope":"ip"})")
                                             << QByteArray() << qint64(-2) << QStringLiteral("ip");
        QTest::addRow("retry-after 120") << QByteArray() << QByteArray("120") << qint64(120) << QString();
        // A negative delay is treated as unknown, not as a time five seconds in the past.
        QTest::addRow("retry-after -5") << QByteArray() << QByteArray("-5") << qint64(-1) << QString();
        QTest::addRow("retry-after junk") << QByteArray("not json") << QByteArray("soon") << qint64(-1) << QString();
        QTest::addRow("nothing known") << QByteArray() << QByteArray() << qint64(-1) << QString();
        // 600 opening brackets that are never closed. The body gives no throttle details, yet the
        // call must still end with 429.
        QTest::addRow("deep nesting") << QByteArray(600, '[') << QByteArray() << qint64(-1) << QString();
        QTest::addRow("bad date, empty scope")
            << QByteArray(R"({"resets_at":"tomorrow","scope":""})") << QByteArray() << qint64(-1) << QString();
    }
    void quotaThrottle()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, retryAfter);
        QFETCH(qint64, secondsToRetry);
        QFETCH(QString, scope);
        ScriptedResponse response = ScriptedResponse::text(429, body, "application/json");
        // An empty column leaves the header out altogether, so those rows test a missing
        // Retry-After and not a blank one.
        if (!retryAfter.isEmpty())
            response.withHeader("Retry-After", retryAfter);
        server.setRoute("POST", QStringLiteral("/signup"), response);
        AuthRemoteDatasourceImpl remote(server.baseUrl());
        QCOMPARE(*run(remote.signup(QStringLiteral("t"), QStringLiteral("s")))->value, 429);
        // Holds for "nothing known" too. The throttle's presence says that the sign-up was refused
        // with 429, and an empty retryAt inside it says that the time to try again is unknown.
        QVERIFY(remote.lastSignupThrottle().has_value());
        // Taken after the reply and handed to retryAt. A relative delay can be off by the time the
        // exchange took, hence the two seconds of slack: for 120, a distance of 119 or 121 passes.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const auto retryAt = remote.lastSignupThrottle()->retryAt(now);
        if (secondsToRetry == -1)
            QCOMPARE(retryAt, std::nullopt);
        else if (secondsToRetry == -2)
            QCOMPARE(retryAt, std::optional(QDateTime(QDate(2030, 1, 2), QTime(7, 5), Qt::UTC)));
        else
            QVERIFY(qAbs(now.secsTo(*retryAt) - secondsToRetry) <= 2);
        // An absent scope and an empty one compare equal here, which lets one column serve the
        // rows without a scope and the row that sends "".
        QCOMPARE(remote.lastSignupThrottle()->scope.value_or(QString()), scope);

        // The next request starts without the old throttle.
        server.setRoute("POST", QStringLiteral("/signup"), ScriptedResponse::json(409, "{}"));
        // The same datasource object is used again on purpose, since the throttle is state it
        // keeps between calls.
        QCOMPARE(*run(remote.signup(QStringLiteral("t"), QStringLiteral("s")))->value, 409);
        QCOMPARE(remote.lastSignupThrottle().has_value(), false);
    }

    void accountDeletion_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<QString>("failure"); // empty: accepted
        QTest::addRow("accepted") << 204 << QString();
        QTest::addRow("404") << 404 << QStringLiteral("Failed to start delete account request (404)");
        // The failure column is matched as a prefix. This text ends after the colon and leaves the
        // detail that follows open, while the 404 text includes the status.
        QTest::addRow("503") << 503 << QStringLiteral("Delete account network error: ");
    }
    void accountDeletion()
    {
        QFETCH(int, reply);
        QFETCH(QString, failure);
        server.setRoute("POST", QStringLiteral("/account/delete"), ScriptedResponse::text(reply, ""));
        AuthRemoteDatasourceImpl remote(server.baseUrl());
        auto outcome = run(remote.deleteMyAccount(QStringLiteral("tok-123456789")));
        // Checked before the outcome is split into success and failure, so the key is verified for
        // the rejected requests as well.
        QCOMPARE(server.requestsTo(QStringLiteral("/account/delete")).first().header("x-api-key"),
            QByteArray("tok-123456789"));
        if (failure.isEmpty()) {
            QCOMPARE(*outcome->value, true);
            return;
        }
        // A refusal arrives as an AppException in the task's error, not as a value of false.
        const auto error = outcome->errorAs<AppException>();
        QVERIFY(error.has_value());
        QVERIFY2(error->message().startsWith(failure), qPrintable(error->message()));
    }

    // Three steps on the same service objects, in an order that matters: no key at all, then a key
    // in the store, then one given through setToken. Starting with a key would leave the first
    // case untested.
    void consentRecordsAndKeyOrder()
    {
        // Declared before the services so that it outlives them. The key inserted further down is
        // found by the existing data source, which shows that the key is looked up when needed and
        // not once at construction.
        FakeSecureCredentialStore store;
        ConsentApiService api(server.baseUrl(), std::make_shared<AuthLocalDataSource>(store));
        ConsentService consent(api);

        // Without any key nothing that needs one is sent.
        auto noKey = run(consent.recordConsent(QStringLiteral("s"), true));
        QVERIFY(noKey->errorAs<AppException>().has_value());
        QCOMPARE(noKey->errorAs<AppException>()->message(), QStringLiteral("[ConsentApiService] No API key available"));

        // The stored key serves when none was given.
        store.entries.insert(QStringLiteral("api_key"), QStringLiteral("stored-key-1234"));
        // The two versions cover both repairs made before a record is written: " v2.0 " is trimmed
        // to "v2.0", and the empty privacy version is replaced by "v1.0".
        server.setRoute("GET", QStringLiteral("/consent/legal-versions"),
            ScriptedResponse::json(200, R"({"terms_of_use_version":" v2.0 ","privacy_policy_version":""})"));
        server.setRoute("POST", QStringLiteral("/consent/records"), ScriptedResponse::json(200, R"({"doc_id":"d1"})"));
        QCOMPARE(*run(consent.recordConsent(QStringLiteral("s"), false))->value, QStringLiteral("d1"));
        const RecordedRequest created = server.requestsTo(QStringLiteral("/consent/records")).last();
        QCOMPARE(created.header("x-api-key"), QByteArray("stored-key-1234"));
        // An exact comparison, so the order of the fields counts too. The three milestone flags
        // start as false, and later calls can fill in or set them by PATCH.
        QCOMPARE(created.body,
            QByteArray(R"({"telemetry_consent":false,"terms_of_use_version":"v2.0","privacy_policy_version":"v1.0",)"
                       R"("consent_method":"clickwrap_checkbox","_is_mls_pp":false,"_is_mls_ac":false,)"
                       R"("_is_mls_firstcoachmatch":false})"));
        // The legal versions are fetched without the key, even though one is available by now.
        QVERIFY(!server.requestsTo(QStringLiteral("/consent/legal-versions")).first().hasHeader("x-api-key"));

        // Legal versions that cannot be read give v1.0 for both.
        server.setRoute("GET", QStringLiteral("/consent/legal-versions"), ScriptedResponse::json(500, "{}"));
        // The store still holds its key, so the header checked below shows that a given key takes
        // precedence over the stored one.
        api.setToken(QStringLiteral("given-key-1234"));
        run(consent.recordConsent(QStringLiteral("s"), true));
        QVERIFY(server.requestsTo(QStringLiteral("/consent/records"))
                    .last()
                    .body.contains(R"("terms_of_use_version":"v1.0","privacy_policy_version":"v1.0")"));
        QCOMPARE(server.requestsTo(QStringLiteral("/consent/records")).last().header("x-api-key"),
            QByteArray("given-key-1234"));
    }

    void consentSnapshotAndReconsent_data()
    {
        QTest::addColumn<int>("recordsStatus");
        QTest::addColumn<QByteArray>("records");
        QTest::addColumn<QByteArray>("versions");
        QTest::addColumn<int>("lookup");
        QTest::addColumn<int>("telemetry"); // -1 none, 0 false, 1 true
        QTest::addColumn<bool>("reconsent");
        // The newest record comes first. "old" has no versions and no telemetry value, so reading
        // the wrong entry would change the expected results.
        const QByteArray latest
            = R"({"records":[{"_doc_id":"a","telemetry_consent":true,"terms_of_use_version":"v2.0","privacy_policy_version":"v1.1"},{"_doc_id":"old"}]})";
        // The reply has no privacy version. A missing remote version does not ask for consent
        // again, although the record holds v1.1.
        QTest::addRow("latest record") << 200 << latest << QByteArray(R"({"terms_of_use_version":"v2.0"})")
                                       << int(ConsentLookup::hasConsent) << 1 << false;
        QTest::addRow("terms changed") << 200 << latest << QByteArray(R"({"terms_of_use_version":"v3.0"})")
                                       << int(ConsentLookup::hasConsent) << 1 << true;
        // Here " v2.0" and "v2.0" count as different and consent is asked for again, unlike in
        // recordConsent, which trims the version before storing it.
        QTest::addRow("blank-padded remote is compared untrimmed")
            << 200 << latest << QByteArray(R"({"terms_of_use_version":" v2.0"})") << int(ConsentLookup::hasConsent) << 1
            << true;
        QTest::addRow("remote versions empty")
            << 200 << latest << QByteArray("{}") << int(ConsentLookup::hasConsent) << 1 << false;
        // No record means noConsent, and the reconsent answer stays false whatever the remote
        // version is: there is no earlier consent to renew.
        QTest::addRow("records missing") << 200 << QByteArray("{}") << QByteArray(R"({"terms_of_use_version":"v9"})")
                                         << int(ConsentLookup::noConsent) << -1 << false;
        // The text "true" is not taken for a boolean, so telemetry is unknown, but the record
        // itself still counts as consent.
        QTest::addRow("telemetry as text") << 200 << QByteArray(R"({"records":[{"telemetry_consent":"true"},7]})")
                                           << QByteArray("{}") << int(ConsentLookup::hasConsent) << -1 << false;
        // A failed lookup is kept apart from noConsent, so that a server error is not mistaken for
        // a player who has not consented.
        QTest::addRow("lookup fails") << 500 << QByteArray("{}") << QByteArray(R"({"terms_of_use_version":"v9"})")
                                      << int(ConsentLookup::unavailable) << -1 << false;
        // A reply nested past the parser's cap is a failed lookup, never a crash.
        QTest::addRow("hostile nesting") << 200 << QByteArray(100000, '[')
                                         << QByteArray(R"({"terms_of_use_version":"v9"})")
                                         << int(ConsentLookup::unavailable) << -1 << false;
    }
    void consentSnapshotAndReconsent()
    {
        QFETCH(int, recordsStatus);
        QFETCH(QByteArray, records);
        QFETCH(QByteArray, versions);
        QFETCH(int, lookup);
        QFETCH(int, telemetry);
        QFETCH(bool, reconsent);
        server.setRoute("GET", QStringLiteral("/consent/records"), ScriptedResponse::json(recordsStatus, records));
        server.setRoute("GET", QStringLiteral("/consent/legal-versions"), ScriptedResponse::json(200, versions));
        // Without a local data source the key can come from setToken alone.
        ConsentApiService api(server.baseUrl(), nullptr);
        api.setToken(QStringLiteral("key-12345678"));
        ConsentService consent(api);
        const ConsentSnapshot snapshot = *run(consent.getConsentSnapshot(QStringLiteral("s")))->value;
        QCOMPARE(int(snapshot.lookup), lookup);
        QCOMPARE(snapshot.telemetryConsent ? int(*snapshot.telemetryConsent) : -1, telemetry);
        QCOMPARE(*run(consent.needsReconsentForSteamId(QStringLiteral("s")))->value, reconsent);
        QCOMPARE(server.requestsTo(QStringLiteral("/consent/records")).first().query, QStringLiteral("limit=5"));
    }

    void milestones_data()
    {
        QTest::addColumn<QByteArray>("latest");
        QTest::addColumn<QByteArray>("backfill"); // empty: no request
        QTest::addColumn<bool>("acPending");
        // A flag with the value false counts as present, so nothing is filled in. Whether a
        // milestone is pending depends on the value: _is_mls_ac is true here and therefore done.
        QTest::addRow("all present") << QByteArray(
            R"({"_doc_id":"a?b","_is_mls_ac":true,"_is_mls_pp":false,"_is_mls_firstcoachmatch":false})")
                                     << QByteArray() << false;
        // A null flag and an absent one are both missing and are written as false. _is_mls_ac is
        // already there and must stay out of the PATCH body.
        QTest::addRow("one missing") << QByteArray(R"({"_doc_id":"a?b","_is_mls_ac":false,"_is_mls_pp":null})")
                                     << QByteArray(R"({"_is_mls_pp":false,"_is_mls_firstcoachmatch":false})") << true;
        // "yes" is present, so it is not overwritten, but it is not true either, so the milestone
        // remains pending.
        QTest::addRow("flag not a bool") << QByteArray(
            R"({"_doc_id":"a?b","_is_mls_ac":"yes","_is_mls_pp":true,"_is_mls_firstcoachmatch":true})")
                                         << QByteArray() << true;
    }
    void milestones()
    {
        QFETCH(QByteArray, latest);
        QFETCH(QByteArray, backfill);
        QFETCH(bool, acPending);
        server.setRoute("GET", QStringLiteral("/consent/records"),
            ScriptedResponse::json(200, QByteArray(R"({"records":[)") + latest + "]}"));
        // Answers the PATCH requests, whose paths have no route of their own.
        server.setFallback(ScriptedResponse::json(200, "{}"));
        ConsentApiService api(server.baseUrl(), nullptr);
        api.setToken(QStringLiteral("key-12345678"));
        ConsentService consent(api);
        QVERIFY(!run(consent.ensureMilestoneFieldsOnLatestConsent(QStringLiteral("s")))->error);
        // The record id travels as one path segment.
        QList<RecordedRequest> patches;
        for (const RecordedRequest &r : server.requests())
            if (r.method == "PATCH")
                patches << r;
        QCOMPARE(patches.isEmpty(), backfill.isEmpty());
        if (!backfill.isEmpty()) {
            // Had the '?' been sent unescaped, the path would end at "a" and "b" would land in the
            // query.
            QCOMPARE(patches.first().path, QStringLiteral("/consent/records/a?b"));
            QCOMPARE(patches.first().body, backfill);
        }
        QCOMPARE(*run(consent.isMilestonePending(QStringLiteral("_is_mls_ac")))->value, acPending);
        // From here on last() can only be a request made by markMilestoneCompleted. Its final
        // request must carry the one flag and leave the others alone.
        server.clearRequests();
        run(consent.markMilestoneCompleted(QStringLiteral("_is_mls_ac")));
        QCOMPARE(server.requests().last().body, QByteArray(R"({"_is_mls_ac":true})"));
    }
};

// Runs the tests under a QCoreApplication, whose event loop the network code needs, without a
// display. The moc include has to follow the class because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(SignInHostTest)
#include "tst_sign_in_host.moc"
