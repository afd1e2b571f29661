// A coach killed in the middle of a match, seen at the next start of the
// real binary: the files the fake coach wrote before it died become one
// failure report with its trajectory at the loopback ingest stub.

#include "../startup/app_home.h"
#include "../startup/app_process.h"
#include "support/fake_coach_bundle.h"
#include "support/ingest_stubs.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sys/types.h>

#include <csignal>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// Picks out the events tagged coach_crashed, reading the stub's envelopes afresh on each call, so
// the caller can poll it. A missing tag reads as an empty optional, which equals no string, so
// such events drop out.
QList<Json> coachCrashReports(const ErrorReportIngestStub &stub)
{
    QList<Json> reports;
    for (const Envelope &envelope : stub.envelopes()) {
        const Json event = envelope.event();
        if (asString(jsonAt(jsonAt(event, "tags"), "failure_class")) == QStringLiteral("coach_crashed"))
            reports << event;
    }
    return reports;
}

// Selects on the presence of a relayed_by tag, whatever its text, which tells an event passed on
// from the spool apart from the crash report made at start.
QList<Json> relayedEvents(const ErrorReportIngestStub &stub)
{
    QList<Json> relayed;
    for (const Envelope &envelope : stub.envelopes()) {
        const Json event = envelope.event();
        if (asString(jsonAt(jsonAt(event, "tags"), "relayed_by")))
            relayed << event;
    }
    return relayed;
}

// Works the count out from the file size alone, without reading any content: 544 bytes give (544 -
// 64) / 96 = 5. The division drops a partly written slot, and a missing or empty file gives 0, so
// polling may begin before the coach has created the file.
int recorderSlots(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int((file.size() - 64) / 96);
}

} // namespace

class TstCoachKilledReport : public QObject
{
    Q_OBJECT

private slots:
    void killedCoachIsReportedOnceAtNextStart();
};

// Runs two processes one after the other over one runtime directory: the fake coach fills it and
// is killed, then the application starts on what is left.
void TstCoachKilledReport::killedCoachIsReportedOnceAtNextStart()
{
    ErrorReportIngestStub errors;
    AnalyticsIngestStub analytics;
    // Both stubs listen before their addresses are handed to the home, which the application is
    // later started from.
    QVERIFY(errors.listen());
    QVERIFY(analytics.listen());
    AppHome home(true, errors.dsn(), analytics.host());
    // This path goes into the environment of both processes; with two different paths the
    // application would not find the coach's files.
    const QString runtime = home.path() + QStringLiteral("/runtime");
    QVERIFY(QDir().mkpath(runtime));

    // The coach's last heartbeat claims to be ten minutes old, as it is at
    // the start after a crash; the recorder samples as it runs.
    const QString scenario = home.path() + QStringLiteral("/scenario.json");
    {
        // The inner scope closes the file, which flushes it, before the coach is started and reads
        // it.
        QFile file(scenario);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(
            QJsonObject {
                { "report_dir", home.path() + QStringLiteral("/fake") },
                { "heartbeat",
                    QJsonObject { { "interval_ms", 100 }, { "state", "DOTA_GAMERULES_STATE_GAME_IN_PROGRESS" },
                        { "startup_state", "DOTA_GAMERULES_STATE_GAME_IN_PROGRESS" }, { "match_id", "7712345678" },
                        { "ts_offset_s", -600 } } },
                { "session", QJsonObject { { "session_id", "killed-session-1" } } },
                { "flight_recorder",
                    QJsonObject { { "interval_ms", 50 }, { "capacity", 16 }, { "rss_mb", 1400 }, { "rss_step_mb", 10 },
                        { "gpu_temp_c", 88 } } },
                { "spool",
                    QJsonArray { QJsonObject { { "failure_class", "coach_hung" },
                        { "message", "Sentinel saw the stall" }, { "level", "warning" }, { "id", "spooled-1" } } } },
                { "max_lifetime_ms", 30000 },
            })
                       .toJson());
    }
    QProcess coach;
    // A process environment set on QProcess replaces the inherited one entirely, so the system's
    // variables are copied first and the two extra ones added.
    QProcessEnvironment coachEnv = QProcessEnvironment::systemEnvironment();
    coachEnv.insert(QStringLiteral("QUORVALIS_RUNTIME_DIR"), runtime);
    coachEnv.insert(QString::fromLatin1(kFakeCoachScenarioVariable), scenario);
    coach.setProcessEnvironment(coachEnv);
    coach.start(fakeCoachProgram(), {});
    QVERIFY(coach.waitForStarted(10000));
    // Five slots are awaited because the trajectory is later required to hold at least five
    // samples, and a killed coach can add none.
    QTRY_VERIFY_WITH_TIMEOUT(recorderSlots(runtime + QStringLiteral("/flight_recorder.bin")) >= 5, 10000);
    // Checked while the coach is alive, so that missing input fails here and not later as a
    // missing report.
    QVERIFY(QFile::exists(runtime + QStringLiteral("/spool/0001.json")));
    QVERIFY(QFile::exists(runtime + QStringLiteral("/heartbeat.json")));
    ::kill(pid_t(coach.processId()), SIGKILL);
    // The exit status means something only once the process has finished. On Unix a death by
    // signal is reported as CrashExit.
    QVERIFY(coach.waitForFinished(10000));
    QCOMPARE(coach.exitStatus(), QProcess::CrashExit);
    // The missing marker is the condition that the report's message names further down.
    QVERIFY(!QFile::exists(runtime + QStringLiteral("/clean_exit.marker")));

    QProcessEnvironment appEnv = home.environment();
    appEnv.insert(QStringLiteral("QUORVALIS_RUNTIME_DIR"), runtime);
    // Started only after the coach is gone, so the application meets a finished session.
    AppProcess app(home.folder(), {}, appEnv);
    // This passes at the first moment the count is 1 and cannot notice a second report; the
    // recount after the extra second does that.
    QTRY_COMPARE_WITH_TIMEOUT(coachCrashReports(errors).size(), 1, 20000);
    // Boot forensics has had its turn too; still one report of the crash.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime + QStringLiteral("/forensics_done.json")), 20000);
    QTest::qWait(1000);
    const QList<Json> reports = coachCrashReports(errors);
    QCOMPARE(reports.size(), 1);
    // The event the coach had queued is relayed, and consumed.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(runtime + QStringLiteral("/spool/0001.json")), 10000);
    // Counted at once and not polled: the event must have reached the stub by the time its spool
    // file is gone.
    QCOMPARE(relayedEvents(errors).size(), 1);
    app.end();
    const Json relayed = relayedEvents(errors).first();
    // Message, level and failure class must arrive just as the scenario's spool entry gave them.
    QCOMPARE(asString(jsonAt(jsonAt(relayed, "message"), "formatted")), QStringLiteral("Sentinel saw the stall"));
    QCOMPARE(asString(jsonAt(relayed, "level")), QStringLiteral("warning"));
    QCOMPARE(asString(jsonAt(jsonAt(relayed, "tags"), "failure_class")), QStringLiteral("coach_hung"));

    const Json &report = reports.first();
    QCOMPARE(asString(jsonAt(jsonAt(report, "message"), "formatted")),
        QStringLiteral("Coach from a previous session exited without a clean marker"));
    const Json &tags = jsonAt(report, "tags");
    QCOMPARE(asString(jsonAt(tags, "component")), QStringLiteral("frontend_monitor"));
    QCOMPARE(asString(jsonAt(tags, "coach_state")), QStringLiteral("DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"));
    QCOMPARE(asString(jsonAt(tags, "coach_match_id")), QStringLiteral("7712345678"));
    // The incident takes its id from the scenario's session_id, which ties the report to the
    // killed session.
    QCOMPARE(asString(jsonAt(tags, "incident_id")), QStringLiteral("killed-session-1"));
    QCOMPARE(asString(jsonAt(tags, "sentinel_seen")), QStringLiteral("true"));
    QCOMPARE(
        asString(jsonAt(jsonAt(jsonAt(report, "contexts"), "coach_incident"), "detected_at")), QStringLiteral("boot"));
    const Json &trajectory = jsonAt(jsonAt(jsonAt(report, "contexts"), "coach_forensics"), "trajectory");
    // A missing count becomes 0 and fails; the failure output then shows the whole trajectory.
    QVERIFY2(asInt(jsonAt(trajectory, "sample_count")).value_or(0) >= 5, trajectory.dump().c_str());
    QVERIFY(jsonAt(trajectory, "thermal_ramp") == Json(true));
    QCOMPARE(asString(jsonAt(trajectory, "last_provider")), QStringLiteral("cuda"));
    // The scenario starts at 1400, so the bound is strict: the starting value alone would not
    // pass, the growth has to show.
    QVERIFY(asDouble(jsonAt(trajectory, "rss_last_mb")).value_or(0) > 1400);
    const Json &heartbeat = jsonAt(jsonAt(report, "contexts"), "coach_heartbeat");
    QCOMPARE(asString(jsonAt(heartbeat, "match_id")), QStringLiteral("7712345678"));
}

// Supplies a main with a QCoreApplication, enough for timers, processes and sockets. The moc
// include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstCoachKilledReport)
#include "tst_coach_killed_report.moc"
