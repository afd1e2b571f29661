// The running application's error reports and analytics, seen from outside:
// the real binary under a private HOME, its DSN and analytics host pointed
// at loopback ingest stubs through the environment file.

#include "app_home.h"
#include "app_process.h"
#include "core/services/storage/storage_service.h"
#include "core/utils/clock.h"
#include "support/ingest_stubs.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace quorvalis;
using quorvalis::test::AppProcess;
using Home = quorvalis::test::AppHome;
using quorvalis::test::Envelope;
using quorvalis::test::TempDir;

namespace {

constexpr auto kProjectKey = test::kLoopbackAnalyticsKey;
const QString kStarted = QStringLiteral("[main] box store folder");
// The consented test waits for this line before it reads anything else. The test without consent
// waits for the opposite line, so each launch is judged only once its reporting state is settled.
const QString kTagsSet
    = QStringLiteral("[Sentry] patch tags set — codepush_patch_number=baseline, codepush_track=stable");
const QString kLoopLine
    = QStringLiteral("[RestartLoopGuard] Loop detected — patch=null. Running bundled code until app stabilises.");

// Rebuilt from the stub's envelopes on every call, so a polling check that calls it again sees
// reports that have arrived since.
QList<Json> eventsOf(const test::ErrorReportIngestStub &stub)
{
    QList<Json> events;
    for (const Envelope &envelope : stub.envelopes())
        events << envelope.event();
    return events;
}

// Returns a copy of the first match in the order given, or nothing. Callers that dereference the
// result must already know that a match has arrived.
std::optional<Json> findEvent(const QList<Json> &events, const std::function<bool(const Json &)> &match)
{
    for (const Json &event : events) {
        if (match(event))
            return event;
    }
    return std::nullopt;
}

// The optional that asString gives compares unequal to the text when it is empty, so an event with
// no such message is simply no match.
bool isLoopWarning(const Json &event)
{
    return asString(jsonAt(jsonAt(event, "message"), "formatted"))
        == QStringLiteral("Restart loop detected — potentially bad code-push patch");
}

// Recognised by its tag, not its message, which keeps the loop warning out of the count although
// both reach the same stub.
bool isInitFailure(const Json &event)
{
    return asString(jsonAt(jsonAt(event, "tags"), "startup_init_failure")) == QStringLiteral("UpdateService");
}

int countInitFailures(const test::ErrorReportIngestStub &stub)
{
    const QList<Json> events = eventsOf(stub);
    return int(std::count_if(events.cbegin(), events.cend(), isInitFailure));
}

} // namespace

// The two tests are counterparts: the same three launches with the same forced failure, differing
// in consent. The first shows that reports do arrive under these conditions, which gives the
// silence in the second its meaning.
class TestAppReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function, so request counts start at zero and nothing
    // carries over. The stubs listen before a test passes their addresses to the application.
    void init()
    {
        m_errorStub = std::make_unique<test::ErrorReportIngestStub>();
        m_analyticsStub = std::make_unique<test::AnalyticsIngestStub>();
        QVERIFY(m_errorStub->listen());
        QVERIFY(m_analyticsStub->listen());
    }
    void cleanup()
    {
        m_errorStub.reset();
        m_analyticsStub.reset();
    }

    void reportsAndEventsArriveWithConsent()
    {
        // One home serves all three launches. It stays outside the loop because the third launch
        // can only detect a loop from what the first two left behind.
        Home home(true, m_errorStub->dsn(), m_analyticsStub->host());
        // Three launches that each die before their boot-stable mark: the
        // third detects the restart loop. Every launch fails one grouped
        // initialisation.
        for (int launch = 1; launch <= 3; ++launch) {
            AppProcess app(home.folder(), {}, home.environment(QStringLiteral("UpdateService")));
            QVERIFY2(app.waitForLine(kTagsSet), qPrintable(app.log()));
            QVERIFY(app.log().contains(QStringLiteral("[main] UpdateService init failed (degraded): ")));
            QCOMPARE(app.log().contains(kLoopLine), launch == 3);
            // The stub keeps earlier launches' reports, so the expected total is 1, then 2, then
            // 3. Waiting here also lets this launch deliver its report before it is ended.
            QTRY_COMPARE_WITH_TIMEOUT(countInitFailures(*m_errorStub), launch, 10000);
            // Every launch that reaches its root view says so. A launch ended
            // before its event went out sends it with the next one, so the
            // count can run ahead of the launches.
            QTRY_VERIFY_WITH_TIMEOUT(m_analyticsStub->captures().size() >= launch, 10000);
            app.end();
        }

        // The loop warning is an event of its own that the counts above do not cover, so it needs
        // its own wait before the dereference below.
        QTRY_VERIFY_WITH_TIMEOUT(findEvent(eventsOf(*m_errorStub), isLoopWarning).has_value(), 10000);
        const Json loop = *findEvent(eventsOf(*m_errorStub), isLoopWarning);
        QCOMPARE(asString(jsonAt(loop, "level")), QStringLiteral("warning"));
        QCOMPARE(asString(jsonAt(jsonAt(loop, "tags"), "codepush_patch_number")), QStringLiteral("baseline"));
        const Json &context = jsonAt(jsonAt(loop, "contexts"), "restart_loop");
        QVERIFY2(context.is_object(), context.dump().c_str());
        QVERIFY(jsonAt(context, "patch_number").is_null());
        QVERIFY(asString(jsonAt(context, "detected_at")));
        QCOMPARE(asInt(jsonAt(context, "threshold")), 3);
        QCOMPARE(asInt(jsonAt(context, "window_seconds")), 60);
        QCOMPARE(asInt(jsonAt(context, "launches_in_window")), 3);
        // Launches 1 and 2 were ended early and count as unclean; launch 3 is still running when
        // it reports, hence 2 unclean boots among 3 launches.
        QCOMPARE(asInt(jsonAt(context, "unclean_boots_in_window")), 2);

        // No wait is needed: the loop above has already seen three of these. This is the first to
        // arrive.
        const Json failure = *findEvent(eventsOf(*m_errorStub), isInitFailure);
        QCOMPARE(asString(jsonAt(failure, "level")), QStringLiteral("error"));
        QVERIFY(asString(jsonAt(jsonAt(jsonAt(failure, "exception"), "values")[0], "value"))
                    ->contains(QStringLiteral("UpdateService failed on request")));
        // Every report passed the before-send enrichment.
        QCOMPARE(
            asString(jsonAt(jsonAt(jsonAt(failure, "contexts"), "quorvalis"), "platform")), QStringLiteral("linux"));

        QFile errorLog(home.folder() + QStringLiteral("/app_errors.log"));
        QVERIFY(errorLog.open(QIODevice::ReadOnly));
        QVERIFY(errorLog.readAll().contains("] ERROR: UpdateService failed on request"));

        const Json start = m_analyticsStub->captures().first();
        QCOMPARE(asString(jsonAt(start, "api_key")), QString::fromLatin1(kProjectKey));
        QCOMPARE(asString(jsonAt(start, "event")), QStringLiteral("app_start"));
        // A missing id becomes an empty string here, so absent and empty both fail.
        QVERIFY(!asString(jsonAt(start, "distinct_id")).value_or(QString()).isEmpty());
        QVERIFY(asString(jsonAt(jsonAt(start, "properties"), "timestamp")));
    }

    void nothingArrivesWithoutConsent()
    {
        // Both addresses are still supplied, so a missing destination cannot explain the silence;
        // only the consent differs.
        Home home(false, m_errorStub->dsn(), m_analyticsStub->host());
        for (int launch = 1; launch <= 3; ++launch) {
            AppProcess app(home.folder(), {}, home.environment(QStringLiteral("UpdateService")));
            QVERIFY2(app.waitForLine(QStringLiteral("[Sentry] patch tags not set: error reporting is off")),
                qPrintable(app.log()));
            QVERIFY(app.log().contains(QStringLiteral("[main] UpdateService init failed (degraded): ")));
            // Loop detection does not depend on consent: the third launch still logs it, though no
            // warning is sent.
            QCOMPARE(app.log().contains(kLoopLine), launch == 3);
            // As long as the launches above took to deliver theirs.
            QTest::qWait(1500);
            app.end();
        }
        // Counts requests of whatever kind over all three launches, so even one that carried no
        // event would fail the test.
        QCOMPARE(m_errorStub->server().requestCount(), 0);
        QCOMPARE(m_analyticsStub->server().requestCount(), 0);
        // The error log is written whatever the consent.
        QFile errorLog(home.folder() + QStringLiteral("/app_errors.log"));
        QVERIFY(errorLog.open(QIODevice::ReadOnly));
        QVERIFY(errorLog.readAll().contains("] ERROR: UpdateService failed on request"));
    }

private:
    std::unique_ptr<test::ErrorReportIngestStub> m_errorStub;
    std::unique_ptr<test::AnalyticsIngestStub> m_analyticsStub;
};

QTEST_GUILESS_MAIN(TestAppReports)
#include "tst_app_reports.moc"
