// The running application's profile tab driven through its accessibility
// tree as a user would: the chart's range field found by role and name once
// scrolled into sight, clicked at its centre, "Last 50 Games" picked with the
// keys, and the trend fetched again for 50. The main tabs found the same way
// move between the kept-alive pages: the profile's field stays in the tree
// but stops showing while another tab shows, and shows again on the way back.
#include "integration/profile/profile_app_run.h"

#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr int kEventLimitMs = 30000;
constexpr auto kComboBox = "combo box";
constexpr auto kButton = "push button";

bool profileAsked(FakeBackend &backend, const QString &query)
{
    return profileRequests(backend).join(u'\n').contains(query);
}

} // namespace

class AppProfileA11yTest : public QObject
{
    Q_OBJECT

    static QString program() { return QStringLiteral(XDOTOOL_PROGRAM); }

private Q_SLOTS:
    void initTestCase()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing(), xdotoolMissing(program()));
    }

    void rangeFieldAndTabsDrivenByRoleAndName()
    {
        ProfileAppRun run;
        const QString failure = startProfileApp(run, program());
        if (run.unavailable)
            QUORVALIS_SKIP_UNAVAILABLE(failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        A11yDriver &driver = *run.driver;
        const QString name = QStringLiteral("tst_app_profile_a11y");

        QVERIFY(checkRun(run,
            QTest::qWaitFor(
                [&] { return profileAsked(*run.backend, QStringLiteral("match_limit=20")); }, kEventLimitMs),
            name, "no profile request for 20 matches"));
        // The chart stands below the role insights panel and shows once
        // scrolled into sight.
        const std::optional<AtspiNode> field = driver.scrollUntilShowing(
            QString::fromLatin1(kComboBox), atspiNamed(QStringLiteral("Last 20 Games")), 12);
        QVERIFY(checkRun(run, field.has_value(), name, "the range field never showed"));
        QVERIFY(checkRun(run, driver.clickNode(*field), name, "the range field was not clicked"));
        QTest::qWait(400);
        QVERIFY(checkRun(
            run, driver.keys({ QStringLiteral("Down"), QStringLiteral("Return") }), name, "the keys were not sent"));
        QVERIFY(checkRun(run,
            QTest::qWaitFor(
                [&] { return profileAsked(*run.backend, QStringLiteral("match_limit=50")); }, kEventLimitMs),
            name, "no profile request for 50 matches after \"Last 50 Games\""));
        const AtspiNameMatch fifty = atspiNamed(QStringLiteral("Last 50 Games"));
        QVERIFY(checkRun(run, driver.waitForShowing(QString::fromLatin1(kComboBox), fifty, kEventLimitMs).has_value(),
            name, "the range field does not read \"Last 50 Games\""));

        // Another tab: the profile page is kept alive, out of sight.
        QVERIFY(checkRun(run,
            driver.click(QString::fromLatin1(kButton), atspiNamed(QStringLiteral("Game Analysis")), kEventLimitMs),
            name, "the Game Analysis tab was not clicked"));
        QVERIFY(checkRun(run, driver.waitUntilNotShowing(QString::fromLatin1(kComboBox), fifty, kEventLimitMs), name,
            "the profile's range field still shows behind Game Analysis"));
        QVERIFY(checkRun(run, !driver.inTree(QString::fromLatin1(kComboBox), fifty).isEmpty(), name,
            "the kept-alive profile page left the tree"));

        QVERIFY(checkRun(run,
            driver.click(
                QString::fromLatin1(kButton), atspiNamed(QStringLiteral("Performance Profile")), kEventLimitMs),
            name, "the Performance Profile tab was not clicked"));
        QVERIFY(checkRun(run, driver.waitForShowing(QString::fromLatin1(kComboBox), fifty, kEventLimitMs).has_value(),
            name, "the range field does not show again on the profile tab"));
        run.app->end();
    }
};

QTEST_MAIN(AppProfileA11yTest)
#include "tst_app_profile_a11y.moc"
