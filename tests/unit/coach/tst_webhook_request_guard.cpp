// The webhook request guard's decisions on request heads, the token policy
// of each coach launch (it only ever tightens within a launch) and the
// tokenless telemetry.

#include "core/services/coach/link/webhook_request_guard.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace quorvalis;

namespace {

// Mixed case and a plain ASCII alphabet matter here: the other-case row needs letters that toUpper
// changes, and the Latin-1 text handed to the launch must give the same bytes as the header value.
constexpr auto kToken = "tok-AbCdEf0123456789_xyz";

// Builds a request head the way a parsed one would look. contentLength is set only when a
// Content-Length header is listed, so a row without one leaves the field at its default. The name
// is matched without regard to case, and of several such headers the last would win.
HttpRequestHead head(QList<QPair<QByteArray, QByteArray>> headers, QByteArray method = "POST")
{
    HttpRequestHead request;
    request.method = method;
    request.path = "/match_end";
    request.headers = headers;
    for (const auto &[name, value] : headers) {
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            request.contentLength = value.toLongLong();
    }
    return request;
}

// Starts a coach launch in the process-wide CoachLocalAuth with kToken as its webhook token.
// Guards are not handed the token; they find it through that shared instance. Calling this again
// replaces the launch, which the tests use to show that the token policy starts afresh.
void launch(WebhookTokenPolicy policy)
{
    CoachLocalAuth::instance().activate(
        CoachLaunchAuth(QStringLiteral("control"), QString::fromLatin1(kToken), std::nullopt), policy);
}

} // namespace

class TstWebhookRequestGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, so an activated launch never
    // leaks into the next one. noLaunchRefusesEveryToken depends on it.
    void cleanup() { CoachLocalAuth::instance().reset(); }

    // A status of 0 stands for "no reply", meaning the guard lets the request through. The text
    // column is compared only when there is a reply.
    void hostAndOrigin_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<bool>("withOrigin");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::addRow("127.0.0.1:18100") << QByteArray("127.0.0.1:18100") << false << 0 << "";
        QTest::addRow("localhost") << QByteArray("localhost") << false << 0 << "";
        // The host name is compared without regard to case, and the port plays no part in the
        // decision.
        QTest::addRow("LOCALHOST:1") << QByteArray("LOCALHOST:1") << false << 0 << "";
        QTest::addRow("[::1]:18101") << QByteArray("[::1]:18101") << false << 0 << "";
        QTest::addRow("bare ::1") << QByteArray("::1") << false << 403 << "Untrusted Host"; // cut at the last colon
        QTest::addRow("10.0.0.5:18100") << QByteArray("10.0.0.5:18100") << false << 403 << "Untrusted Host";
        QTest::addRow("192.168.1.5") << QByteArray("192.168.1.5") << false << 403 << "Untrusted Host";
        // Begins with a loopback address but is another host, so the guard must compare the whole
        // name and not a prefix.
        QTest::addRow("loopback lookalike") << QByteArray("127.0.0.1.evil.example") << false << 403 << "Untrusted Host";
        // The header is sent with an empty value, which is not the same as a missing one: it is
        // refused and does not fall back to the requested address as in
        // missingHostUsesTheRequestedAddress.
        QTest::addRow("empty") << QByteArray("") << false << 403 << "Untrusted Host";
        QTest::addRow("[::1 unclosed") << QByteArray("[::1") << false << 403 << "Untrusted Host";
        QTest::addRow("loopback with origin") << QByteArray("127.0.0.1:18100") << true << 403 << "Untrusted Origin";
        // Both headers are bad here, and the text shows that Host is judged first.
        QTest::addRow("bad host wins over origin") << QByteArray("evil.example") << true << 403 << "Untrusted Host";
    }
    void hostAndOrigin()
    {
        QFETCH(QByteArray, host);
        QFETCH(bool, withOrigin);
        QFETCH(int, status);
        QFETCH(QString, text);
        QStringList log;
        WebhookRequestGuard guard([&](const QString &line) { log << line; });
        QList<QPair<QByteArray, QByteArray>> headers { { "Host", host } };
        // Browsers send the literal text null for an opaque origin. It is refused too, so what
        // counts is that the header is present, even beside a loopback Host.
        if (withOrigin)
            headers.append(qMakePair(QByteArray("Origin"), QByteArray("null")));
        const auto reply = guard.checkOrigin(head(headers), QStringLiteral("127.0.0.1"));
        QCOMPARE(reply ? reply->status : 0, status);
        if (reply) {
            QCOMPARE(QString::fromUtf8(reply->body), text);
            // A refusal writes exactly one log line.
            QCOMPARE(log.size(), 1);
        }
    }

    // With no Host header the second argument is judged in its place, by the same rule: a loopback
    // address passes and a foreign name gets 403.
    void missingHostUsesTheRequestedAddress()
    {
        WebhookRequestGuard guard([](const QString &) {});
        QVERIFY(!guard.checkOrigin(head({}), QStringLiteral("127.0.0.1")));
        QCOMPARE(guard.checkOrigin(head({}), QStringLiteral("evil.example"))->status, 403);
    }

    // A null QByteArray in contentType, tokenHeader or length means the header is left out. The
    // token column is different: it is sent whenever tokenHeader is set, so a null token there
    // becomes a header with an empty value.
    void postChecks_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("tokenHeader");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QByteArray>("length");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        const QByteArray t(kToken);
        const QByteArray name(kWebhookTokenHeader);
        QTest::addRow("accepted") << QByteArray("application/json") << name << t << QByteArray("10") << 0 << "";
        // Parameters after the semicolon do not count against the media type, and the next row
        // shows that its case does not either.
        QTest::addRow("charset") << QByteArray("application/json; charset=utf-8") << name << t << QByteArray() << 0
                                 << "";
        QTest::addRow("Application/JSON") << QByteArray("Application/JSON") << name << t << QByteArray() << 0 << "";
        QTest::addRow("header name lower case")
            << QByteArray("application/json") << name.toLower() << t << QByteArray() << 0 << "";
        QTest::addRow("text/plain") << QByteArray("text/plain") << name << t << QByteArray() << 415
                                    << "Content-Type must be application/json";
        QTest::addRow("no type") << QByteArray() << name << t << QByteArray() << 415
                                 << "Content-Type must be application/json";
        QTest::addRow("json lookalike") << QByteArray("application/jsonx") << name << t << QByteArray() << 415
                                        << "Content-Type must be application/json";
        // Type and token are both wrong; getting 415 and not 401 fixes the order of the two
        // checks.
        QTest::addRow("type checked before token") << QByteArray("text/plain") << QByteArray() << QByteArray()
                                                   << QByteArray() << 415 << "Content-Type must be application/json";
        QTest::addRow("missing token") << QByteArray("application/json") << QByteArray() << QByteArray() << QByteArray()
                                       << 401 << "Missing webhook token";
        QTest::addRow("wrong token") << QByteArray("application/json") << name << QByteArray("nope") << QByteArray()
                                     << 401 << "Invalid webhook token";
        // The header name may come in any case, as the lower-case row above shows, but the token
        // itself must match exactly.
        QTest::addRow("token in other case")
            << QByteArray("application/json") << name << t.toUpper() << QByteArray() << 401 << "Invalid webhook token";
        // Everything but the last character is right, so a comparison that stopped at the shorter
        // length would wrongly accept it.
        QTest::addRow("token prefix") << QByteArray("application/json") << name << t.chopped(1) << QByteArray() << 401
                                      << "Invalid webhook token";
        // A header that is present but empty is "Invalid"; only an absent header is "Missing".
        QTest::addRow("empty token") << QByteArray("application/json") << name << QByteArray() << QByteArray() << 401
                                     << "Invalid webhook token";
        // 65536 bytes, or 64 KiB, is the largest declared body that passes. The next row is one
        // byte over and gets 413.
        QTest::addRow("65536 declared") << QByteArray("application/json") << name << t << QByteArray("65536") << 0
                                        << "";
        QTest::addRow("65537 declared") << QByteArray("application/json") << name << t << QByteArray("65537") << 413
                                        << "Request body too large";
        // The declared size is far over the limit as well, yet the answer is 401: a sender without
        // the right token learns nothing about the size rule.
        QTest::addRow("token checked before size") << QByteArray("application/json") << name << QByteArray("x")
                                                   << QByteArray("99999999") << 401 << "Invalid webhook token";
    }
    void postChecks()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, tokenHeader);
        QFETCH(QByteArray, token);
        QFETCH(QByteArray, length);
        QFETCH(int, status);
        QFETCH(QString, text);
        // This policy tolerates no tokenless request, so the missing-token row is refused at once.
        // A compat policy would let it through.
        launch(WebhookTokenPolicy::requiredFromStart);
        WebhookRequestGuard guard([](const QString &) {});
        QList<QPair<QByteArray, QByteArray>> headers { { "Host", "127.0.0.1" } };
        if (!contentType.isNull())
            headers.append(qMakePair(QByteArray("Content-Type"), contentType));
        if (!tokenHeader.isNull())
            headers.append(qMakePair(tokenHeader, token));
        if (!length.isNull())
            headers.append(qMakePair(QByteArray("Content-Length"), length));
        const auto reply = guard.checkPost(head(headers));
        QCOMPARE(reply ? reply->status : 0, status);
        if (reply)
            QCOMPARE(QString::fromUtf8(reply->body), text);
    }

    // Nothing has been activated, so there is no token to match. The second request matters most:
    // an empty header must not count as equal to a token that does not exist.
    void noLaunchRefusesEveryToken()
    {
        WebhookRequestGuard guard([](const QString &) {});
        const auto without = guard.checkPost(head({ { "Content-Type", "application/json" } }));
        QCOMPARE(without->body, QByteArray("Missing webhook token"));
        const auto with
            = guard.checkPost(head({ { "Content-Type", "application/json" }, { kWebhookTokenHeader, "" } }));
        QCOMPARE(with->body, QByteArray("Invalid webhook token"));
    }

    void olderCoachIsToleratedUntilItShowsTheToken()
    {
        QStringList log;
        WebhookRequestGuard guard([&](const QString &line) { log << line; });
        const auto tokenless = head({ { "Content-Type", "application/json" } });
        const auto withToken = head({ { "Content-Type", "application/json" }, { kWebhookTokenHeader, kToken } });
        // 1.8.2 is just below 1.8.3, the first version that needs a token, so the policy chosen is
        // the tolerant one for an older coach.
        launch(webhookTokenPolicyForCoachVersion(QStringLiteral("1.8.2")));
        QVERIFY(!guard.checkPost(tokenless));
        // The second tokenless request is accepted like the first but adds no log line; the
        // comparison below expects a single warning for both.
        QVERIFY(!guard.checkPost(tokenless));
        QCOMPARE(log,
            QStringList { QStringLiteral(
                "[Webhook] WARNING: accepted a webhook without X-Quorvalis-Webhook-Token; the running coach predates "
                "the token (tokenless_older_coach) and has not advertised \"webhook_token\". Tokenless webhooks are "
                "refused once it does.") });
        // A correct token proves that this coach can send one. From here on the same launch
        // refuses tokenless requests, although its policy began as tolerant.
        QVERIFY(!guard.checkPost(withToken));
        QCOMPARE(guard.checkPost(tokenless)->body, QByteArray("Missing webhook token"));

        // The next launch starts afresh, and the guard warns again once reset.
        launch(WebhookTokenPolicy::compatVersionUnknown);
        // The guard keeps its own note of having warned, and a new launch does not clear it.
        // Without this call the request below would be accepted silently.
        guard.resetWarning();
        QVERIFY(!guard.checkPost(tokenless));
        QCOMPARE(log.size(), 3); // the refusal line and a second warning
    }

    void advertisedCapabilityIsNotWithdrawnWithinALaunch()
    {
        WebhookRequestGuard guard([](const QString &) {});
        const auto tokenless = head({ { "Content-Type", "application/json" } });
        launch(WebhookTokenPolicy::compatOlderCoach);
        CoachLocalAuth &auth = CoachLocalAuth::instance();
        QVERIFY(!guard.checkPost(tokenless));
        // Advertising the capability tightens the policy just as a correct token does, before any
        // request has carried one.
        auth.noteReadyBody(QJsonObject { { "capabilities", QJsonArray { "webhook_token" } } });
        // value_or supplies a default reply if the request is accepted, so the comparison never
        // reads an empty optional.
        QCOMPARE(guard.checkPost(tokenless).value_or(WebhookReply {}).status, 401);
        // A later answer without the capability (a watcher reply, a coach
        // restarted under the same launch's tokens) must not loosen it.
        auth.noteReadyBody(QJsonObject { { "ready", true } });
        QCOMPARE(guard.checkPost(tokenless).value_or(WebhookReply {}).status, 401);
        auth.noteReadyBody(QJsonObject { { "capabilities", QJsonArray {} } });
        QCOMPARE(guard.checkPost(tokenless).value_or(WebhookReply {}).status, 401);
        launch(WebhookTokenPolicy::compatOlderCoach);
        QVERIFY(!guard.checkPost(tokenless));
    }

    // Rows that a lenient decoder might repair or replace must be refused outright. Only the
    // presence of a result is tested, not the decoded text.
    void strictUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addRow("ascii") << QByteArray("{}") << true;
        QTest::addRow("two-byte") << QByteArray("{\"n\":\"\xc3\xa9\"}") << true;
        QTest::addRow("lone continuation") << QByteArray("{\"n\":\"\x80\"}") << false;
        // C0 AF is a two-byte spelling of U+002F, which has to be written as the single byte 2F.
        QTest::addRow("overlong slash") << QByteArray("\xc0\xaf") << false;
        // ED A0 80 would decode to U+D800, a surrogate, which UTF-8 may not encode.
        QTest::addRow("surrogate half") << QByteArray("\xed\xa0\x80") << false;
        // The first two bytes of a three-byte sequence, with the end missing.
        QTest::addRow("cut short") << QByteArray("\xe2\x82") << false;
        QTest::addRow("0xff") << QByteArray("\xff") << false;
        // F4 90 80 80 would be U+110000, one past the last code point.
        QTest::addRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
    }
    void strictUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(WebhookRequestGuard::decodeBody(bytes).has_value(), valid);
    }

    void telemetryOnLaunch()
    {
        QStringList log;
        QList<QPair<QString, QVariantMap>> events;
        QStringList tags;
        // The three callbacks receive, in this order, events, tags and log lines. Each is recorded
        // separately, because the test expects different numbers of them.
        TokenlessCoachTelemetry telemetry(
            [&](const QString &name, const QVariantMap &p) {
                events.append({ name, p });
            },
            [&](const QString &key, const QString &value) { tags << key + QLatin1Char('=') + value; },
            [&](const QString &line) { log << line; });
        // A launch that requires the token sets its tag but sends no event.
        telemetry.onLaunch(WebhookTokenPolicy::requiredFromStart, QStringLiteral("2.0.0"));
        QVERIFY(events.isEmpty());
        telemetry.onLaunch(WebhookTokenPolicy::compatVersionUnknown, std::nullopt);
        // The second tolerant launch changes the tag only. The event and the warning were already
        // given for the launch before it, so both lists below still hold one entry and name the
        // unknown version.
        telemetry.onLaunch(WebhookTokenPolicy::compatOlderCoach, QStringLiteral("1.8.2"));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(tags,
            (QStringList { "coach_webhook_auth=token_required", "coach_webhook_auth=tokenless_version_unknown",
                "coach_webhook_auth=tokenless_older_coach" }));
        QCOMPARE(log,
            QStringList { QStringLiteral("[Webhook] WARNING: coach (version unknown) predates the webhook token (needs "
                                         "1.8.3); tokenless webhooks are accepted until it advertises "
                                         "\"webhook_token\".") });
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].first, QStringLiteral("coach_webhook_tokenless"));
        QCOMPARE(events[0].second,
            (QVariantMap { { "coach_version", "unknown" }, { "reason", "tokenless_version_unknown" },
                { "min_token_coach_version", "1.8.3" } }));
    }
};

// Runs the tests under a QCoreApplication with no GUI. The .moc include after it is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstWebhookRequestGuard)
#include "tst_webhook_request_guard.moc"
