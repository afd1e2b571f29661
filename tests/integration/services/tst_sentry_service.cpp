/*
 * Runs SentryService against a local ingest stub and checks what arrives there as envelopes, or
 * what stays in the client's offline queue. Before each test init() builds a new stub, queue
 * folder and telemetry object; the test then sets its flags and calls start(), which wires a
 * service to them. Captures are awaited with runUntilDone() and their results polled with QTRY
 * macros. A second start() in one test stands for the next launch, since it builds a new service
 * over the same queue folder. Consent has two sides here: the stored flag that is in place before
 * start(), and live changes through setEnabled().
 */
#include "core/services/telemetry/sentry_service.h"
#include "core/services/telemetry/telemetry_service.h"
#include "support/ingest_stubs.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QTest>

// addColumn<SentryLevel>() and QFETCH carry values through Qt's meta-type system, so the enum has
// to be known to it. The macro must stand outside any namespace.
Q_DECLARE_METATYPE(quorvalis::SentryLevel)

using namespace std::chrono_literals;
using namespace quorvalis;
using quorvalis::test::Envelope;
using quorvalis::test::ErrorReportIngestStub;
using quorvalis::test::ManualClock;
using quorvalis::test::runUntilDone;
using quorvalis::test::ScriptedResponse;

namespace {

// Used before checks that nothing was sent. Absence gives no signal to wait for, so the event loop
// runs for a fixed time in which a stray request could still reach the stub. One that took longer
// than ms would go unnoticed.
void drain(int ms = 80)
{
    QTest::qWait(ms);
}

} // namespace

class TestSentryService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so envelopes and
    // request counts start from zero every time. It does not create the service: tests change the
    // flags first and then call start().
    void init()
    {
        m_stub = std::make_unique<ErrorReportIngestStub>();
        QVERIFY(m_stub->listen());
        m_queue = std::make_unique<quorvalis::test::TempDir>();
        // The callback reads the member through this when it is called, not when it is created. A
        // test can therefore still change the stored consent between init() and start().
        m_telemetry = std::make_unique<TelemetryService>([this] { return m_storedConsent; });
        m_storedConsent = true;
        m_perfThrows = false;
    }
    // The service goes first because it was given raw pointers to the telemetry object and the
    // clock. The queue folder stays until the next init() replaces it, and m_clock is not set
    // back, so time advanced in one test carries over to later ones.
    void cleanup()
    {
        m_service.reset();
        m_telemetry.reset();
        m_stub.reset();
    }

    // Consent is fixed as off for the whole session when start() finds it off: the client stays
    // disabled, and setEnabled(true) afterwards does not wake it. Each kind of capture is tried
    // after that switch, as each could have its own path to the client.
    void consentOffAtStartSendsAndWritesNothing()
    {
        m_storedConsent = false;
        start();
        QVERIFY(!m_service->client()->isEnabled());
        m_service->breadcrumb("b", "network", {});
        runUntilDone(m_service->recordError("boom", {}, "Repository Error - A.b"));
        // Consent given during the session: still nothing until the next start.
        m_telemetry->setEnabled(true);
        runUntilDone(m_service->recordError("boom", {}, {}));
        runUntilDone(m_service->captureHandledWarning("w", std::nullopt, {}));
        runUntilDone(m_service->captureCoachFailure("c", {}, { "coach" }, SentryLevel::error, {}, {}, {}, "tail"));
        drain();
        QCOMPARE(m_stub->server().requestCount(), 0);
        QVERIFY(QDir(m_queue->path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    }

    // The event must pick up its scope after recordError() has handed control back, otherwise the
    // key and user id set behind the call would be lost. They land in different places: custom
    // keys and the reason in the "quorvalis" context, the user id in the event's user object.
    void keysSetRightAfterACaptureAreOnThatEvent()
    {
        start();
        // Not awaited, as callers do: the keys come after the call returns.
        auto capture = quorvalis::test::startTask(m_service->recordError("boom", {}, "Cache Error - Key: meta"));
        m_service->setCustomKey("cache_key", "meta");
        runUntilDone(m_service->setUserId("uid-late"));
        QTRY_COMPARE(m_stub->envelopes().size(), 1);
        const Json event = m_stub->envelopes().first().event();
        const Json &context = jsonAt(jsonAt(event, "contexts"), "quorvalis");
        QCOMPARE(asString(jsonAt(context, "cache_key")), QStringLiteral("meta"));
        QCOMPARE(asString(jsonAt(context, "reason")), QStringLiteral("Cache Error - Key: meta"));
        QCOMPARE(asString(jsonAt(jsonAt(event, "user"), "id")), QStringLiteral("uid-late"));
        // The envelope reaches the stub before the client has handled the reply. Waiting for the
        // task keeps cleanup() from destroying the service while the capture is still running on
        // it.
        QTRY_VERIFY(capture->done);
    }

    // Covers three lifetimes of extra data: a scope tag that stays on all later events of the
    // service, tags passed with one capture, and a named context passed with one capture.
    void scopeTagsAndNamedContexts()
    {
        m_storedConsent = false;
        start();
        QVERIFY(!m_service->setScopeTag("codepush_track", "beta")); // nothing would carry it
        m_storedConsent = true;
        // A relaunch with consent now stored: the new telemetry object asks for the flag afresh
        // when start() initializes it, instead of carrying over the state that was initialized
        // with consent off.
        m_telemetry = std::make_unique<TelemetryService>([this] { return m_storedConsent; });
        start();
        QVERIFY(m_service->setScopeTag("codepush_track", "beta"));
        // The Steam id filter applies to scope tags as well, and the false result tells the caller
        // that the tag was not taken.
        QVERIFY(!m_service->setScopeTag("steam_id", "7"));
        runUntilDone(m_service->captureWarningWithContext("Restart loop detected", { { "codepush_patch_number", "3" } },
            "restart_loop", Json { { "threshold", 3 }, { "launches_in_window", 3 } }));
        runUntilDone(m_service->captureException("startup broke", {}, { { "startup_init_failure", "UpdateService" } }));
        // Both captures were awaited one after the other, so index 0 is the warning and index 1
        // the exception.
        QTRY_COMPARE(m_stub->envelopes().size(), 2);
        const Json warning = m_stub->envelopes().at(0).event();
        QCOMPARE(asString(jsonAt(warning, "level")), QStringLiteral("warning"));
        QCOMPARE(asInt(jsonAt(jsonAt(jsonAt(warning, "contexts"), "restart_loop"), "threshold")), 3);
        QCOMPARE(asString(jsonAt(jsonAt(warning, "tags"), "codepush_patch_number")), QStringLiteral("3"));
        QCOMPARE(asString(jsonAt(jsonAt(warning, "tags"), "codepush_track")), QStringLiteral("beta"));
        const Json error = m_stub->envelopes().at(1).event();
        QCOMPARE(asString(jsonAt(jsonAt(error, "tags"), "startup_init_failure")), QStringLiteral("UpdateService"));
        QCOMPARE(asString(jsonAt(jsonAt(error, "tags"), "codepush_track")), QStringLiteral("beta"));
        // A tag of one capture is not kept for the next.
        runUntilDone(m_service->recordError("later", {}, {}));
        QTRY_COMPARE(m_stub->envelopes().size(), 3);
        // jsonAt() gives a null value for a key that is not there; the tests use this throughout
        // to check that something was left out.
        QVERIFY(jsonAt(jsonAt(m_stub->envelopes().at(2).event(), "tags"), "startup_init_failure").is_null());
    }

    // recordFatalForNextStart() returns a plain bool and not a task, so its work is finished on
    // return and needs no event loop. It stores the envelope in the queue, and the following
    // start() delivers it from there.
    void fatalIsKeptForTheNextStart()
    {
        start();
        // This key is set only on the first service. Finding it on the event sent after the second
        // start() shows that the scope was written into the stored envelope and not added at
        // sending time.
        m_service->setCustomKey("failure_type", "crash");
        QVERIFY(m_service->recordFatalForNextStart("std::terminate: uncaught exception: boom", {}));
        QCOMPARE(m_stub->server().requestCount(), 0); // nothing sent by a dying process
        QCOMPARE(m_service->client()->queuedEnvelopes().size(), 1);
        // The next start sends it.
        start();
        QTRY_COMPARE(m_stub->envelopes().size(), 1);
        const Json event = m_stub->envelopes().first().event();
        QCOMPARE(asString(jsonAt(event, "level")), QStringLiteral("fatal"));
        QCOMPARE(
            asString(jsonAt(jsonAt(jsonAt(event, "contexts"), "quorvalis"), "failure_type")), QStringLiteral("crash"));
        // The entry leaves the queue only some time after the stub has received it, hence the
        // polling. If it stayed, each further launch would send the same crash again.
        QTRY_COMPARE(m_service->client()->queuedEnvelopes().size(), 0);

        m_telemetry->setEnabled(false);
        // Live consent also guards the write to disk: the call reports false and leaves the queue
        // empty, so no later launch can send this event.
        QVERIFY(!m_service->recordFatalForNextStart("no consent", {}));
        QCOMPARE(m_service->client()->queuedEnvelopes().size(), 0);
    }

    // One event is filled from all sources at once, then each part is checked where it should end
    // up: package info, performance and display callbacks from start(), custom keys, ids and
    // breadcrumbs.
    void recordErrorIsEnriched()
    {
        start();
        m_service->setCustomKey("failure_type", "network");
        // These two keys mark the edge of the filter. Case does not matter and the underscore is
        // optional, so "Steam_ID" and "steamid" are removed, while the hyphenated "steam-id" is a
        // different key and is kept.
        m_service->setCustomKey("Steam_ID", 76561198000000000LL);
        m_service->setCustomKey("steam-id", "kept");
        m_service->setCustomKey("platform", "custom");
        runUntilDone(m_service->setUserId("uid-1"));
        runUntilDone(m_service->setPreloginId("pre-1"));
        m_service->breadcrumb(
            "Network failure: timeout", "network", { { "endpoint", "/x" }, { "steamid", "1" } }, SentryLevel::warning);
        runUntilDone(m_service->recordError("boom", "#0 main", "API Error - Player Stats: /player/:id"));
        QTRY_COMPARE(m_stub->envelopes().size(), 1);

        const Envelope envelope = m_stub->envelopes().first();
        QCOMPARE(asString(jsonAt(envelope.header, "dsn")), m_stub->dsn());
        const Json event = envelope.event();
        QCOMPARE(asString(jsonAt(event, "level")), QStringLiteral("error"));
        // Built from the package info in start(): version 1.4.2 and build 7 give "1.4.2+7", which
        // the release puts behind the application name and the context repeats as app_version.
        QCOMPARE(asString(jsonAt(event, "release")), QStringLiteral("quorvalis-desktop@1.4.2+7"));
        const Json &context = jsonAt(jsonAt(event, "contexts"), "quorvalis");
        QCOMPARE(asString(jsonAt(context, "reason")), QStringLiteral("API Error - Player Stats: /player/:id"));
        QCOMPARE(asString(jsonAt(context, "app_version")), QStringLiteral("1.4.2+7"));
        // A custom key named "platform" replaces the platform entry.
        QCOMPARE(asString(jsonAt(context, "platform")), QStringLiteral("custom"));
        QCOMPARE(asString(jsonAt(context, "failure_type")), QStringLiteral("network"));
        QCOMPARE(asString(jsonAt(context, "steam-id")), QStringLiteral("kept"));
        QVERIFY(jsonAt(context, "Steam_ID").is_null());
        // The user id is sent twice, here in the context and below in the event's user object,
        // while the prelogin id travels as a tag.
        QCOMPARE(asString(jsonAt(context, "user_id")), QStringLiteral("uid-1"));
        QCOMPARE(asInt(jsonAt(jsonAt(context, "perf"), "uptime_ms")), 5);
        QVERIFY(asString(jsonAt(context, "timestamp"))->endsWith(u'Z'));
        QVERIFY(asString(jsonAt(context, "log_id"))->contains(u'_'));
        QCOMPARE(asString(jsonAt(jsonAt(event, "user"), "id")), QStringLiteral("uid-1"));
        const Json &tags = jsonAt(event, "tags");
        QCOMPARE(asString(jsonAt(tags, "prelogin_id")), QStringLiteral("pre-1"));
        // Tags are text, so the numbers from displayInfo are formatted: 2560 and 1440 become
        // "2560x1440", 1.25 keeps its fraction and 144 gets no decimals.
        QCOMPARE(asString(jsonAt(tags, "display.physicalSize")), QStringLiteral("2560x1440"));
        QCOMPARE(asString(jsonAt(tags, "display.devicePixelRatio")), QStringLiteral("1.25"));
        QCOMPARE(asString(jsonAt(tags, "display.refreshRate")), QStringLiteral("144"));
        const Json &crumb = jsonAt(jsonAt(event, "breadcrumbs"), "values")[0];
        QCOMPARE(asString(jsonAt(jsonAt(crumb, "data"), "endpoint")), QStringLiteral("/x"));
        // Breadcrumb data passes the same key filter as custom keys: the endpoint stays and the
        // Steam id is taken out.
        QVERIFY(jsonAt(jsonAt(crumb, "data"), "steamid").is_null());
        // No Steam id under a key at the top level of anything sent.
        QVERIFY(!QString::fromUtf8(m_stub->server().requests().first().body).contains("Steam_ID"));
        const auto auth = m_stub->server().requests().first().header("X-Sentry-Auth");
        QVERIFY(auth.contains(QByteArray("sentry_key=") + ErrorReportIngestStub::kPublicKey));
    }

    // No custom "platform" key is set here, so the built-in entry shows. The expected name is
    // chosen at compile time, and a build for anything but Windows expects "linux".
    void realPlatformNameIsReported()
    {
        start();
        runUntilDone(m_service->recordError("boom", {}, {}));
        QTRY_COMPARE(m_stub->envelopes().size(), 1);
#ifdef Q_OS_WIN
        const QString expected = QStringLiteral("windows");
#else
        const QString expected = QStringLiteral("linux");
#endif
        QCOMPARE(
            asString(jsonAt(jsonAt(jsonAt(m_stub->envelopes().first().event(), "contexts"), "quorvalis"), "platform")),
            expected);
    }

    // Withdrawal needs no restart, unlike giving consent. The client was enabled at start and
    // stays in place, so both ways to it are tried: through the service, and straight through
    // client().
    void withdrawingConsentStopsAtOnce()
    {
        start();
        m_telemetry->setEnabled(false);
        runUntilDone(m_service->recordError("boom", {}, {}));
        // An error handed to the client directly is dropped by the hook.
        SentryEvent direct;
        direct.exception = SentryException { SentryService::kFrameworkErrorType, "x", {} };
        QCOMPARE(*runUntilDone(m_service->client()->capture(direct))->value, QString());
        drain();
        QCOMPARE(m_stub->server().requestCount(), 0);
    }

    void handledWarningAndCoachFailureScopes()
    {
        start();
        // Three fingerprint parts, one allowed tag and one filtered tag, but no extras. Without
        // extras the event gets no "handled_warning" context at all, rather than an empty one.
        runUntilDone(
            m_service->captureHandledWarning("Network request timed out", QStringList { "network", "/p", "timeout" },
                { { "network_source", "Player Stats" }, { "steam_id", "1" } }, {}));
        runUntilDone(m_service->captureHandledWarning("extras", std::nullopt, {}, { { "k", 1 }, { "SteamId", 2 } }));
        // Gives every optional part a value so that each shows up in its own place: incident data
        // and heartbeat as two contexts, the dump tail as an attachment.
        runUntilDone(m_service->captureCoachFailure("Coach crashed",
            { { "steam_id", 1 }, { "nested", QVariantMap { { "steam_id", 2 } } } }, { "coach", "crash" },
            SentryLevel::error, { { "reporter", "coach" } }, QVariantMap { { "state", "idle" } }, std::nullopt,
            QString("dump text")));
        // A null dump tail must not create an empty attachment item. The warning level also shows
        // that coach failures keep the level they are given.
        runUntilDone(m_service->captureCoachFailure(
            "No tail", {}, { "coach" }, SentryLevel::warning, {}, std::nullopt, std::nullopt, QString()));
        QTRY_COMPARE(m_stub->envelopes().size(), 4);
        const auto envelopes = m_stub->envelopes();

        const Json warning = envelopes[0].event();
        QCOMPARE(asString(jsonAt(warning, "level")), QStringLiteral("warning"));
        QCOMPARE(jsonAt(warning, "fingerprint").size(), size_t(3));
        QCOMPARE(asString(jsonAt(jsonAt(warning, "tags"), "network_source")), QStringLiteral("Player Stats"));
        QVERIFY(jsonAt(jsonAt(warning, "tags"), "steam_id").is_null());
        QVERIFY(jsonAt(jsonAt(warning, "contexts"), "handled_warning").is_null());

        const Json extras = envelopes[1].event();
        QVERIFY(jsonAt(extras, "fingerprint").is_null());
        const Json &handled = jsonAt(jsonAt(extras, "contexts"), "handled_warning");
        QCOMPARE(asInt(jsonAt(handled, "k")), 1);
        QVERIFY(jsonAt(handled, "SteamId").is_null());

        const Json coach = envelopes[2].event();
        const Json &incident = jsonAt(jsonAt(coach, "contexts"), "coach_incident");
        QVERIFY(jsonAt(incident, "steam_id").is_null());
        // The filter looks at the keys of the outermost map only: steam_id with value 1 is removed
        // there, while the one inside "nested" comes through with its value 2.
        QCOMPARE(asInt(jsonAt(jsonAt(incident, "nested"), "steam_id")), 2);
        QCOMPARE(
            asString(jsonAt(jsonAt(jsonAt(coach, "contexts"), "coach_heartbeat"), "state")), QStringLiteral("idle"));
        const auto *attachment = envelopes[2].itemOfType("attachment");
        QVERIFY(attachment);
        QCOMPARE(asString(jsonAt(attachment->header, "filename")), QStringLiteral("faulthandler.dump"));
        QCOMPARE(asString(jsonAt(attachment->header, "content_type")), QStringLiteral("text/plain"));
        QCOMPARE(attachment->payload, QByteArray("dump text"));
        QVERIFY(!envelopes[3].itemOfType("attachment"));
        QCOMPARE(asString(jsonAt(envelopes[3].event(), "level")), QStringLiteral("warning"));
    }

    // Pairs each level with the context name that the extras must appear under, since that name is
    // derived from the level.
    void handledMessageKeepsItsLevel_data()
    {
        QTest::addColumn<SentryLevel>("level");
        QTest::addColumn<QString>("context");
        QTest::addRow("info") << SentryLevel::info << "handled_info";
        QTest::addRow("warning") << SentryLevel::warning << "handled_warning";
        QTest::addRow("error") << SentryLevel::error << "handled_error";
    }
    void handledMessageKeepsItsLevel()
    {
        QFETCH(SentryLevel, level);
        QFETCH(QString, context);
        start();
        runUntilDone(m_service->captureHandledMessage("Coach manifest signature header missing", level,
            QStringList { "coach_manifest", "signature_header_missing" },
            { { "coach_updater", "signature_header_missing" }, { "SteamID", "1" } },
            { { "entry_name", "a/b" }, { "steam_id", 1 } }));
        QTRY_COMPARE(m_stub->envelopes().size(), 1);
        const Json event = m_stub->envelopes().first().event();
        QCOMPARE(asString(jsonAt(event, "level")), sentryLevelName(level));
        // Comparing the compact JSON text checks the order of the fingerprint parts as well as
        // their content.
        QCOMPARE(QString::fromUtf8(toCompactJson(jsonAt(event, "fingerprint"))),
            QStringLiteral(R"(["coach_manifest","signature_header_missing"])"));
        QCOMPARE(asString(jsonAt(jsonAt(event, "tags"), "coach_updater")), QStringLiteral("signature_header_missing"));
        QVERIFY(jsonAt(jsonAt(event, "tags"), "SteamID").is_null());
        const Json &extras = jsonAt(jsonAt(event, "contexts"), context.toStdString());
        QCOMPARE(asString(jsonAt(extras, "entry_name")), QStringLiteral("a/b"));
        QVERIFY(jsonAt(extras, "steam_id").is_null());
        // Consent is checked here too.
        m_telemetry->setEnabled(false);
        runUntilDone(m_service->captureHandledMessage("later", level, std::nullopt, {}));
        drain();
        // Still 1, the envelope from before the withdrawal.
        QCOMPARE(m_stub->server().requestCount(), 1);
    }

    void performanceAlert()
    {
        start();
        // The number 900.5 and the context entry "value" of 1.0 are meant to collide on one key.
        // "driver" and "coach_state" sit side by side to show that the first also becomes a tag,
        // while the second stays in the context only.
        PerfAlertReport alert { "memory_high", "RSS 900 MB", "/home", "unfocused", 900.5,
            { { "coach_state", 3 }, { "driver", "animation" }, { "value", 1.0 } } };
        runUntilDone(m_service->capturePerformanceAlert(alert));
        QTRY_COMPARE(m_stub->envelopes().size(), 1);
        const Json event = m_stub->envelopes().first().event();
        QCOMPARE(asString(jsonAt(jsonAt(event, "message"), "formatted")), QStringLiteral("[perf] RSS 900 MB"));
        const Json &tags = jsonAt(event, "tags");
        QCOMPARE(asString(jsonAt(tags, "perf_alert")), QStringLiteral("memory_high"));
        QCOMPARE(asString(jsonAt(tags, "perf_phase")), QStringLiteral("unfocused"));
        QCOMPARE(asString(jsonAt(tags, "perf_frame_driver")), QStringLiteral("animation"));
        QVERIFY(jsonAt(tags, "perf_coach_state").is_null());
        const Json &context = jsonAt(jsonAt(event, "contexts"), "perf_alert");
        QCOMPARE(asInt(jsonAt(context, "coach_state")), 3);
        // The alert's own context wins on equal keys.
        QCOMPARE(asDouble(jsonAt(context, "value")), 1.0);
    }

    // The level depends on type and text together. "pixels" lowers an event to warning only for
    // the framework error type; "Assertion failed" lowers it for any type; a framework error with
    // neither marker stays an error.
    void enrichmentRules_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("level");
        QTest::addRow("ordinary error with pixels") << "Error"
                                                    << "moved 4 pixels"
                                                    << "error";
        QTest::addRow("framework error with pixels") << SentryService::kFrameworkErrorType << "moved 4 pixels"
                                                     << "warning";
        QTest::addRow("assertion of any type") << "Error"
                                               << "Assertion failed: x > 0"
                                               << "warning";
        QTest::addRow("framework error without marker") << SentryService::kFrameworkErrorType << "TypeError"
                                                        << "error";
    }
    // Calls enrichEvent() directly, so the rules are seen without a request. The awaited value is
    // itself optional, and it has to hold an event before its fields may be read.
    void enrichmentRules()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QString, level);
        start();
        SentryEvent event;
        event.exception = SentryException { type, text, {} };
        // A value already on the event gives way to the measured one: 30 goes in and 144 from
        // displayInfo comes out.
        event.tags["display.refreshRate"] = "30";
        const auto enriched = *runUntilDone(m_service->enrichEvent(event))->value;
        QVERIFY(enriched);
        QCOMPARE(sentryLevelName(enriched->level), level);
        QCOMPARE(asString(jsonAt(enriched->tags, "display.refreshRate")), QStringLiteral("144"));
        // No id was set, so the user stays null instead of becoming an object without an id.
        QVERIFY(enriched->user.is_null());

        SentryEvent message;
        // The marker text counts only inside an exception. This event carries it as a message, so
        // its level stays info instead of turning into warning.
        message.message = QStringLiteral("Assertion failed in a message only");
        message.level = SentryLevel::info;
        QCOMPARE((*runUntilDone(m_service->enrichEvent(message))->value)->level, SentryLevel::info);
    }

    // An exception from the performance callback must not cost the report: enrichment still yields
    // an event, with an error note in place of the figures.
    void throwingPerfMonitorGivesUnavailable()
    {
        m_perfThrows = true;
        start();
        const auto enriched = *runUntilDone(m_service->enrichEvent(SentryEvent {}))->value;
        QCOMPARE(asString(jsonAt(jsonAt(jsonAt(enriched->contexts, "quorvalis"), "perf"), "error")),
            QStringLiteral("unavailable"));
    }

    // 33 captures fail against the closed server and the queue holds 30, so e0, e1 and e2 are
    // pushed out and e3 to e32 remain. The next successful capture then brings 30 + 1 = 31
    // envelopes.
    void offlineQueueIsBoundedAndFlushed()
    {
        start();
        // Taken before the server closes, because the second stub must listen on the same port for
        // the client, which keeps using this address.
        const QString dsn = m_stub->dsn();
        m_stub->server().close();
        for (int i = 0; i < 33; ++i)
            runUntilDone(m_service->recordError(QStringLiteral("e%1").arg(i), {}, {}));
        QCOMPARE(m_service->client()->queuedEnvelopes().size(), 30);
        // Back online: the next capture delivers itself and the queue.
        ErrorReportIngestStub again;
        QVERIFY(again.server().listen(QHostAddress::LocalHost, QUrl(dsn).port()));
        // The longer limit leaves room for the queued deliveries that follow this capture.
        runUntilDone(m_service->recordError("online", {}, {}), 20s);
        QTRY_COMPARE(again.envelopes().size(), 31);
        QVERIFY(m_service->client()->queuedEnvelopes().isEmpty());
        // The oldest three were dropped at the cap.
        QCOMPARE(asString(jsonAt(jsonAt(jsonAt(again.envelopes()[1].event(), "exception"), "values")[0], "value")),
            QStringLiteral("e3"));
    }

    void oversizedQueuedFileIsDroppedUnread()
    {
        // Anyone who can write the folder can leave a file there; it must not
        // be read into memory or sent.
        {
            // The service does not exist yet, so the test makes the queue folder itself, at the
            // path start() will pass on. The inner scope closes the file before the service looks
            // at it.
            QVERIFY(QDir().mkpath(m_queue->path() + "/envelopes"));
            QFile planted(m_queue->path() + "/envelopes/000000000000001-00000001-planted.envelope");
            QVERIFY(planted.open(QIODevice::WriteOnly));
            QVERIFY(planted.resize(2LL * 1024 * 1024));
        }
        start();
        runUntilDone(m_service->recordError("online", {}, {}), 20s);
        QTRY_COMPARE(m_stub->envelopes().size(), 1);
        QCOMPARE(asString(jsonAt(jsonAt(jsonAt(m_stub->envelopes()[0].event(), "exception"), "values")[0], "value")),
            QStringLiteral("online"));
        QTRY_VERIFY(m_service->client()->queuedEnvelopes().isEmpty());
        // One request in total, the one for "online", so the 2 MiB file caused no request of its
        // own.
        QCOMPARE(m_stub->server().requestCount(), 1);
    }

    // With the server closed, a capture with consent would end up in the queue, as the offline
    // test shows. An empty queue here means that consent is checked before anything is stored.
    void noEnvelopeIsQueuedWithoutConsent()
    {
        start();
        m_stub->server().close();
        m_telemetry->setEnabled(false);
        SentryEvent event;
        runUntilDone(m_service->client()->capture(event));
        QVERIFY(m_service->client()->queuedEnvelopes().isEmpty());
    }

    void rateLimitsArePerCategory()
    {
        start();
        ScriptedResponse limited = ScriptedResponse::json(429, "{}");
        // Each entry reads as seconds, category and scope: errors are held for 60 s and
        // attachments for 10 s. Transactions are not listed and stay open.
        limited.withHeader("X-Sentry-Rate-Limits", "60:error:organization, 10:attachment:key");
        m_stub->respondWith(limited);
        runUntilDone(m_service->recordError("first", {}, {}));
        QCOMPARE(m_stub->server().requestCount(), 1);
        QVERIFY(m_service->client()->isRateLimited("error"));
        QVERIFY(!m_service->client()->isRateLimited("transaction"));
        // The stub would accept the next event, so a count that stays at 1 can only come from the
        // client holding it back.
        m_stub->respondWith(ScriptedResponse::json(200, "{}"));
        runUntilDone(m_service->recordError("while limited", {}, {}));
        QCOMPARE(m_stub->server().requestCount(), 1);
        // Moves the client's own clock just past the 60 s limit, without any real waiting.
        m_clock.advance(61s);
        runUntilDone(m_service->recordError("after", {}, {}));
        // The two requests are "first" and "after". "while limited" was given up for good, neither
        // sent nor kept.
        QTRY_COMPARE(m_stub->server().requestCount(), 2);
        // A refused envelope is not queued for later.
        QVERIFY(m_service->client()->queuedEnvelopes().isEmpty());
    }

    // The last path segment is the project and what stands before it is a prefix: "/sub/4507"
    // becomes "/sub/api/4507/envelope/". An address without a key, with the ftp scheme or with a
    // project that is not a number gives no result.
    void dsnParsing()
    {
        const auto dsn = SentryDsn::parse("https://abc@o1.ingest.example.test/sub/4507");
        QVERIFY(dsn);
        QCOMPARE(dsn->publicKey, QStringLiteral("abc"));
        QCOMPARE(dsn->envelopeUrl.toString(), QStringLiteral("https://o1.ingest.example.test/sub/api/4507/envelope/"));
        QVERIFY(!SentryDsn::parse(""));
        QVERIFY(!SentryDsn::parse("https://o1.example.test/4507"));
        QVERIFY(!SentryDsn::parse("ftp://k@host/1"));
        QVERIFY(!SentryDsn::parse("https://k@host/project"));
    }

private:
    // Telemetry is initialized first, because the consent it loads decides whether
    // initializeClient() enables the client. The stub must be listening already for its DSN to be
    // usable. Calling this again replaces the service but keeps telemetry, clock and queue folder.
    void start()
    {
        runUntilDone(m_telemetry->initialize());
        SentryService::Dependencies deps;
        deps.telemetry = m_telemetry.get();
        deps.clock = &m_clock;
        deps.packageInfo = [] { return SentryService::PackageInfo { "1.4.2", "7" }; };
        // Reads m_perfThrows on each call, so the flag decides at enrichment time whether the
        // callback throws or returns figures.
        deps.perfContext = [this]() -> QVariantMap {
            if (m_perfThrows)
                throw std::runtime_error("monitor down");
            return { { "uptime_ms", 5 } };
        };
        deps.displayInfo = [] { return SentryService::DisplayInfo { 2560, 1440, 1.25, 144 }; };
        deps.offlineQueueDir = m_queue->path() + "/envelopes";
        m_service = std::make_unique<SentryService>(deps);
        runUntilDone(m_service->initializeClient(m_stub->dsn()));
    }

    // Members are destroyed in reverse order, so the service, declared last, goes before the
    // telemetry object and the clock it points to.
    ManualClock m_clock;
    bool m_storedConsent = true;
    bool m_perfThrows = false;
    std::unique_ptr<ErrorReportIngestStub> m_stub;
    std::unique_ptr<quorvalis::test::TempDir> m_queue;
    std::unique_ptr<TelemetryService> m_telemetry;
    std::unique_ptr<SentryService> m_service;
};

// Runs with a core application only. That is enough because the display values come from the
// callback in start() and no real screen is asked.
QTEST_GUILESS_MAIN(TestSentryService)
#include "tst_sentry_service.moc"
