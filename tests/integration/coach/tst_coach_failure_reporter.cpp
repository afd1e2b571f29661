// Coach failure reports as they reach the error-report ingest stub: every
// shape with its tags, fingerprint and level; what the runtime directory
// adds (episode, sentinel, incident, trajectory, heartbeat, crash text); the
// previous run's abnormal end; the spool relay; and nothing without consent.

#include "core/services/coach/diagnostics/coach_failure_reporter.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/services/telemetry/telemetry_service.h"
#include "support/flight_recorder_bytes.h"
#include "support/ingest_stubs.h"
#include "support/manual_clock.h"
#include "support/stubbed_error_reporting.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QTest>

using namespace std::chrono_literals;
using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// Seconds since the epoch. The JSON literals in the tests are written against this value:
// sentinel.json carries exactly 1760000000, and the heartbeat at 1759999990.5 is 9.5 s old.
// Changing it means changing those timestamps too.
constexpr double kNow = 1'760'000'000.0;

QString text(const Json &value)
{
    return asString(value).value_or(QStringLiteral("<none>"));
}

// Keeps the parts in the order they were sent, so comparing with a list checks order and length as
// well as content.
QStringList fingerprintOf(const Json &event)
{
    QStringList parts;
    for (const Json &part : jsonAt(event, "fingerprint"))
        parts << text(part);
    return parts;
}

// The reference points into the event, which has to outlive it. The tests therefore keep the list
// from events() in a local.
const Json &tagsOf(const Json &event)
{
    return jsonAt(event, "tags");
}

// The report-specific details are looked up under contexts.coach_incident, apart from the tags. A
// missing detail is checked there with is_null().
const Json &extrasOf(const Json &event)
{
    return jsonAt(jsonAt(event, "contexts"), "coach_incident");
}

} // namespace

// Drives a real CoachFailureReporter against a temporary runtime directory, a manual clock and a
// stubbed ingest. A test calls start(), writes the files it needs, runs report methods to
// completion and then inspects what arrived. QTest runs init() and cleanup() around each test
// function and each data row, so no files or events carry over.
class TstCoachFailureReporter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void crashWithoutHeartbeat();
    void everyShapeHasItsTagsFingerprintAndLevel();
    void sharedReportsReadEpisodeAndSentinel();
    void runtimeFilesAddHeartbeatTrajectoryAndCrashText();
    void abnormalPriorExit_data();
    void abnormalPriorExit();
    void spoolRelayThenOutbox();
    void nothingLeavesWithoutConsent();

private:
    // Called by the tests and not by init(), because consent has to be chosen before the reporting
    // stack is built.
    void start(bool consent = true);
    QList<Json> events(int expected) { return m_reporting->events(expected); }

    // Declared before the objects that use it: members are destroyed in reverse order, so the
    // reporter, which holds raw pointers to the clock and the sentry service, goes first.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<StubbedErrorReporting> m_reporting;
    std::unique_ptr<CoachFailureReporter> m_reporter;
};

void TstCoachFailureReporter::init()
{
    m_dir = std::make_unique<TempDir>();
    // The clock takes milliseconds, so kNow becomes 1760000000000. Time does not follow the system
    // clock, which keeps file ages computed from kNow exact.
    m_clock = std::make_unique<ManualClock>(QDateTime::fromMSecsSinceEpoch(qint64(kNow * 1000), Qt::UTC));
}

// The reporter is dropped before the reporting stack because it holds a pointer into it. QTest
// also calls this after a failed check, so the order holds on that path too. The directory and
// clock stay until the next init() replaces them.
void TstCoachFailureReporter::cleanup()
{
    m_reporter.reset();
    m_reporting.reset();
}

// The reporting stack comes first, since the reporter is handed the address of its sentry service.
// Files may be written after this call: reports pick up the directory's contents when they are
// made, which is why tests can rewrite a file between two reports.
void TstCoachFailureReporter::start(bool consent)
{
    m_reporting = std::make_unique<StubbedErrorReporting>(*m_clock, consent);
    const QString runtime = m_dir->path();
    // The directory is passed as a callable that holds its own copy of the path, so it stays valid
    // after this function returns.
    m_reporter = std::make_unique<CoachFailureReporter>(CoachFailureReporter::Dependencies {
        &m_reporting->sentry(), m_clock.get(), [runtime] { return CoachRuntimeDir(runtime); } });
}

// With an empty runtime directory the state falls back to "unknown" in both the fingerprint and
// the coach_state tag, while the match id and the heartbeat and forensics contexts are left out
// altogether.
void TstCoachFailureReporter::crashWithoutHeartbeat()
{
    start();
    runUntilDone(m_reporter->reportCrashed(3));
    const QList<Json> sent = events(1);
    // QCOMPARE returns from the test when it fails, so checking the size first keeps the indexing
    // below within range.
    QCOMPARE(sent.size(), 1);
    const Json &event = sent[0];
    QCOMPARE(text(jsonAt(jsonAt(event, "message"), "formatted")), QStringLiteral("Coach exited unexpectedly (code 3)"));
    QCOMPARE(fingerprintOf(event), (QStringList { "coach_exit", "unknown" }));
    QCOMPARE(text(jsonAt(event, "level")), QStringLiteral("error"));
    QCOMPARE(text(jsonAt(tagsOf(event), "coach_state")), QStringLiteral("unknown"));
    QVERIFY(jsonAt(tagsOf(event), "coach_match_id").is_null());
    QVERIFY(jsonAt(jsonAt(event, "contexts"), "coach_heartbeat").is_null());
    QVERIFY(jsonAt(jsonAt(event, "contexts"), "coach_forensics").is_null());
    QCOMPARE(asInt(jsonAt(extrasOf(event), "exit_code")), 3);
}

// Reports and expectations are paired by position. Each report is run to completion before the
// next starts, so a new shape needs its row and its call at the same place in both sequences. The
// runtime directory stays empty, so states and match ids come from the arguments alone.
void TstCoachFailureReporter::everyShapeHasItsTagsFingerprintAndLevel()
{
    start();
    struct Expected
    {
        QString failureClass;
        QString message;
        QStringList fingerprint;
        QString level;
        // Tags checked on top of the common ones. A tag that is sent but not listed here does not
        // fail the test.
        QMap<QString, QString> extraTags;
    };
    // The two coach_hung rows share a class but differ in message and fingerprint: the stalled
    // heartbeat groups by its state, "GAME", while the HTTP hang has no state and groups under
    // "unknown". The startup timeout groups under the fixed word "startup", even though its
    // coach_state tag is "loading_models".
    const QList<Expected> expected {
        { "coach_crashed", "Coach exited unexpectedly (code -1)", { "coach_exit", "unknown" }, "error", {} },
        { "coach_hung", "Coach hung — heartbeat stalled while a match is live", { "stall", "GAME" }, "error",
            { { "coach_state", "GAME" }, { "coach_match_id", "m9" } } },
        { "coach_hung", "Coach hung — HTTP server unresponsive while the process is alive", { "stall", "unknown" },
            "error", {} },
        { "coach_wont_start", "Coach failed to reach ready within the startup deadline",
            { "startup_timeout", "startup" }, "error", { { "coach_state", "loading_models" } } },
        { "coach_wont_launch", "Coach failed to launch (QProcess::start threw)", { "coach_wont_launch" }, "error", {} },
        { "coach_restart_paused", "Coach automatic restart paused (hourly cap reached)",
            { "coach_restart_paused", "hourly" }, "error",
            { { "recovery_cause", "crashed" }, { "restart_limit", "hourly" } } },
        { "coach_recovered", "Coach recovered automatically after hung", { "coach_recovered", "hung" }, "info",
            { { "recovery_cause", "hung" } } },
        { "sentinel_dead", "Coach Sentinel is dead or was never spawned", { "sentinel_dead" }, "error", {} },
        { "observability_misconfigured", "Coach observability misconfigured — app/coach runtime contract disagrees",
            { "observability_misconfigured" }, "error", {} },
    };
    runUntilDone(m_reporter->reportCrashed(-1));
    CoachFailureReporter::HungDetails stall;
    stall.coachState = "GAME";
    stall.matchId = "m9";
    stall.heartbeatAgeSec = 95.5;
    runUntilDone(m_reporter->reportHung(stall));
    // The two arguments come back as silent_sec 61 and failed_probes 3, next to a detector name
    // that tells this hang from the heartbeat one.
    runUntilDone(m_reporter->reportHung(CoachFailureReporter::httpWatchdogHang(61, 3)));
    runUntilDone(m_reporter->reportWontStart(QStringLiteral("loading_models"), QStringLiteral("startup_deadline")));
    runUntilDone(m_reporter->reportWontLaunch("/opt/coach/Quorvalis Coach.exe", "No such file"));
    runUntilDone(m_reporter->reportRestartPaused("crashed", "hourly", 7));
    runUntilDone(m_reporter->reportRecovered(3, "hung", 95700ms));
    runUntilDone(m_reporter->reportSentinelDead());
    // The absent second directory has to arrive as null in coach_runtime_dir, while the first is
    // sent as given.
    runUntilDone(m_reporter->reportObservabilityMisconfig("/app/rt", std::nullopt, { "p1", "p2" }));

    const QList<Json> sent = events(expected.size());
    QCOMPARE(sent.size(), expected.size());
    for (int i = 0; i < sent.size(); ++i) {
        const Json &event = sent[i];
        const Expected &want = expected[i];
        const Json &tags = tagsOf(event);
        QCOMPARE(text(jsonAt(tags, "failure_class")), want.failureClass);
        QCOMPARE(text(jsonAt(tags, "reporter")), kCoachReporterName);
        QCOMPARE(text(jsonAt(tags, "component")), QStringLiteral("frontend_monitor"));
        QCOMPARE(text(jsonAt(tags, "dedup_role")), QStringLiteral("primary"));
        // No sentinel.json exists in this test, so the tag is "false" for every shape, including
        // those that do look for the file.
        QCOMPARE(text(jsonAt(tags, "sentinel_seen")), QStringLiteral("false"));
        QCOMPARE(text(jsonAt(jsonAt(event, "message"), "formatted")), want.message);
        QCOMPARE(fingerprintOf(event), want.fingerprint);
        QCOMPARE(text(jsonAt(event, "level")), want.level);
        for (auto it = want.extraTags.constBegin(); it != want.extraTags.constEnd(); ++it)
            QCOMPARE(text(jsonAt(tags, toStdString(it.key()))), it.value());
    }
    QCOMPARE(asDouble(jsonAt(extrasOf(sent[1]), "hb_age_sec")), 95.5);
    QCOMPARE(text(jsonAt(extrasOf(sent[2]), "detector")), QStringLiteral("http_watchdog"));
    QCOMPARE(asInt(jsonAt(extrasOf(sent[2]), "silent_sec")), 61);
    QCOMPARE(asInt(jsonAt(extrasOf(sent[2]), "failed_probes")), 3);
    QCOMPARE(text(jsonAt(extrasOf(sent[3]), "reason")), QStringLiteral("startup_deadline"));
    QCOMPARE(text(jsonAt(extrasOf(sent[4]), "os_error")), QStringLiteral("No such file"));
    QCOMPARE(text(jsonAt(extrasOf(sent[4]), "binary_path")), QStringLiteral("/opt/coach/Quorvalis Coach.exe"));
    QCOMPARE(asInt(jsonAt(extrasOf(sent[5]), "restarts_in_window")), 7);
    QCOMPARE(asInt(jsonAt(extrasOf(sent[6]), "attempts")), 3);
    // 95700 ms arrives as 95: the downtime is cut to whole seconds, where rounding would give 96.
    QCOMPARE(asInt(jsonAt(extrasOf(sent[6]), "downtime_sec")), 95);
    // Just the opening of the reason is pinned, so the rest of the sentence can change freely.
    QVERIFY(text(jsonAt(extrasOf(sent[7]), "reason")).startsWith("sentinel.json beacon stale/absent"));
    // Compared as a whole array, so the order and number of problems count too.
    QVERIFY(jsonAt(extrasOf(sent[8]), "problems") == Json::parse(R"(["p1","p2"])"));
    QCOMPARE(text(jsonAt(extrasOf(sent[8]), "app_runtime_dir")), QStringLiteral("/app/rt"));
    QVERIFY(jsonAt(extrasOf(sent[8]), "coach_runtime_dir").is_null());
}

// Three reports are made over the same directory, with episode.json rewritten before the last one.
// This shows that the file is read again for each report and not cached from the first.
void TstCoachFailureReporter::sharedReportsReadEpisodeAndSentinel()
{
    start();
    // The beacon's timestamp equals the clock's time, so its age is zero and the sentinel counts
    // as seen.
    m_dir->write("sentinel.json", R"({"ts": 1760000000, "sentinel_pid": 9})");
    m_dir->write("episode.json", R"({"episode_id": "ep-7", "owner": "sentinel"})");
    m_dir->write("session.json", R"({"session_id": "sess-3"})");
    runUntilDone(m_reporter->reportCrashed(1));
    runUntilDone(m_reporter->reportSentinelDead());
    // An episode file without an id must leave the episode_id tag out. The sentinel still counts
    // as seen, because that comes from sentinel.json.
    m_dir->write("episode.json", R"({"owner": "sentinel"})");
    runUntilDone(m_reporter->reportWontStart(std::nullopt, std::nullopt));
    const QList<Json> sent = events(3);
    QCOMPARE(sent.size(), 3);
    QCOMPARE(text(jsonAt(tagsOf(sent[0]), "sentinel_seen")), QStringLiteral("true"));
    QCOMPARE(text(jsonAt(tagsOf(sent[0]), "episode_id")), QStringLiteral("ep-7"));
    QCOMPARE(text(jsonAt(tagsOf(sent[0]), "incident_id")), QStringLiteral("sess-3"));
    // Application-only: neither file is read, the incident still is.
    QCOMPARE(text(jsonAt(tagsOf(sent[1]), "sentinel_seen")), QStringLiteral("false"));
    QVERIFY(jsonAt(tagsOf(sent[1]), "episode_id").is_null());
    QCOMPARE(text(jsonAt(tagsOf(sent[1]), "incident_id")), QStringLiteral("sess-3"));
    QCOMPARE(text(jsonAt(tagsOf(sent[2]), "sentinel_seen")), QStringLiteral("true"));
    QVERIFY(jsonAt(tagsOf(sent[2]), "episode_id").is_null());
    // Given no state, this report leaves the tag out, unlike the crash report, which falls back to
    // "unknown".
    QVERIFY(jsonAt(tagsOf(sent[2]), "coach_state").is_null());
    QVERIFY(jsonAt(extrasOf(sent[2]), "reason").is_null());
}

// One crash report gathers everything the directory offers; a launch failure then runs over the
// same directory with an empty recording. There is no session.json, so the incident id has to come
// from the recorder's header.
void TstCoachFailureReporter::runtimeFilesAddHeartbeatTrajectoryAndCrashText()
{
    start();
    m_dir->write("heartbeat.json",
        R"({"ts": 1759999990.5, "pid": 4321, "state": "DOTA_GAMERULES_STATE_GAME_IN_PROGRESS", "match_id": 8123,
            "rss_mb": 1500})");
    m_dir->write(
        "faulthandler.dump", "Fatal Python error: Segmentation fault\n\nThread 0x1 (most recent call first):\n");
    // Sample a lies 60 s before the clock's time and b 0.5 s before it. They are written to the
    // file as b, then a, so file order is the reverse of time order.
    FlightRecorderRecordSpec a;
    a.ts = kNow - 60;
    a.rssMb = 1570;
    FlightRecorderRecordSpec b;
    b.ts = kNow - 0.5;
    b.rssMb = 1600;
    b.commit = 2;
    b.gpuTempC = 90;
    FlightRecorderHeaderSpec header;
    // These 16 bytes come back as the incident id in the 8-4-4-4-12 hex grouping, with the byte
    // order unchanged.
    header.sessionId = QByteArray::fromHex("0f0e0d0c0b0a09080706050403020100");
    m_dir->write("flight_recorder.bin", flightRecorderFile(header, { b, a }));
    runUntilDone(m_reporter->reportCrashed(139));
    // Without samples there is no forensics map at all.
    m_dir->write("flight_recorder.bin", flightRecorderFile(header, {}));
    runUntilDone(m_reporter->reportWontLaunch("x", "y"));

    const QList<Json> sent = events(2);
    QCOMPARE(sent.size(), 2);
    const Json &crash = sent[0];
    QCOMPARE(fingerprintOf(crash), (QStringList { "coach_exit", "DOTA_GAMERULES_STATE_GAME_IN_PROGRESS" }));
    // The heartbeat file holds the match id as a number; both the tag and the heartbeat context
    // are expected to give it as the text "8123".
    QCOMPARE(text(jsonAt(tagsOf(crash), "coach_match_id")), QStringLiteral("8123"));
    QCOMPARE(text(jsonAt(tagsOf(crash), "incident_id")), QStringLiteral("0f0e0d0c-0b0a-0908-0706-050403020100"));
    const Json &heartbeat = jsonAt(jsonAt(crash, "contexts"), "coach_heartbeat");
    QCOMPARE(asInt(jsonAt(heartbeat, "pid")), 4321);
    QCOMPARE(text(jsonAt(heartbeat, "match_id")), QStringLiteral("8123"));
    const Json &trajectory = jsonAt(jsonAt(jsonAt(crash, "contexts"), "coach_forensics"), "trajectory");
    QCOMPARE(asInt(jsonAt(trajectory, "sample_count")), 2);
    QVERIFY(jsonAt(trajectory, "oom_suspected") == Json(true));
    QVERIFY(jsonAt(trajectory, "thermal_ramp") == Json(true));
    // The dump was written with a final newline that the attachment lacks, so trailing whitespace
    // is trimmed, while the blank line inside is kept.
    QCOMPARE(m_reporting->stub().envelopes()[0].itemOfType("attachment")->payload,
        QByteArray("Fatal Python error: Segmentation fault\n\nThread 0x1 (most recent call first):"));

    QVERIFY(jsonAt(jsonAt(sent[1], "contexts"), "coach_forensics").is_null());
    // The test never removes heartbeat.json or faulthandler.dump, yet the launch failure carries
    // neither a heartbeat context nor an attachment.
    QVERIFY(jsonAt(jsonAt(sent[1], "contexts"), "coach_heartbeat").is_null());
    QVERIFY(!m_reporting->stub().envelopes()[1].itemOfType("attachment"));
}

// The rows bracket two limits: a heartbeat 30 s old is too fresh to report and one 600 s old is
// reported; a shutdown hint 100 s before the heartbeat silences the report and one 200 s before
// does not. The hint is measured from the heartbeat, not from now: in the 100 s row it is already
// 700 s old and still counts.
void TstCoachFailureReporter::abnormalPriorExit_data()
{
    QTest::addColumn<double>("heartbeatAgeSec"); // -1: no heartbeat
    QTest::addColumn<bool>("cleanMarker");
    QTest::addColumn<double>("hintBeforeHeartbeatSec"); // -1: no hint
    QTest::addColumn<bool>("reported");
    QTest::addRow("10 minutes old, nothing else") << 600.0 << false << -1.0 << true;
    QTest::addRow("clean-exit marker") << 600.0 << true << -1.0 << false;
    QTest::addRow("fresh heartbeat") << 30.0 << false << -1.0 << false;
    QTest::addRow("announced 100 s before") << 600.0 << false << 100.0 << false;
    QTest::addRow("announced 200 s before") << 600.0 << false << 200.0 << true;
    QTest::addRow("session but no heartbeat") << -1.0 << false << -1.0 << false;
}

void TstCoachFailureReporter::abnormalPriorExit()
{
    QFETCH(double, heartbeatAgeSec);
    QFETCH(bool, cleanMarker);
    QFETCH(double, hintBeforeHeartbeatSec);
    QFETCH(bool, reported);
    start();
    // For 600 s this is 1759999400. With -1 the result lies one second ahead of the clock, but
    // that row writes neither a heartbeat nor a hint, so the value is not used.
    const double beat = kNow - heartbeatAgeSec;
    m_dir->write("session.json", R"({"session_id": "s"})");
    // The 'f' format with three decimals is needed: QByteArray::number's default of six
    // significant digits would write 1.76e+09 and lose the age being tested.
    if (heartbeatAgeSec >= 0)
        m_dir->write("heartbeat.json", QByteArray("{\"ts\": ") + QByteArray::number(beat, 'f', 3) + "}");
    // The marker is empty, so its presence alone has to silence the report.
    if (cleanMarker)
        m_dir->write("clean_exit.marker", "");
    if (hintBeforeHeartbeatSec >= 0)
        m_dir->write("shutdown_expected.marker",
            QByteArray("{\"ts\": ") + QByteArray::number(beat - hintBeforeHeartbeatSec, 'f', 3) + "}");
    runUntilDone(m_reporter->reportAbnormalPriorExitIfAny());
    const QList<Json> sent = events(reported ? 1 : 0);
    QCOMPARE(sent.size(), reported ? 1 : 0);
    if (reported) {
        QCOMPARE(text(jsonAt(jsonAt(sent[0], "message"), "formatted")),
            QStringLiteral("Coach from a previous session exited without a clean marker"));
        QCOMPARE(fingerprintOf(sent[0]), (QStringList { "coach_exit", "unknown" }));
        // The heartbeat written here has no state. The fingerprint falls back to "unknown", but
        // the tag is left out, unlike in a live crash report.
        QVERIFY(jsonAt(tagsOf(sent[0]), "coach_state").is_null());
        QCOMPARE(text(jsonAt(tagsOf(sent[0]), "failure_class")), QStringLiteral("coach_crashed"));
        // Class and fingerprint match those of a live crash without a heartbeat, so this field and
        // the message are what tell the two apart.
        QCOMPARE(text(jsonAt(extrasOf(sent[0]), "detected_at")), QStringLiteral("boot"));
    }
}

// Four spool files give three events, because the one holding an array is consumed without being
// sent. The two outbox entries cover a delivery that succeeds and one that throws.
void TstCoachFailureReporter::spoolRelayThenOutbox()
{
    start();
    // Wrongly typed fields must not stop the relay: the null class gives no tag and the default
    // fingerprint, and the tags array is ignored, not turned into tags named by index.
    m_dir->write("spool/1.json", R"({"failure_class": null, "tags": ["a", "b"], "id": "ev-1"})");
    m_dir->write("spool/2.json",
        R"({"fingerprint": ["coach", 7, null], "failure_class": "coach_hung", "message": "Watchdog fired",
            "tags": {"reporter": "coach", "n": 3}, "extra": {"stack": [1, 2], "depth": {"x": true}},
            "id": "ev-2", "ts": 1759999999.5, "level": "warning"})");
    m_dir->write("spool/3.json", R"({"level": "fatal", "message": 404})");
    m_dir->write("spool/4.json", R"(["not", "an", "object"])");
    m_dir->write("outbox/a.json", R"({"endpoint": "/match_end", "payload": {"match_id": 1}})");
    m_dir->write("outbox/b.json", R"({"endpoint": "/session_end", "payload": {}})");

    QStringList order;
    // Captures order by reference, which is sound because runUntilDone keeps this function, and so
    // the list, alive until the relay has finished.
    auto sender = [this, &order](Json entry) -> QCoro::Task<bool> {
        // The spool has been relayed (and consumed) before the outbox is.
        order << QStringLiteral("outbox:%1").arg(QDir(m_dir->filePath("spool")).entryList(QDir::Files).size());
        if (entry.at("endpoint") == "/session_end")
            throw std::runtime_error("webhook server down");
        co_return true;
    };
    runUntilDone(m_reporter->relaySpoolAndForensics(CoachFailureReporter::OutboxSender(sender)));
    // The number is the count of spool files left at each delivery. Had the outbox gone first, the
    // entries would read "outbox:4". Two entries also show that the throwing delivery did not keep
    // the other from being tried.
    QCOMPARE(order, (QStringList { "outbox:0", "outbox:0" }));
    // An entry is deleted once its sender returns true; the one whose sender threw stays on disk.
    QCOMPARE(QDir(m_dir->filePath("outbox")).entryList(QDir::Files), QStringList { "b.json" });

    const QList<Json> sent = events(3);
    QCOMPARE(sent.size(), 3);
    const Json &bare = sent[0];
    QCOMPARE(fingerprintOf(bare), (QStringList { "coach_spooled", "event" }));
    QCOMPARE(text(jsonAt(jsonAt(bare, "message"), "formatted")), QStringLiteral("Relayed coach event (spooled)"));
    QCOMPARE(text(jsonAt(bare, "level")), QStringLiteral("error"));
    QCOMPARE(text(jsonAt(tagsOf(bare), "relayed_by")), QStringLiteral("frontend_monitor"));
    QVERIFY(jsonAt(tagsOf(bare), "failure_class").is_null());
    QVERIFY(jsonAt(tagsOf(bare), "0").is_null());
    QCOMPARE(text(jsonAt(extrasOf(bare), "spooled_id")), QStringLiteral("ev-1"));
    QVERIFY(jsonAt(extrasOf(bare), "spooled_ts").is_null());

    const Json &full = sent[1];
    // Fingerprint parts that are not strings are written out as text, so 7 becomes "7" and null
    // becomes "null".
    QCOMPARE(fingerprintOf(full), (QStringList { "coach", "7", "null" }));
    QCOMPARE(text(jsonAt(jsonAt(full, "message"), "formatted")), QStringLiteral("Watchdog fired"));
    QCOMPARE(text(jsonAt(full, "level")), QStringLiteral("warning"));
    // The entry's own tags replace ours of the same name.
    QCOMPARE(text(jsonAt(tagsOf(full), "reporter")), QStringLiteral("coach"));
    QCOMPARE(text(jsonAt(tagsOf(full), "n")), QStringLiteral("3"));
    QCOMPARE(text(jsonAt(tagsOf(full), "failure_class")), QStringLiteral("coach_hung"));
    // Extras keep their JSON structure, unlike tags, where the number 3 above arrived as the text
    // "3".
    QVERIFY(jsonAt(extrasOf(full), "stack") == Json::parse("[1, 2]"));
    QVERIFY(jsonAt(jsonAt(extrasOf(full), "depth"), "x") == Json(true));
    QCOMPARE(asDouble(jsonAt(extrasOf(full), "spooled_ts")), 1759999999.5);

    QCOMPARE(text(jsonAt(sent[2], "level")), QStringLiteral("fatal"));
    // A numeric message is relayed as its text and does not trigger the default message.
    QCOMPARE(text(jsonAt(jsonAt(sent[2], "message"), "formatted")), QStringLiteral("404"));
    QVERIFY(QDir(m_dir->filePath("spool")).entryList(QDir::Files).isEmpty());
}

// Runs each report method used in the other tests, then the relay, with consent refused from the
// start. The heartbeat is 1000 s old and a spool entry is waiting, so the directory has content
// that could be sent.
void TstCoachFailureReporter::nothingLeavesWithoutConsent()
{
    start(false);
    m_dir->write("heartbeat.json", R"({"ts": 1759999000})");
    m_dir->write("spool/1.json", R"({"message": "queued"})");
    runUntilDone(m_reporter->reportAbnormalPriorExitIfAny());
    runUntilDone(m_reporter->reportCrashed(1));
    runUntilDone(m_reporter->reportHung());
    runUntilDone(m_reporter->reportWontStart(std::nullopt, std::nullopt));
    runUntilDone(m_reporter->reportWontLaunch("x", "y"));
    runUntilDone(m_reporter->reportRestartPaused("crashed", "burst", 6));
    runUntilDone(m_reporter->reportRecovered(1, "crashed", 1s));
    runUntilDone(m_reporter->reportSentinelDead());
    runUntilDone(m_reporter->reportObservabilityMisconfig("a", "b", { "p" }));
    runUntilDone(m_reporter->relaySpoolAndForensics());
    // Consent given later in the session does not open the gate either.
    m_reporting->telemetry().setEnabled(true);
    runUntilDone(m_reporter->reportCrashed(2));
    // An absence cannot be waited for, so the event loop runs for 150 ms to let a request already
    // under way reach the stub before the count is read.
    QTest::qWait(150);
    // Counts raw requests, not parsed events, so traffic of another kind would fail the test as
    // well.
    QCOMPARE(m_reporting->stub().server().requestCount(), 0);
    // The queued coach event is consumed all the same.
    QVERIFY(QDir(m_dir->filePath("spool")).entryList(QDir::Files).isEmpty());
}

// The tests need an event loop for coroutines and networking but no windowing platform, so a
// QCoreApplication is enough. The moc include after it is required because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TstCoachFailureReporter)
#include "tst_coach_failure_reporter.moc"
