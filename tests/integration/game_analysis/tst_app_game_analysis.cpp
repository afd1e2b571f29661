// The running application's game analysis tab as a new player meets it:
// signed in as the sample player, the tab clicked in the shell, its match
// history table found and driven through the accessibility tree. The first
// page is asked for at offset 0 and the second (offset 20) only once the
// table is wheeled towards its end; a row whose analysis failed shows its
// message in the snack bar and asks the backend for nothing; an analysed row
// opens its post-game analysis. The tab's analytics reach the capture stub.

#include "integration/profile/profile_app_run.h"
#include "integration/startup/app_home.h"
#include "support/fake_backend/pga_role.h"
#include "support/ingest_stubs.h"

#include <QRegularExpression>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr int kEventLimitMs = 30000;
constexpr auto kButton = "push button";
constexpr auto kLabel = "label";
// Any role: the tree's names for a list and its rows differ between
// toolkit versions; the names are the table's own.
constexpr auto kAnyRole = "";
// The sample history's first row: Mars, its analysis failed ("parse_error",
// a reason without a message of its own).
constexpr auto kFailedMatch = "7712345673";
const QString kGeneralFailure = QStringLiteral("Analysis failed. Quorvalis couldn't analyze this match.");
// Wheel notches the table gets, at most, to reach its load-more edge.
constexpr int kMaxNotches = 60;

QStringList historyRequests(FakeBackend &backend)
{
    QStringList paths;
    for (const SamplePlayerRole::Request &request : backend.role<SamplePlayerRole>()->requests()) {
        if (request.route == SamplePlayerRole::Route::history)
            paths << QString::fromUtf8(request.pathWithQuery);
    }
    return paths;
}

bool historyAskedAt(FakeBackend &backend, int offset)
{
    const QString query = QStringLiteral("offset=%1").arg(offset);
    for (const QString &path : historyRequests(backend)) {
        if (path.contains(QStringLiteral("&") + query) || path.contains(QStringLiteral("?") + query))
            return true;
    }
    return false;
}

// How often the analysis of `matchId` was asked for.
int analysisAsked(FakeBackend &backend, const QString &matchId)
{
    int asked = 0;
    for (const PgaRole::Request &request : backend.role<PgaRole>()->requests())
        asked += QString::fromLatin1(request.rawPath).endsWith(QStringLiteral("/pga/") + matchId) ? 1 : 0;
    return asked;
}

// The match id a row's accessible name carries ("..., match <id>, ...").
QString matchIdOf(const QString &rowName)
{
    static const QRegularExpression id(QStringLiteral(", match ([0-9]+), "));
    return id.match(rowName).captured(1);
}

AtspiNameMatch rowNamed(const QString &state)
{
    return [state](const QString &name) {
        return name.endsWith(QStringLiteral(", analysis ") + state) && !matchIdOf(name).isEmpty();
    };
}

} // namespace

class AppGameAnalysisTest : public QObject
{
    Q_OBJECT

    static QString program() { return QStringLiteral(XDOTOOL_PROGRAM); }

private Q_SLOTS:
    void initTestCase()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing(), xdotoolMissing(program()));
    }

    void historyPagesAndOpensMatches()
    {
        // Outlives the app, which sends to it until it ends.
        AnalyticsIngestStub analytics;
        QVERIFY(analytics.listen());
        ProfileAppRun run;
        run.telemetryConsent = true;
        run.extraEnv = "POSTHOG_HOST=" + analytics.host().toUtf8() + "\nPOSTHOG_TOKEN="
            + QByteArray(kLoopbackAnalyticsKey) + "\n";
        const QString failure = startProfileApp(run, program());
        if (run.unavailable)
            QUORVALIS_SKIP_UNAVAILABLE(failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        A11yDriver &driver = *run.driver;
        FakeBackend &backend = *run.backend;
        const QString name = QStringLiteral("tst_app_game_analysis");

        // The tab, clicked in the shell.
        QVERIFY(checkRun(run,
            driver.click(QString::fromLatin1(kButton), atspiNamed(QStringLiteral("Game Analysis")), kEventLimitMs),
            name, "the Game Analysis tab was not clicked"));
        QVERIFY(checkRun(run, run.app->waitForLine(QStringLiteral("[Router] location: /game-analysis")), name,
            "no /game-analysis after the click"));
        QVERIFY(checkRun(run, QTest::qWaitFor([&] { return historyAskedAt(backend, 0); }, kEventLimitMs), name,
            "no history request at offset 0"));
        const std::optional<AtspiNode> table = driver.scrollUntilShowing(
            QString::fromLatin1(kAnyRole), atspiNamed(QStringLiteral("Match history")), 12);
        QVERIFY(checkRun(run, table.has_value(), name, "the match history table never showed"));
        grabWindow(run.window).save(profileShotPath(QStringLiteral("app_game_analysis_table")));
        // Twenty rows scroll on their own: nothing more is asked before the wheel.
        QVERIFY(checkRun(run, !historyAskedAt(backend, 20), name, "the second page was asked for unscrolled"));

        // A failed analysis says why, and opens nothing.
        const QList<AtspiNode> failed = driver.showing(QString::fromLatin1(kAnyRole), rowNamed(QStringLiteral("failed")));
        QVERIFY(checkRun(run, !failed.isEmpty(), name, "no failed row shows"));
        QCOMPARE(matchIdOf(failed.constFirst().name), QString::fromLatin1(kFailedMatch));
        // The profile tab has looked up the statuses of its trend's matches
        // (this one among them); the tap adds no request of its own.
        const int failedAsked = analysisAsked(backend, QString::fromLatin1(kFailedMatch));
        QVERIFY(checkRun(run, driver.clickNode(failed.constFirst()), name, "the failed row was not clicked"));
        QVERIFY(checkRun(run,
            driver.waitForShowing(QString::fromLatin1(kLabel), atspiNamed(kGeneralFailure), kEventLimitMs)
                .has_value(),
            name, "the snack bar does not show the failure's message"));
        QVERIFY(checkRun(run,
            QTest::qWaitFor(
                [&] { return analytics.eventNames().contains(QStringLiteral("tbl_ganalysis")); }, kEventLimitMs),
            name, "the row tap was not counted"));
        // Time for a route the tap should not take.
        QTest::qWait(1500);
        QVERIFY(checkRun(run, !run.app->log().contains(QStringLiteral("[Router] location: /postgame-game-analysis/")),
            name, "the failed row opened a page"));
        QVERIFY(checkRun(run, analysisAsked(backend, QString::fromLatin1(kFailedMatch)) == failedAsked, name,
            "the failed row asked for an analysis"));

        // The wheel over the table, a notch at a time, until its edge asks
        // for the next page.
        const QRect list = driver.extents(*table);
        QVERIFY(checkRun(run, !list.isNull(), name, "the table has no extents"));
        const QPoint inside = list.center();
        QVERIFY(xdotool(program(),
                    { "mousemove", "--sync", QString::number(inside.x()), QString::number(inside.y()) })
            == 0);
        for (int notch = 0; notch < kMaxNotches && !historyAskedAt(backend, 20); ++notch) {
            xdotool(program(), { "click", "5" });
            QTest::qWait(150);
        }
        QVERIFY(checkRun(run, QTest::qWaitFor([&] { return historyAskedAt(backend, 20); }, 5000), name,
            "no history request at offset 20 after wheeling the table"));

        // An analysed row that stands inside the table's box now opens its
        // analysis.
        QTest::qWait(800);
        const QRect box = driver.extents(*table);
        std::optional<AtspiNode> analysed;
        for (const AtspiNode &row : driver.showing(QString::fromLatin1(kAnyRole), rowNamed(QStringLiteral("ready")))) {
            if (box.contains(driver.extents(row))) {
                analysed = row;
                break;
            }
        }
        QVERIFY(checkRun(run, analysed.has_value(), name, "no analysed row stands inside the table"));
        const QString matchId = matchIdOf(analysed->name);
        const int openedAsked = analysisAsked(backend, matchId);
        QVERIFY(checkRun(run, driver.clickNode(*analysed), name, "the analysed row was not clicked"));
        QVERIFY(checkRun(run,
            run.app->waitForLine(QStringLiteral("[Router] location: /postgame-game-analysis/") + matchId), name,
            "the analysed row did not open its analysis"));
        QVERIFY(checkRun(run,
            QTest::qWaitFor([&] { return analysisAsked(backend, matchId) > openedAsked; }, kEventLimitMs), name,
            "the analysis page asked nothing for the opened match"));
        QVERIFY(checkRun(run, analysisAsked(backend, QString::fromLatin1(kFailedMatch)) == failedAsked, name,
            "the failed match's analysis was asked for"));

        for (const QString &event : { QStringLiteral("ganalysis_view"), QStringLiteral("tab_ganalysis_open"),
                 QStringLiteral("tbl_ganalysis") }) {
            QVERIFY2(QTest::qWaitFor([&] { return analytics.eventNames().contains(event); }, kEventLimitMs),
                qPrintable(event + QStringLiteral(" not captured: ") + analytics.eventNames().join(u',')));
        }
        // Both taps counted, the failed row's and the opened one's.
        QVERIFY2(QTest::qWaitFor(
                     [&] { return analytics.eventNames().count(QStringLiteral("tbl_ganalysis")) >= 2; }, kEventLimitMs),
            qPrintable(analytics.eventNames().join(u',')));
        run.app->end();
    }
};

QTEST_MAIN(AppGameAnalysisTest)
#include "tst_app_game_analysis.moc"
