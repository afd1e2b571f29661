// The settings page's troubleshooting row "Performance monitor", clicked
// as a player would over AT-SPI in the running application: the monitor
// screen opens in place of the route's placeholder with the running
// monitor's live figures, the fake coach among the app's child processes;
// "Export JSON" writes the report into the support folder; the back
// control returns to the settings page.
#include "integration/settings/settings_app_run.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <unistd.h>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

QByteArray readProcEntry(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(64 * 1024) : QByteArray();
}

// The parent pid from a /proc stat line: the field after the state, which
// follows the last ')' (a name may hold one).
qint64 parentOf(const QByteArray &stat)
{
    const qsizetype close = stat.lastIndexOf(')');
    const QList<QByteArray> fields = close < 0 ? QList<QByteArray>() : stat.mid(close + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

// The running coach under the app: a descendant of `appPid` started from
// the coach's executable.
qint64 coachPidUnder(qint64 appPid)
{
    QHash<qint64, qint64> parents;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList({ QStringLiteral("[0-9]*") }, QDir::Dirs))
        parents.insert(entry.toLongLong(), parentOf(readProcEntry(QStringLiteral("/proc/%1/stat").arg(entry))));
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        if (!QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(it.key()))
                 .endsWith(QStringLiteral("Quorvalis Coach.exe")))
            continue;
        qint64 up = it.value();
        for (int hops = 0; up > 1 && hops < 16; ++hops, up = parents.value(up)) {
            if (up == appPid)
                return it.key();
        }
    }
    return 0;
}

// Resident memory in MiB from /proc/<pid>/statm, as the kernel counts it now.
double residentMbOf(qint64 pid)
{
    const QList<QByteArray> fields = readProcEntry(QStringLiteral("/proc/%1/statm").arg(pid)).trimmed().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

QStringList exportedReports(const QString &support)
{
    return QDir(support).entryList({ QStringLiteral("perf_report_*.json") }, QDir::Files, QDir::Name);
}

} // namespace

class SettingsPerfMonitorE2eTest : public QObject
{
    Q_OBJECT

    static QString program() { return QStringLiteral(XDOTOOL_PROGRAM); }

private Q_SLOTS:
    void initTestCase()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing(), xdotoolMissing(program()));
    }

    void troubleshootingRowOpensTheLiveMonitorAndExports()
    {
        ProfileAppRun run;
        const QString failure = startSettingsApp(run, program());
        if (run.unavailable)
            QUORVALIS_SKIP_UNAVAILABLE(failure);
        const QString name = QStringLiteral("tst_settings_e2e_perf_monitor");
        QVERIFY2(checkRun(run, failure.isEmpty(), name, "the page did not open"), qPrintable(failure));
        A11yDriver &driver = *run.driver;

        const std::optional<AtspiNode> row = driver.scrollUntilShowing(
            QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Performance monitor")), 40);
        QVERIFY(checkRun(run, row && driver.clickNode(*row), name, "\"Performance monitor\" not clicked"));

        // Live figures: the tiles and sections of a snapshot, and the coach
        // in the subprocess table once a resource sample ran.
        for (const auto &[role, text] : { std::pair { kLabel, "FPS (recent)" }, std::pair { kHeading, "Subprocesses" },
                 std::pair { kHeading, "By window phase" } })
            QVERIFY2(checkRun(run,
                         driver
                             .waitForShowing(QString::fromLatin1(role), atspiNamed(QString::fromLatin1(text)),
                                 kSettingsEventLimitMs)
                             .has_value(),
                         name, "the live monitor screen did not show"),
                qPrintable(QString::fromLatin1(text) + u' ' + driver.lastFailure()));
        // The table draws only a process's name for assistive technology.
        QVERIFY2(checkRun(run,
                     driver
                         .waitForShowing(QString::fromLatin1(kLabel),
                             atspiNameStarting(QStringLiteral("Quorvalis Coach")), kSettingsEventLimitMs)
                         .has_value(),
                     name, "the coach is not among the subprocesses"),
            qPrintable(driver.lastFailure()));
        // The status line names the route itself, so the placeholder is
        // told apart by the live figures above; the empty state is gone.
        QVERIFY(checkRun(run,
            driver.showing(QString::fromLatin1(kLabel), atspiNamed(QStringLiteral("No performance data"))).isEmpty(),
            name, "the empty state shows"));
        for (const char *action : { "Copy report", "Export JSON", "Reset", "Pause live refresh" })
            QVERIFY2(checkRun(run,
                         driver
                             .waitForShowing(QString::fromLatin1(kPushButton), atspiNamed(QString::fromLatin1(action)),
                                 kSettingsEventLimitMs)
                             .has_value(),
                         name, "a top-bar action is missing"),
                action);

        const QString support = run.shell.support;
        QVERIFY(exportedReports(support).isEmpty());
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        QVERIFY(checkRun(run,
            driver.click(
                QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Export JSON")), kSettingsEventLimitMs),
            name, "\"Export JSON\" not clicked"));
        QTRY_VERIFY_WITH_TIMEOUT(!exportedReports(support).isEmpty(), kSettingsEventLimitMs);
        const QDateTime after = QDateTime::currentDateTime().addSecs(2);
        // The coach running now: the supervisor may have restarted it since
        // start-up.
        const qint64 coach = coachPidUnder(run.app->pid());
        QVERIFY2(checkRun(run, coach > 0, name, "no coach runs under the app"), qPrintable(run.app->log().right(3000)));
        const double kernelRssMb = residentMbOf(coach);
        const QStringList reports = exportedReports(support);
        QCOMPARE(reports.size(), 1);

        // Named after the local time of the click.
        const QRegularExpressionMatch stamp
            = QRegularExpression(QStringLiteral(R"(^perf_report_(\d{8}_\d{6})\.json$)")).match(reports.first());
        QVERIFY2(stamp.hasMatch(), qPrintable(reports.first()));
        const QDateTime named = QDateTime::fromString(stamp.captured(1), QStringLiteral("yyyyMMdd_HHmmss"));
        QVERIFY2(named >= before.addSecs(-1) && named <= after, qPrintable(reports.first()));

        QFile file(QDir(support).filePath(reports.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<Json> report = parseJson(file.readAll());
        QVERIFY2(report && report->is_object() && !report->empty(), "the report does not parse");
        QCOMPARE(QString::fromStdString(report->begin().key()), QStringLiteral("taken_at"));
        const Json &processes = jsonAt(*report, "processes");
        QVERIFY2(processes.is_array(), report->dump().substr(0, 2000).c_str());
        const auto listed = std::find_if(processes.begin(), processes.end(),
            [coach](const Json &process) { return asInt(jsonAt(process, "pid")) == coach; });
        QVERIFY2(listed != processes.end(), processes.dump().c_str());
        const double reportedRssMb = asDouble(jsonAt(*listed, "rss_mb")).value_or(0);
        QVERIFY2(kernelRssMb > 0 && std::abs(reportedRssMb - kernelRssMb) <= 0.1 * kernelRssMb,
            qPrintable(
                QStringLiteral("reported %1 MiB, the kernel counts %2 MiB").arg(reportedRssMb).arg(kernelRssMb)));

        // The dialog naming the file closes once its path is copied (the
        // window's own "Close" shares the dialog's other button's name);
        // back returns to the settings page.
        QVERIFY(checkRun(run,
            driver.click(
                QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Copy path")), kSettingsEventLimitMs)
                && driver.waitUntilNotShowing(
                    QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Copy path")), kSettingsEventLimitMs),
            name, "the export dialog did not close on \"Copy path\""));
        QVERIFY(checkRun(run,
            driver.click(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Back")), kSettingsEventLimitMs),
            name, "\"Back\" not clicked"));
        QVERIFY(checkRun(run,
            driver
                .waitForShowing(
                    QString::fromLatin1(kHeading), atspiNamed(QStringLiteral("Settings")), kSettingsEventLimitMs)
                .has_value(),
            name, "back did not return to the settings page"));
    }
};

QTEST_MAIN(SettingsPerfMonitorE2eTest)
#include "tst_settings_e2e_perf_monitor.moc"
