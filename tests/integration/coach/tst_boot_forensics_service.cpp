// One boot-forensics run from the coach's files to the ingest stub: when the
// scan is not even started, the window it is given, once per boot and once
// per event through the two bookkeeping files, and the files written without
// consent too.

#include "core/services/coach/diagnostics/coach_failure_reporter.h"
#include "core/services/coach/diagnostics/shutdown_classification.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/services/telemetry/telemetry_service.h"
#include "support/flight_recorder_bytes.h"
#include "support/ingest_stubs.h"
#include "support/manual_clock.h"
#include "support/stubbed_error_reporting.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// Both times are seconds since the epoch, as in the ts fields of the coach's files. The scan
// window is in milliseconds, hence the factors of 1000 further down.
constexpr double kNow = 1'766'710'000.0;
constexpr double kBeat = kNow - 600; // the previous coach's last heartbeat

QString iso(double seconds)
{
    return isoUtc(QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000), Qt::UTC));
}

// Builds a scan answer with one bugcheck event, by default 20 s after the last heartbeat. In the
// raw string the doubled backslashes are JSON escapes, so the parsed path has single ones. The
// two-argument arg() fills both places in one pass.
QString bugcheckScan(const QString &bootTime, double eventAt = kBeat + 20)
{
    return QStringLiteral(R"({"events":[{"Id":1001,"Provider":"BugCheck","TimeCreated":"%1",
        "Message":"The bugcheck was: 0x00000116","Properties":[]}],"minidump":{"path":"C:\\Windows\\MEMORY.DMP"},
        "gpu":[{"Name":"NVIDIA GeForce RTX 4080","ConfigManagerErrorCode":0}],"boot_time":"%2"})")
        .arg(iso(eventAt), bootTime);
}

// Shared by the test and the scan function handed to the service: the test sets output, the scan
// counts its runs and notes the window it was asked for.
struct ScanScript
{
    int runs = 0;
    std::optional<qint64> windowStartMs;
    QString output;
};

} // namespace

class TstBootForensicsService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stopsBeforeTheScan_data();
    void stopsBeforeTheScan();
    void windowStart_data();
    void windowStart();
    void reportsOncePerBootAndOncePerEvent();
    void unreportedReasonStillClosesTheBoot();
    void withoutConsentTheFilesAreWrittenAnyway();

private:
    void start(bool consent = true);
    std::optional<ShutdownReason> runOnce();
    QList<Json> events(int expected) { return m_reporting->events(expected); }

    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<TempDir> m_dir;
    // Built by start() with a reference to m_clock, so cleanup() drops it before init() replaces
    // the clock for the next test.
    std::unique_ptr<StubbedErrorReporting> m_reporting;
    std::shared_ptr<ScanScript> m_scan;
};

void TstBootForensicsService::init()
{
    m_clock = std::make_unique<ManualClock>(QDateTime::fromMSecsSinceEpoch(qint64(kNow * 1000), Qt::UTC));
    m_dir = std::make_unique<TempDir>();
    m_scan = std::make_shared<ScanScript>();
}

void TstBootForensicsService::cleanup()
{
    m_reporting.reset();
}

// Has to come before runOnce() and events(), which both dereference m_reporting; init() leaves it
// null.
void TstBootForensicsService::start(bool consent)
{
    m_reporting = std::make_unique<StubbedErrorReporting>(*m_clock, consent);
}

// Makes a new service for each call, so what one run knows of an earlier one comes from the files
// in m_dir. That is what lets repeated calls act as later starts.
std::optional<ShutdownReason> TstBootForensicsService::runOnce()
{
    const QString runtime = m_dir->path();
    const std::shared_ptr<ScanScript> script = m_scan;
    BootForensicsService service(
        { &m_reporting->sentry(), m_clock.get(), [runtime] { return CoachRuntimeDir(runtime); },
            [script](qint64 windowStartMs) -> QCoro::Task<ForensicsScan> {
                ++script->runs;
                script->windowStartMs = windowStartMs;
                co_return parseForensicsScan(script->output);
            } });
    auto outcome = runUntilDone(service.run());
    [&] { QVERIFY(outcome->done && !outcome->error); }();
    return outcome->value ? *outcome->value : std::nullopt;
}

void TstBootForensicsService::stopsBeforeTheScan_data()
{
    QTest::addColumn<double>("heartbeatAt"); // 0: none
    QTest::addColumn<bool>("cleanMarker");
    QTest::addColumn<double>("hintAt"); // 0: none
    QTest::addColumn<bool>("session");
    QTest::addRow("clean-exit marker") << kBeat << true << 0.0 << true;
    // A heartbeat only 60 s old stops the run even without a marker, unlike kBeat, which is 600 s
    // old.
    QTest::addRow("heartbeat 60 s old") << kNow - 60 << false << 0.0 << true;
    QTest::addRow("hint after the heartbeat") << kBeat << false << kBeat + 10 << true;
    // The hint need not follow the heartbeat: one that is 120 s older still stops the run.
    QTest::addRow("hint 120 s before it") << kBeat << false << kBeat - 120 << true;
    QTest::addRow("neither heartbeat nor session") << 0.0 << false << 0.0 << false;
}

void TstBootForensicsService::stopsBeforeTheScan()
{
    QFETCH(double, heartbeatAt);
    QFETCH(bool, cleanMarker);
    QFETCH(double, hintAt);
    QFETCH(bool, session);
    start();
    if (heartbeatAt > 0)
        m_dir->write("heartbeat.json", QByteArray("{\"ts\": ") + QByteArray::number(heartbeatAt, 'f', 3) + "}");
    if (cleanMarker)
        m_dir->write("clean_exit.marker", "");
    if (hintAt > 0)
        m_dir->write("shutdown_expected.marker", QByteArray("{\"ts\": ") + QByteArray::number(hintAt, 'f', 3) + "}");
    if (session)
        m_dir->write("session.json", R"({"session_id": "s"})");
    // A scan answer that would give a reason if it were used, so the empty result below comes from
    // stopping early and not from a lack of events.
    m_scan->output = bugcheckScan(iso(kNow - 100));
    QVERIFY(!runOnce());
    QCOMPARE(m_scan->runs, 0);
    // Stopping early leaves the boot open: no done file is written.
    QVERIFY(!QFile::exists(m_dir->filePath("forensics_done.json")));
}

void TstBootForensicsService::windowStart_data()
{
    QTest::addColumn<bool>("heartbeat");
    QTest::addColumn<bool>("recorder");
    QTest::addColumn<bool>("coachStart");
    QTest::addColumn<double>("expectedStart");
    // Each start lies 120 s before the best time known. Here kBeat - 120 is kNow - 720, and the
    // heartbeat wins over the recorder and the coach start, which are present too.
    QTest::addRow("last heartbeat") << true << true << true << kBeat - 120;
    // The sample is 30 s older than the heartbeat would be, so the window starts at kNow - 750.
    QTest::addRow("last recorder sample") << false << true << true << kBeat - 30 - 120;
    QTest::addRow("coach start") << false << false << true << kNow - 7200 - 120;
    // 21720 s is six hours, 21600 s, plus the same 120 s.
    QTest::addRow("six hours back") << false << false << false << kNow - 21720;
}

void TstBootForensicsService::windowStart()
{
    QFETCH(bool, heartbeat);
    QFETCH(bool, recorder);
    QFETCH(bool, coachStart);
    QFETCH(double, expectedStart);
    start();
    // Written in each row, because a run with neither heartbeat nor session stops before the scan.
    m_dir->write("session.json",
        coachStart
            ? QByteArray("{\"session_id\": \"s\", \"coach_start_ts\": ") + QByteArray::number(kNow - 7200, 'f', 0) + "}"
            : QByteArray("{\"session_id\": \"s\"}"));
    if (heartbeat)
        m_dir->write("heartbeat.json", QByteArray("{\"ts\": ") + QByteArray::number(kBeat, 'f', 3) + "}");
    if (recorder) {
        FlightRecorderRecordSpec sample;
        sample.ts = kBeat - 30;
        m_dir->write("flight_recorder.bin", flightRecorderFile({}, { sample }));
    }
    runOnce();
    QCOMPARE(m_scan->runs, 1);
    QCOMPARE(m_scan->windowStartMs, qint64(expectedStart * 1000));
}

void TstBootForensicsService::reportsOncePerBootAndOncePerEvent()
{
    start();
    m_dir->write("heartbeat.json",
        QByteArray("{\"ts\": ") + QByteArray::number(kBeat, 'f', 3)
            + ", \"state\": \"DOTA_GAMERULES_STATE_GAME_IN_PROGRESS\", \"match_id\": \"m1\"}");
    m_dir->write("session.json", R"({"session_id": "incident-5"})");
    FlightRecorderRecordSpec sample;
    // One sample with a gpuTempC of 91, a second before the heartbeat, is what the thermal_ramp
    // check below rests on.
    sample.ts = kBeat - 1;
    sample.gpuTempC = 91;
    m_dir->write("flight_recorder.bin", flightRecorderFile({}, { sample }));
    const QString boot = iso(kNow - 100);
    m_scan->output = bugcheckScan(boot);

    QCOMPARE(runOnce(), ShutdownReason::gpuTdr);
    const QList<Json> sent = events(1);
    QCOMPARE(sent.size(), 1);
    const Json &event = sent[0];
    QCOMPARE(asString(jsonAt(jsonAt(event, "message"), "formatted")), QStringLiteral("gpu_tdr_during_session"));
    QCOMPARE(asString(jsonAt(event, "level")), QStringLiteral("fatal"));
    // The stop code loses its leading zeros: 0x00000116 in the message becomes 0x116.
    QCOMPARE(jsonAt(event, "fingerprint").dump(), std::string(R"(["gpu_tdr","0x116"])"));
    const Json &tags = jsonAt(event, "tags");
    QCOMPARE(asString(jsonAt(tags, "component")), QStringLiteral("boot_forensics"));
    QCOMPARE(asString(jsonAt(tags, "failure_class")), QStringLiteral("gpu_tdr_during_session"));
    QCOMPARE(asString(jsonAt(tags, "reporter")), kCoachReporterName);
    QCOMPARE(asString(jsonAt(tags, "tdr_seen")), QStringLiteral("true"));
    QCOMPARE(asString(jsonAt(tags, "gpu_vendor")), QStringLiteral("nvidia"));
    QCOMPARE(asString(jsonAt(tags, "incident_id")), QStringLiteral("incident-5"));
    QCOMPARE(asString(jsonAt(tags, "coach_state_at_death")), QStringLiteral("DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"));
    const Json &extras = jsonAt(jsonAt(event, "contexts"), "coach_incident");
    QCOMPARE(asString(jsonAt(jsonAt(extras, "minidump"), "path")), QStringLiteral("C:\\Windows\\MEMORY.DMP"));
    // The event is at kBeat + 20 and the heartbeat at kBeat, which makes 20 s.
    QCOMPARE(asDouble(jsonAt(extras, "seconds_between_last_heartbeat_and_shutdown")), 20.0);
    QCOMPARE(asInt(jsonAt(extras, "event_count")), 1);
    const Json &trajectory = jsonAt(jsonAt(jsonAt(event, "contexts"), "coach_forensics"), "trajectory");
    QVERIFY(jsonAt(trajectory, "thermal_ramp") == Json(true));

    const std::optional<Json> done = parseJson(m_dir->read("forensics_done.json"));
    QVERIFY(done);
    QCOMPARE(asString(jsonAt(*done, "boot_time")), boot);
    QCOMPARE(asString(jsonAt(*done, "done_by")), kCoachReporterName);
    // The time comes from the manual clock, which stands at kNow, and so can be compared exactly.
    QCOMPARE(asDouble(jsonAt(*done, "ts")), kNow);
    const std::optional<Json> last = parseJson(m_dir->read("last_forensics_scan.json"));
    QVERIFY(last);
    QCOMPARE(asString(jsonAt(*last, "last_event_ts")), iso(kBeat + 20));

    // The same boot again: the scan runs (it names the boot) but nothing is
    // classified or sent.
    QVERIFY(!runOnce());
    QCOMPARE(m_scan->runs, 2);
    // A later boot that still shows the same event: not sent again.
    m_scan->output = bugcheckScan(iso(kNow - 50));
    QVERIFY(!runOnce());
    // The new boot is closed although nothing was sent; the event was held back by last_event_ts,
    // not by the boot time.
    QCOMPARE(asString(jsonAt(*parseJson(m_dir->read("forensics_done.json")), "boot_time")), iso(kNow - 50));
    // A newer event in yet another boot is.
    m_scan->output = bugcheckScan(iso(kNow - 10), kBeat + 30);
    QCOMPARE(runOnce(), ShutdownReason::gpuTdr);
    QCOMPARE(events(2).size(), 2);

    // Unreadable bookkeeping counts as not done and not reported.
    m_dir->write("forensics_done.json", "{\"boot_time\": ");
    // The other file is cut off, this one is valid JSON but no object. Boot and event are the same
    // as in the run before, so intact files would have held the report back.
    m_dir->write("last_forensics_scan.json", "[1]");
    QCOMPARE(runOnce(), ShutdownReason::gpuTdr);
    QCOMPARE(events(3).size(), 3);
}

void TstBootForensicsService::unreportedReasonStillClosesTheBoot()
{
    start();
    m_dir->write("heartbeat.json", QByteArray("{\"ts\": ") + QByteArray::number(kBeat, 'f', 3) + "}");
    m_scan->output = QStringLiteral(R"({"events":[{"Id":1074,"Provider":"User32","TimeCreated":"%1"}],
        "gpu":[],"minidump":null,"boot_time":"%2"})")
                         .arg(iso(kBeat + 5), iso(kNow - 100));
    // The caller still gets the reason; a shutdown asked for by the user is just not sent.
    QCOMPARE(runOnce(), ShutdownReason::userShutdown);
    // Gives a request sent by mistake time to reach the stub before the count is read.
    QTest::qWait(100);
    QCOMPARE(m_reporting->stub().server().requestCount(), 0);
    QVERIFY(QFile::exists(m_dir->filePath("forensics_done.json")));
    // The boot is marked as done, but the event is not noted as reported, as it is for the
    // bugcheck in the tests around this one.
    QVERIFY(!QFile::exists(m_dir->filePath("last_forensics_scan.json")));
    // An empty scan (no PowerShell, no journal) classifies as an abnormal exit.
    m_scan->output.clear();
    // The done file of the first run is still there, but empty output names no boot that could
    // match it, so the run goes on to classify.
    QCOMPARE(runOnce(), ShutdownReason::abnormalExit);
}

void TstBootForensicsService::withoutConsentTheFilesAreWrittenAnyway()
{
    start(false);
    m_dir->write("heartbeat.json", QByteArray("{\"ts\": ") + QByteArray::number(kBeat, 'f', 3) + "}");
    m_scan->output = bugcheckScan(iso(kNow - 100));
    // Classifying does not depend on consent, and both files are written as if the report had gone
    // out; a run with consent given later would find this event already noted.
    QCOMPARE(runOnce(), ShutdownReason::gpuTdr);
    QTest::qWait(100);
    QCOMPARE(m_reporting->stub().server().requestCount(), 0);
    QVERIFY(QFile::exists(m_dir->filePath("forensics_done.json")));
    QVERIFY(QFile::exists(m_dir->filePath("last_forensics_scan.json")));
}

QTEST_GUILESS_MAIN(TstBootForensicsService)
#include "tst_boot_forensics_service.moc"
