// The running application's performance monitor as a new user meets it:
// signed in as the sample player, the fake coach ready, error reports with
// consent going to a loopback ingest stub. The test freezes the whole app
// (SIGSTOP) long enough for its UI thread to count as blocked, then lets it
// go on and looks at what arrived and what the app wrote on its way out.
// The display is the suite's own, with openbox on it: focus and activation
// come from a window manager, as on a desktop.

#include "integration/profile/profile_app_run.h"
#include "support/ingest_stubs.h"
#include "support/required_environment.h"
#include "support/x11_desktop.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr int kFreezeMs = 8000;
constexpr int kReportLimitMs = 30000;
constexpr int kQuitLimitMs = 30000;

const QRegularExpression kStallMessage(QStringLiteral(R"(^\[perf\] main isolate blocked for (\d+) ms on (/\S*)$)"));

QString eventMessage(const Json &event);

// Every event the stub received whose message is one of the monitor's; with
// `kind`, only the alerts of that wire name (a frame held across the freeze
// may raise its own alert).
QList<Json> perfEvents(const ErrorReportIngestStub &stub, const QString &kind = {})
{
    QList<Json> out;
    for (const Envelope &envelope : stub.envelopes()) {
        const Json event = envelope.event();
        if (!eventMessage(event).startsWith(QStringLiteral("[perf] ")))
            continue;
        if (kind.isEmpty() || asString(jsonAt(jsonAt(event, "tags"), "perf_alert")) == kind)
            out << event;
    }
    return out;
}

QString eventMessage(const Json &event)
{
    return asString(jsonAt(jsonAt(event, "message"), "formatted"))
        .value_or(asString(jsonAt(event, "message")).value_or(QString()));
}

// The app frozen for `ms`, as a debugger or an overloaded machine would
// hold it, then let go.
void freeze(qint64 pid, int ms)
{
    ::kill(pid_t(pid), SIGSTOP);
    QTest::qWait(ms);
    ::kill(pid_t(pid), SIGCONT);
}

// For a failure message: the messages the stub got and the app's lines
// about reports and the monitor.
QString whatArrived(ProfileAppRun &run, const ErrorReportIngestStub &stub)
{
    QStringList out;
    for (const Envelope &envelope : stub.envelopes())
        out << QStringLiteral("envelope: ") + eventMessage(envelope.event()).left(200);
    for (const QString &line : run.app->log().split(u'\n')) {
        if (line.contains(QStringLiteral("[perf]")) || line.contains(QStringLiteral("Sentry"))
            || line.contains(QStringLiteral("onsent")) || line.contains(QStringLiteral("elemetry")))
            out << line.left(300);
    }
    return out.join(u'\n').right(6000);
}

bool namesAlert(const Json &line, const char *kind)
{
    const Json &alerts = jsonAt(line, "alerts");
    return alerts.is_array() && std::find(alerts.begin(), alerts.end(), Json(kind)) != alerts.end();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The app asked to quit as the system would (SIGTERM): it runs its quit
// sequence, the monitor's final flush included.
bool quitApp(ProfileAppRun &run)
{
    const qint64 pid = run.app->pid();
    if (pid <= 0)
        return false;
    ::kill(pid_t(pid), SIGTERM);
    QElapsedTimer timer;
    timer.start();
    // The process handle reports no pid once the app has exited.
    while (timer.elapsed() < kQuitLimitMs) {
        if (run.app->pid() == 0)
            return true;
        QTest::qWait(100);
    }
    return false;
}

} // namespace

class TestPerfMonitorE2e : public QObject
{
    Q_OBJECT

private:
    X11Desktop m_desktop;

    // Starts the signed-in app with the coach ready, its reports going to
    // `stub`; empty when it is up, else what failed.
    static QString start(ProfileAppRun &run, const ErrorReportIngestStub &stub, bool telemetry)
    {
        run.telemetryConsent = telemetry;
        run.extraEnv = "SENTRY_DSN=" + stub.dsn().toUtf8() + "\n";
        return startProfileApp(run, QStringLiteral(XDOTOOL_PROGRAM));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(
            keyringMissing(), displayMissing(), xdotoolMissing(QStringLiteral(XDOTOOL_PROGRAM)));
        QString error;
        if (!m_desktop.manageCurrentDisplay(&error))
            QUORVALIS_SKIP_UNAVAILABLE(error);
    }

    void cleanupTestCase() { m_desktop.end(); }

    void stallReportedOnceAndLoggedWithConsent()
    {
        ErrorReportIngestStub stub;
        QVERIFY(stub.listen());
        ProfileAppRun run;
        const QString failure = start(run, stub, true);
        if (run.unavailable)
            QUORVALIS_SKIP_UNAVAILABLE(failure);
        QVERIFY2(checkRun(run, failure.isEmpty(), QStringLiteral("tst_perf_monitor_e2e"), "the app did not start"),
            qPrintable(failure));

        freeze(run.app->pid(), kFreezeMs);
        const QString stall = QStringLiteral("main_isolate_stall");
        QElapsedTimer waited;
        waited.start();
        while (perfEvents(stub, stall).isEmpty() && waited.elapsed() < kReportLimitMs)
            QTest::qWait(100);
        QVERIFY2(!perfEvents(stub, stall).isEmpty(), qPrintable(whatArrived(run, stub)));
        const Json event = perfEvents(stub, stall).first();
        const QRegularExpressionMatch match = kStallMessage.match(eventMessage(event));
        QVERIFY2(match.hasMatch(), qPrintable(eventMessage(event)));
        QVERIFY(match.captured(1).toInt() >= 2000);
        const QString route = match.captured(2);
        const Json &tags = jsonAt(event, "tags");
        QCOMPARE(asString(jsonAt(tags, "perf_alert")), QStringLiteral("main_isolate_stall"));
        QCOMPARE(asString(jsonAt(tags, "perf_route")), route);
        const auto phase = asString(jsonAt(tags, "perf_phase"));
        QVERIFY2(phase && QStringList({ "focused", "unfocused", "hidden" }).contains(*phase), tags.dump().c_str());
        const Json &context = jsonAt(jsonAt(event, "contexts"), "perf_alert");
        QVERIFY2(context.is_object(), jsonAt(event, "contexts").dump().c_str());
        QVERIFY(asDouble(jsonAt(context, "value")).value_or(0) >= 2000);
        QCOMPARE(QStringLiteral("[perf] ") + asString(jsonAt(context, "message")).value_or(QString()),
            eventMessage(event));

        // A second freeze is counted, but the alert is once per session.
        freeze(run.app->pid(), kFreezeMs);
        QTest::qWait(5000);
        QCOMPARE(perfEvents(stub, stall).size(), 1);

        const QString sessionLog = QDir(run.shell.support).filePath(QStringLiteral("perf_session.jsonl"));
        QVERIFY2(quitApp(run), qPrintable(run.app->log().right(3000)));
        const QList<QByteArray> lines = readAll(sessionLog).trimmed().split('\n');
        QVERIFY2(!lines.isEmpty() && !lines.last().isEmpty(), "the session log holds no line");
        const std::optional<Json> last = parseJson(lines.last());
        QVERIFY2(last && last->is_object(), lines.last().constData());
        QCOMPARE(QString::fromStdString(last->begin().key()), QStringLiteral("ts"));
        QCOMPARE(QString::fromStdString((--last->end()).key()), QStringLiteral("fg_gate"));
        QVERIFY2(namesAlert(*last, "main_isolate_stall"), lines.last().constData());
        QVERIFY(asInt(jsonAt(*last, "stalls")).value_or(0) >= 2);

        const QByteArray supervisorLog = readAll(QDir(run.shell.support).filePath(QStringLiteral("quorvalis_backend.log")));
        QVERIFY2(supervisorLog.contains("] [perf] {\"uptime_ms\":"), supervisorLog.right(2000).constData());
    }

    void nothingReportedWithoutConsent()
    {
        ErrorReportIngestStub stub;
        QVERIFY(stub.listen());
        ProfileAppRun run;
        const QString failure = start(run, stub, false);
        if (run.unavailable)
            QUORVALIS_SKIP_UNAVAILABLE(failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        freeze(run.app->pid(), kFreezeMs);
        QTest::qWait(8000);
        QVERIFY(perfEvents(stub).isEmpty());
        QVERIFY(stub.envelopes().isEmpty());

        // The stall was seen and raised all the same; only the report stayed home.
        QVERIFY2(quitApp(run), qPrintable(run.app->log().right(3000)));
        const QList<QByteArray> lines
            = readAll(QDir(run.shell.support).filePath(QStringLiteral("perf_session.jsonl"))).trimmed().split('\n');
        const std::optional<Json> last = parseJson(lines.last());
        QVERIFY2(last, lines.last().constData());
        QVERIFY2(namesAlert(*last, "main_isolate_stall"), lines.last().constData());
        QVERIFY(stub.envelopes().isEmpty());
    }
};

QTEST_MAIN(TestPerfMonitorE2e)
#include "tst_perf_monitor_e2e.moc"
