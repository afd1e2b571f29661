/*
 * Runs the analytics service against a loopback ingest stub, a hand-moved clock, an in-memory
 * store and fixed machine facts, so that what is sent, stored and counted can be compared exactly.
 * Each test function gets a new service with telemetry on from init(), and cleanup() lets its
 * sends settle before taking it down. The end of a logEvent() task does not mean that its capture
 * has arrived, so the tests poll the stub, or the status of the service's own event entry, while
 * the event loop turns. Tests that expect silence wait a short fixed time instead, or look at the
 * service's event list.
 */
#include "core/config/app_config.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/services/telemetry/telemetry_service.h"
#include "support/ingest_stubs.h"
#include "support/manual_clock.h"
#include "support/memory_key_value_cache.h"
#include "support/task_probe.h"

#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;
using namespace quorvalis;
using quorvalis::test::AnalyticsIngestStub;
using quorvalis::test::ManualClock;
using quorvalis::test::MemoryKeyValueCache;
using quorvalis::test::runUntilDone;
using quorvalis::test::ScriptedResponse;

namespace {

// Fixed machine facts whose values come back in the event properties. The count of resident memory
// reads shows whether the service sampled at all, which no capture could tell while consent is
// off.
struct FakeMachine : AnalyticsMachineFacts
{
    std::optional<int> cpuCoreCount() override { return 8; }
    std::optional<int> displayCount() override { return 2; }
    std::optional<std::uint64_t> totalPhysicalMemoryBytes() override { return 16ull * 1024 * 1024 * 1024; }
    std::optional<QString> displayAdapterName() override { return gpu; }
    std::optional<std::uint64_t> residentMemoryBytes() override
    {
        ++residentReads;
        return rss;
    }
    std::optional<QString> gpu = QStringLiteral("Mesa llvmpipe");
    // 100 MiB, reported as 100.0 in the MB properties; the memory test changes it between events.
    std::uint64_t rss = 100 * 1024 * 1024;
    int residentReads = 0;
};

} // namespace

class TestAnalyticsService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The stub has to listen before its host goes into the environment, and that has to be set
    // before the service starts. Store and machine are reset by assignment, so their addresses
    // stay the same for the raw pointers in the dependencies. The clock is not reset: an hour
    // added by one function is still there in the next, so expected times are read from the clock
    // itself.
    void init()
    {
        m_stub = std::make_unique<AnalyticsIngestStub>();
        QVERIFY(m_stub->listen());
        AppConfig::setEnvironmentValues({ { "POSTHOG_HOST", m_stub->host() } });
        m_store = MemoryKeyValueCache {};
        m_machine = FakeMachine {};
        m_telemetry = std::make_unique<TelemetryService>();
        m_telemetry->setEnabled(true);
        AnalyticsService::Dependencies deps;
        deps.telemetry = m_telemetry.get();
        deps.store = &m_store;
        deps.machine = &m_machine;
        deps.clock = &m_clock;
        deps.packageInfo = [] { return AnalyticsService::PackageInfo { "1.4.2", "" }; };
        m_service = std::make_unique<AnalyticsService>(deps);
    }
    void cleanup()
    {
        // Every capture ends before the service goes. A send whose reply has
        // not been read yet resumes only on a later turn of the event loop
        // (and then leaves the gone service alone); after the last function
        // there is none, so its frame, and all it holds, would stay parked
        // for good.
        QTRY_VERIFY(noCaptureInFlight());
        // The service goes before the next init() replaces the telemetry object it was given a raw
        // pointer to.
        m_service.reset();
        m_stub.reset();
        AppConfig::clearEnvironment();
    }

    // Without consent an identify still changes and stores the id, but no event is listed and
    // memory is not read. The one capture after consent is the new event, so neither "home_opened"
    // nor the identify was kept back for later.
    void consentOffSendsNothingAndSamplesNothing()
    {
        m_telemetry->setEnabled(false);
        runUntilDone(m_service->init("phc_test"));
        const QString anonymous = m_service->distinctId();
        runUntilDone(m_service->logEvent("home_opened"));
        runUntilDone(m_service->identify("76561198000000001"));
        QCOMPARE(m_service->distinctId(), QStringLiteral("76561198000000001"));
        QCOMPARE(m_store.values.value(AnalyticsService::kDistinctIdKey), QStringLiteral("76561198000000001"));
        QVERIFY(m_service->events().isEmpty());
        QCOMPARE(m_machine.residentReads, 0);
        // Consent given later: events flow at once, no "$identify" for the old switch.
        m_telemetry->setEnabled(true);
        runUntilDone(m_service->logEvent("after_consent"));
        QTRY_COMPARE(m_stub->captures().size(), 1);
        QCOMPARE(asString(jsonAt(m_stub->captures().first(), "event")), QStringLiteral("after_consent"));
        QVERIFY(anonymous != m_service->distinctId());
    }

    void eventCarriesCommonProperties()
    {
        runUntilDone(m_service->init("phc_test"));
        runUntilDone(m_service->setProfileAnalyticsContext(54, "Legend", 71.5));
        // The caller's "timestamp" and "platform" must lose to the service's own values, while
        // "goal" passes through. The numeric screen name has to come out as the text "5" under
        // three keys.
        runUntilDone(m_service->logEvent("goal_saved",
            { { "timestamp", "mine" }, { "platform", "mine" }, { "screen_name", 5 }, { "goal", "gpm" } }));
        QTRY_COMPARE(m_stub->captures().size(), 1);
        const Json capture = m_stub->captures().first();
        QCOMPARE(asString(jsonAt(capture, "api_key")), QStringLiteral("phc_test"));
        QCOMPARE(asString(jsonAt(capture, "distinct_id")), m_service->distinctId());
        const Json &p = jsonAt(capture, "properties");
        QCOMPARE(asString(jsonAt(p, "goal")), QStringLiteral("gpm"));
        QVERIFY(asString(jsonAt(p, "timestamp"))->endsWith(u'Z'));
#ifdef Q_OS_WIN
        QCOMPARE(asString(jsonAt(p, "platform")), QStringLiteral("windows"));
#else
        QCOMPARE(asString(jsonAt(p, "platform")), QStringLiteral("linux"));
#endif
        QCOMPARE(asString(jsonAt(p, "app_version")), QStringLiteral("1.4.2"));
        QCOMPARE(asInt(jsonAt(p, "rank_info")), 54);
        QCOMPARE(asString(jsonAt(p, "rank_name")), QStringLiteral("Legend"));
        QCOMPARE(asInt(jsonAt(p, "system_cpu_cores")), 8);
        // 16 GiB divided by 1 MiB is 16384.
        QCOMPARE(asInt(jsonAt(p, "system_ram_total_mb")), 16384);
        QCOMPARE(asString(jsonAt(p, "system_gpu")), QStringLiteral("Mesa llvmpipe"));
        QCOMPARE(asInt(jsonAt(p, "system_display_count")), 2);
        QCOMPARE(asDouble(jsonAt(p, "system_memory_current_mb")), 100.0);
        QCOMPARE(asString(jsonAt(p, "fps_without_app_running_avg")), QStringLiteral("unavailable_in_app"));
        for (const char *key : { "screen_name", "$screen_name", "$current_url" })
            QCOMPARE(asString(jsonAt(p, key)), QStringLiteral("5"));
        // The samples travel as one string holding a JSON array; one event has been logged, so it
        // holds one sample.
        QCOMPARE(asString(jsonAt(p, "session_memory_usage_over_time_mb")), QStringLiteral("[100.0]"));
        QCOMPARE(asString(jsonAt(p, "distinct_id")), m_service->distinctId());
        // The stub has the capture before the service has read the reply, so the status may still
        // be pending here and is polled.
        QTRY_COMPARE(m_service->events().first().status, AnalyticsService::EventStatus::sent);
    }

    // "sent" and "counted" are separate columns because the two differ for 202: the event is not
    // marked as sent, yet its time enters the throughput average. A 500 does neither.
    void statusesAndThroughput_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("counted");
        QTest::addRow("200") << 200 << true << true;
        QTest::addRow("202 counts but fails") << 202 << false << true;
        QTest::addRow("500") << 500 << false << false;
    }
    void statusesAndThroughput()
    {
        QFETCH(int, status);
        QFETCH(bool, sent);
        QFETCH(bool, counted);
        m_stub->respondWith(ScriptedResponse::json(status, "{}"));
        runUntilDone(m_service->init("phc_test"));
        int changes = 0;
        m_service->addChangeListener([&changes] { ++changes; });
        runUntilDone(m_service->logEvent("x"));
        QTRY_VERIFY(m_service->events().first().status != AnalyticsService::EventStatus::pending);
        QCOMPARE(m_service->events().first().status == AnalyticsService::EventStatus::sent, sent);
        QCOMPARE(m_service->throughputAverage().has_value(), counted);
        // One event gives two change notifications, whatever status the server answered with.
        QCOMPARE(changes, 2);
        if (counted) // 0 ms on the manual clock counts as 1 ms
            QVERIFY(*m_service->throughputAverage() > 0);
    }

    // Of three identify calls only the middle one changes the id: the first repeats the anonymous
    // id, the last the account id just set. The capture links both, with the new id as its own and
    // the old one as "$anon_distinct_id".
    void identifyOnlyOnChange()
    {
        runUntilDone(m_service->init("phc_test"));
        const QString anonymous = m_service->distinctId();
        runUntilDone(m_service->identify(anonymous));
        runUntilDone(m_service->identify("76561198000000002"));
        runUntilDone(m_service->identify("76561198000000002"));
        QTRY_COMPARE(m_stub->captures().size(), 1);
        // The poll above stops as soon as one capture is there; the wait gives a surplus one time
        // to arrive.
        QTest::qWait(50);
        QCOMPARE(m_stub->captures().size(), 1);
        const Json capture = m_stub->captures().first();
        QCOMPARE(asString(jsonAt(capture, "event")), QStringLiteral("$identify"));
        QCOMPARE(asString(jsonAt(capture, "distinct_id")), QStringLiteral("76561198000000002"));
        QCOMPARE(asString(jsonAt(jsonAt(capture, "properties"), "$anon_distinct_id")), anonymous);
        QCOMPARE(asString(jsonAt(jsonAt(jsonAt(capture, "properties"), "$set"), "steam_id")),
            QStringLiteral("76561198000000002"));
    }

    void memorySamplesAreBounded()
    {
        runUntilDone(m_service->init("phc_test"));
        for (int i = 0; i < 61; ++i) {
            // Sixty samples of 100 MiB, then one of 700, one more than the list keeps.
            m_machine.rss = std::uint64_t(i < 60 ? 100 : 700) * 1024 * 1024;
            runUntilDone(m_service->logEvent("tick"));
        }
        QTRY_COMPARE(m_stub->captures().size(), 61);
        const auto captures = m_stub->captures();
        Json last;
        // Only the last event can report a maximum of 700, so it is found by that value and not by
        // its order of arrival.
        for (const Json &c : captures) {
            if (asDouble(jsonAt(jsonAt(c, "properties"), "session_memory_max_mb")) == 700.0)
                last = c;
        }
        const Json &p = jsonAt(last, "properties");
        QCOMPARE(
            Json::parse(asString(jsonAt(p, "session_memory_usage_over_time_mb"))->toStdString()).size(), size_t(60));
        // The average covers all 61 samples although the list holds 60: (6000 + 700) / 61 =
        // 109.836, rounded to 109.84.
        QCOMPARE(
            asDouble(jsonAt(p, "session_memory_avg_mb")), QString::number((60 * 100 + 700) / 61.0, 'f', 2).toDouble());
    }

    void resetStartsANewSession()
    {
        runUntilDone(m_service->init("phc_test"));
        runUntilDone(m_service->setProfileAnalyticsContext(54, "Legend", 71.5));
        const QString before = m_service->distinctId();
        // Moves the clock on so that the new session's start differs from the one set by init().
        m_clock.advance(1h);
        runUntilDone(m_service->reset());
        QVERIFY(m_service->distinctId() != before);
        QCOMPARE(m_store.values.value(AnalyticsService::kDistinctIdKey), m_service->distinctId());
        runUntilDone(m_service->logEvent("after_reset"));
        // A single capture also shows that the reset sends no event of its own.
        QTRY_COMPARE(m_stub->captures().size(), 1);
        const Json p = jsonAt(m_stub->captures().first(), "properties");
        QVERIFY(jsonAt(p, "rank_info").is_null());
        QVERIFY(jsonAt(p, "rank_name").is_null());
        QCOMPARE(asString(jsonAt(p, "session_start_at")), m_clock.now().toUTC().toString(Qt::ISODateWithMs));
    }

    void withdrawingConsentStopsAtOnce()
    {
        runUntilDone(m_service->init("phc_test"));
        m_telemetry->setEnabled(false);
        runUntilDone(m_service->logEvent("x"));
        QTest::qWait(50);
        QCOMPARE(m_stub->server().requestCount(), 0);
    }

    // Without a key the service stays uninitialised and lists no event, but still takes up the
    // stored id.
    void noKeyNeverSendsButKeepsTheId()
    {
        m_store.values.insert(AnalyticsService::kDistinctIdKey, "stored_1");
        runUntilDone(m_service->init(QString()));
        QCOMPARE(m_service->distinctId(), QStringLiteral("stored_1"));
        QVERIFY(!m_service->initialized());
        runUntilDone(m_service->logEvent("x"));
        QVERIFY(m_service->events().isEmpty());
    }

    void eventListIsBounded()
    {
        // With the server closed the sends fail, which does not matter here: entries are listed
        // whether or not they are delivered.
        m_stub->server().close();
        runUntilDone(m_service->init("phc_test"));
        for (int i = 0; i < AnalyticsService::kMaxEvents + 5; ++i)
            runUntilDone(m_service->logEvent(QStringLiteral("e%1").arg(i)));
        QCOMPARE(m_service->events().size(), AnalyticsService::kMaxEvents);
        // The list runs newest first. With a limit of 200, 205 events are logged, e0 to e204, so
        // e204 leads and the five oldest are gone.
        QCOMPARE(m_service->events().first().name, QStringLiteral("e204"));
    }

    void frameTimings()
    {
        runUntilDone(m_service->init("phc_test"));
        m_service->onFrameTiming({ 0, 0, 1, 1 }); // skipped: no duration
        // Times are in microseconds. 10,000 is 100 fps and 20,000 is 50 fps, so the average of the
        // rates is 75. The last two values add up to 8,333 and 16,666, about 50% and 100% of a 60
        // Hz frame (16,667), again 75 on average.
        m_service->onFrameTiming({ 0, 10'000, 4'000, 4'333 });
        m_service->onFrameTiming({ 0, 20'000, 8'333, 8'333 });
        runUntilDone(m_service->logEvent("x"));
        QTRY_COMPARE(m_stub->captures().size(), 1);
        const Json p = jsonAt(m_stub->captures().first(), "properties");
        QCOMPARE(asDouble(jsonAt(p, "fps_with_app_running_avg")), 75.0);
        QCOMPARE(asDouble(jsonAt(p, "fps_with_app_running_max")), 100.0);
        QCOMPARE(asDouble(jsonAt(p, "session_cpu_used_max_est_pct")), 100.0);
        QCOMPARE(asDouble(jsonAt(p, "session_cpu_used_avg_est_pct")), 75.0);
    }

    // The parsers work on plain text, so this runs on any platform. 17179869184 bytes are 16384
    // MB; a zero total or a header with no name below it gives no value, and the padding after a
    // name is trimmed.
    void wmicParsing()
    {
        QCOMPARE(AnalyticsService::parseWmicTotalMemory("\r\n\r\nTotalPhysicalMemory=17179869184\r\n"), qint64(16384));
        QVERIFY(!AnalyticsService::parseWmicTotalMemory("TotalPhysicalMemory=0"));
        QVERIFY(!AnalyticsService::parseWmicGpuName("Name  \r\n\r\n"));
        QCOMPARE(AnalyticsService::parseWmicGpuName("Name\r\nNVIDIA GeForce RTX 3070  \r\n"),
            QStringLiteral("NVIDIA GeForce RTX 3070"));
    }

private:
    // True for an empty list too, so functions that log nothing pass through cleanup() at once.
    bool noCaptureInFlight() const
    {
        const QList<AnalyticsService::EventEntry> events = m_service->events();
        return std::none_of(events.begin(), events.end(), [](const AnalyticsService::EventEntry &event) {
            return event.status == AnalyticsService::EventStatus::pending;
        });
    }

    // The service is declared last and so destroyed first, ahead of the objects it points to.
    ManualClock m_clock;
    MemoryKeyValueCache m_store;
    FakeMachine m_machine;
    std::unique_ptr<AnalyticsIngestStub> m_stub;
    std::unique_ptr<TelemetryService> m_telemetry;
    std::unique_ptr<AnalyticsService> m_service;
};

// No window is needed, only an event loop for the sockets and the polling, so the tests run
// without a display.
QTEST_GUILESS_MAIN(TestAnalyticsService)
#include "tst_analytics_service.moc"
