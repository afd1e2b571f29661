// The running application's "Export logs", driven over AT-SPI as a player
// would: the file it starts in Documents/quorvalis_logs holds, after its
// banner, the lines this session logged before the export (how its coach
// came up, stamped after the app started), and never the session's token.
#include "integration/settings/settings_app_run.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

const QString kSessionToken = QString::fromLatin1(kProfileSessionToken);
const QString kBanner = QStringLiteral("Quorvalis Session Started");

// The local time a log line is stamped with; invalid for a line without one.
QDateTime stampOf(const QString &line)
{
    static const QRegularExpression stamp(QStringLiteral(R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)\.\d{6} )"));
    const QRegularExpressionMatch match = stamp.match(line);
    return match.hasMatch() ? QDateTime::fromString(match.captured(1), Qt::ISODate) : QDateTime();
}

} // namespace

class SettingsLogsE2eTest : public QObject
{
    Q_OBJECT

    static QString program() { return QStringLiteral(XDOTOOL_PROGRAM); }

private Q_SLOTS:
    void initTestCase()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing(), xdotoolMissing(program()));
    }

    void exportHoldsThisSessionsLines()
    {
        // Stamps are read to the second; the start is taken a second early
        // so a line of the first second still counts.
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        ProfileAppRun run;
        const QString failure = startSettingsApp(run, program());
        if (run.unavailable)
            QUORVALIS_SKIP_UNAVAILABLE(failure);
        const QString name = QStringLiteral("tst_settings_e2e_logs");
        QVERIFY2(checkRun(run, failure.isEmpty(), name, "the page did not open"), qPrintable(failure));
        A11yDriver &driver = *run.driver;

        const int before = int(exportedLogs().size());
        const std::optional<AtspiNode> row = driver.scrollUntilShowing(
            QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Export logs")), 40);
        QVERIFY(checkRun(run, row && driver.clickNode(*row), name, "\"Export logs\" not clicked"));
        const std::optional<AtspiNode> close = driver.waitForShowing(
            QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Close")), kSettingsEventLimitMs);
        QVERIFY(checkRun(run, close.has_value(), name, "no log file dialog"));
        const QStringList logs = exportedLogs();
        QVERIFY(checkRun(run, int(logs.size()) == before + 1, name, "no new log file"));
        QVERIFY(checkRun(run, driver.clickNode(*close), name, "\"Close\" not clicked"));

        const QString exported = readExportedLog(logs.last());
        const QStringList lines = exported.split(u'\n', Qt::SkipEmptyParts);
        const qsizetype banner = exported.indexOf(kBanner);
        QVERIFY2(checkRun(run, banner >= 0, name, "no banner"), qPrintable(exported.left(2000)));
        // The session's own lines, after the banner and stamped after the
        // app started: not lines of an earlier run, not the banner alone.
        QStringList session;
        for (const QString &line : lines) {
            if (line.contains(kBanner) || !line.contains(QStringLiteral("[BACKEND] ")))
                continue;
            const QDateTime at = stampOf(line);
            if (at.isValid() && at >= started)
                session << line;
        }
        QVERIFY2(checkRun(run,
                     session.size() >= 2
                         && session.first().endsWith(QStringLiteral("[BACKEND] Starting backend on app startup..."))
                         && session.last().endsWith(QStringLiteral("[BACKEND] Backend ready")),
                     name, "the file lacks this session's coach start"),
            qPrintable(exported.left(4000)));
        QVERIFY(checkRun(run, exported.indexOf(session.first()) > banner, name, "session lines before the banner"));
        QVERIFY(checkRun(run, !exported.contains(kSessionToken), name, "the session token is in the log file"));
    }
};

QTEST_MAIN(SettingsLogsE2eTest)
#include "tst_settings_e2e_logs.moc"
