// The role insights panel of the running application, tried as a new user
// would through its accessibility tree: the "Soft Support · N" tab found and
// clicked; its role card's benchmark link ("the benchmark") opens the
// explorer, which fetches the soft support benchmark from the fake's
// benchmark storage; switching the explorer's role away and back fetches
// that file no more (the window's cache); closed again, the "Mid" tab shows
// the locked view, as the sample's mid sheet has too few games in window.
#include "integration/profile/profile_app_run.h"
#include "support/fake_backend/benchmark_storage_role.h"

#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr int kEventLimitMs = 30000;
constexpr auto kButton = "push button";

// The benchmark files the fake's storage was asked for `roleKey`, in order.
QList<BenchmarkStorageRole::Request> benchmarkRequests(const FakeBackend &backend, const QString &roleKey)
{
    QList<BenchmarkStorageRole::Request> found;
    for (const BenchmarkStorageRole::Request &request : backend.role<BenchmarkStorageRole>()->requests()) {
        if (request.path.endsWith(u'/' + roleKey + QStringLiteral(".json")))
            found << request;
    }
    return found;
}

} // namespace

class AppRoleInsightsTest : public QObject
{
    Q_OBJECT

    static QString program() { return QStringLiteral(XDOTOOL_PROGRAM); }

private Q_SLOTS:
    void initTestCase()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing(), xdotoolMissing(program()));
    }

    void softSupportBenchmarksThenTheLockedMidRole()
    {
        ProfileAppRun run;
        const QString failure = startProfileApp(run, program());
        if (run.unavailable)
            QUORVALIS_SKIP_UNAVAILABLE(failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        A11yDriver &driver = *run.driver;
        const QString name = QStringLiteral("tst_app_role_insights");
        const QString button = QString::fromLatin1(kButton);

        QVERIFY(checkRun(run, QTest::qWaitFor([&] { return !profileRequests(*run.backend).isEmpty(); }, kEventLimitMs),
            name, "the profile was never asked for"));
        QVERIFY(checkRun(run, driver.click(button, atspiNameStarting(QStringLiteral("Soft Support · ")), kEventLimitMs),
            name, "no \"Soft Support · N\" tab was clicked"));
        grabWindow(run.window).save(profileShotPath(QStringLiteral("app_role_insights_soft_support")));

        // The link sits in a goal's sentence of the role card's tracker, down
        // the page.
        const std::optional<AtspiNode> link
            = driver.scrollUntilShowing({}, atspiNamed(QStringLiteral("the benchmark")), 12);
        QVERIFY(checkRun(run, link.has_value(), name, "the role card's benchmark link never showed"));
        QVERIFY(checkRun(run, driver.clickNode(*link), name, "the role card's benchmark link was not clicked"));
        QVERIFY(checkRun(run,
            QTest::qWaitFor([&] { return !benchmarkRequests(*run.backend, QStringLiteral("soft_support")).isEmpty(); },
                kEventLimitMs),
            name, "the explorer fetched no soft support benchmark"));
        const QList<BenchmarkStorageRole::Request> softSupport
            = benchmarkRequests(*run.backend, QStringLiteral("soft_support"));
        QCOMPARE(softSupport.size(), 1);
        // The storage is public: the session's token stays at home.
        for (const QByteArray &header : { QByteArrayLiteral("X-API-Key"), QByteArrayLiteral("Authorization") })
            QVERIFY2(!softSupport.constFirst().hasHeader(header), header.constData());
        grabWindow(run.window).save(profileShotPath(QStringLiteral("app_role_insights_explorer")));

        // Away to carry (its own file) and back: soft support's file comes
        // from the window's cache, with its results on show again.
        QVERIFY(checkRun(run, driver.click(button, atspiNamed(QStringLiteral("CARRY")), kEventLimitMs), name,
            "the explorer's CARRY chip was not clicked"));
        QVERIFY(checkRun(run,
            QTest::qWaitFor(
                [&] { return !benchmarkRequests(*run.backend, QStringLiteral("carry")).isEmpty(); }, kEventLimitMs),
            name, "the explorer fetched no carry benchmark"));
        QVERIFY(checkRun(run, driver.click(button, atspiNamed(QStringLiteral("SOFT SUP")), kEventLimitMs), name,
            "the explorer's SOFT SUP chip was not clicked"));
        // Soft support's quick pick is back (the sample's soft support hero,
        // not one of its carries); a fetch would follow at once on loopback.
        QVERIFY(
            checkRun(run, driver.waitForShowing(button, atspiNamed(QStringLiteral("Lion")), kEventLimitMs).has_value(),
                name, "soft support's quick pick did not show again"));
        QTest::qWait(1500);
        QCOMPARE(benchmarkRequests(*run.backend, QStringLiteral("soft_support")).size(), softSupport.size());

        // The window's own Close sits in the title bar above the explorer's.
        std::optional<AtspiNode> close;
        for (const AtspiNode &node : driver.showing(button, atspiNamed(QStringLiteral("Close")))) {
            if (!close || driver.extents(node).top() > driver.extents(*close).top())
                close = node;
        }
        QVERIFY(checkRun(run, close && driver.showing(button, atspiNamed(QStringLiteral("Close"))).size() > 1, name,
            "the explorer shows no Close of its own"));
        QVERIFY(checkRun(run, driver.clickNode(*close), name, "the explorer's close button was not clicked"));
        QVERIFY(checkRun(run, driver.waitUntilNotShowing(button, atspiNamed(QStringLiteral("SOFT SUP")), kEventLimitMs),
            name, "the explorer did not close"));
        QVERIFY(checkRun(run, driver.click(button, atspiNameStarting(QStringLiteral("Mid · ")), kEventLimitMs), name,
            "no \"Mid · N\" tab was clicked"));
        QVERIFY(checkRun(run,
            driver.waitForShowing({}, atspiNamed(QStringLiteral("Mid insights locked")), kEventLimitMs).has_value(),
            name, "the Mid tab does not show the locked view"));
        grabWindow(run.window).save(profileShotPath(QStringLiteral("app_role_insights_mid_locked")));
        run.app->end();
    }
};

QTEST_MAIN(AppRoleInsightsTest)
#include "tst_app_role_insights.moc"
