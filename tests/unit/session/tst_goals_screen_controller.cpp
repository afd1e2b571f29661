// The goals page's state over the real coached-session provider: the launch
// button follows the launch state, a failed launch shows its text for its
// time, the page's data loads through the provider, and a coached-session
// request is taken once.

#include "presentation/screens/goals/goals_screen_controller.h"
#include "presentation/widgets/chrome/app_bar/coached_session_cue.h"
#include "session_rig.h"

#include <QSignalSpy>

using namespace quorvalis;
using namespace quorvalis::test;
using State = GoalSettingProvider::LaunchGameState;
using namespace std::chrono_literals;

namespace {

// Answers every role and position, and records what was asked.
class AnsweringRepository : public ScriptedRepository
{
public:
    QStringList rolesAsked;
    QStringList positionsAsked;

    QCoro::Task<GoalSettingsResult> fetchMetaData(bool, std::optional<qint64>, QString role) override
    {
        positionsAsked << role;
        MetaDataModel meta;
        meta.metaHeroes
            = { { QStringLiteral("pos") + role, { role + QStringLiteral("1"), role + QStringLiteral("2") } },
                  { QStringLiteral("other"), { role + QStringLiteral("1") } } };
        co_return GoalSettingsResult { meta };
    }
    QCoro::Task<std::optional<AreasToFocusResponse>> fetchAreasToFocus(QStringList roles, QString steamId) override
    {
        rolesAsked = roles;
        AreasToFocusResponse answer;
        answer.steamId = steamId;
        answer.success = true;
        // Out of order, and one role the page does not show.
        for (const QString &role : { QStringLiteral("mid"), QStringLiteral("unknown"), QStringLiteral("carry") })
            answer.setGoals(role, RoleGoals { { QStringLiteral("Focus for ") + role }, 3, true });
        co_return answer;
    }
};

} // namespace

class TestGoalsScreenController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buttonFollowsTheLaunchState()
    {
        SessionRig rig;
        CoachedSessionCue cue;
        GoalsScreenController page({ &rig.provider, nullptr, &rig.clock, &cue });
        QCOMPARE(page.launchLabel(), QStringLiteral("Launch Game"));
        QVERIFY(page.launchEnabled());

        rig.provider.setBackendReady(true);
        QSignalSpy changed(&page, &GoalsScreenController::changed);
        page.launch();
        settle();
        QCOMPARE(rig.linksOpened.size(), 1);
        QCOMPARE(page.launchLabel(), QStringLiteral("Launching..."));
        QVERIFY(!page.launchEnabled());
        QVERIFY(changed.count() > 0);
        // Not pressable outside ready: nothing is started.
        page.launch();
        settle();
        QCOMPARE(rig.linksOpened.size(), 1);

        Q_EMIT rig.monitor.gameRunningChanged(true);
        settle();
        QCOMPARE(page.launchLabel(), QStringLiteral("Launched"));
        QVERIFY(!page.launchEnabled());
        Q_EMIT rig.monitor.gameRunningChanged(false);
        settle();
        QCOMPARE(page.launchLabel(), QStringLiteral("Launch Game"));
        QVERIFY(page.launchEnabled());
        QVERIFY(page.message().isEmpty());
    }

    void failedLaunchShowsItsTextForItsTime_data()
    {
        QTest::addColumn<bool>("coachReady");
        QTest::addColumn<bool>("steamRunning");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("shownMs");
        QTest::addRow("steam not running")
            << true << false << QStringLiteral("Steam is not running. Please start Steam first.") << 4000;
        QTest::addRow("link refused") << true << true
                                      << QStringLiteral("Failed to launch: The system refused to open the Steam link")
                                      << 5000;
        // The provider records it; the page only shows the label.
        QTest::addRow("coach cannot start") << false << true << QString() << 0;
    }
    void failedLaunchShowsItsTextForItsTime()
    {
        QFETCH(bool, coachReady);
        QFETCH(bool, steamRunning);
        QFETCH(QString, message);
        QFETCH(int, shownMs);
        SessionRig rig;
        CoachedSessionCue cue;
        GoalsScreenController page({ &rig.provider, nullptr, &rig.clock, &cue });
        rig.provider.setBackendReady(coachReady);
        rig.steamRunning = steamRunning;
        rig.linkAccepted = false;
        page.launch();
        settle();
        QCOMPARE(page.launchLabel(), QStringLiteral("Launch failed"));
        QVERIFY(!page.launchEnabled());
        QCOMPARE(page.message(), message);
        if (shownMs == 0)
            return;
        rig.clock.advance(std::chrono::milliseconds(shownMs - 1));
        QCOMPARE(page.message(), message);
        rig.clock.advance(1ms);
        QVERIFY(page.message().isEmpty());
    }

    void loadAsksForEveryRoleAndPosition()
    {
        SessionRig rig;
        AnsweringRepository *repository = nullptr;
        rig.provider.setGoalSettingsRepositoryFactory([&repository](const QString &) {
            auto made = std::make_shared<AnsweringRepository>();
            repository = made.get();
            return made;
        });
        rig.provider.updateAuth(QStringLiteral("token"), QStringLiteral("76561198000000042"));
        settle();
        QVERIFY(repository);
        CoachedSessionCue cue;
        GoalsScreenController page({ &rig.provider, nullptr, &rig.clock, &cue });
        page.load();
        settle();
        QCOMPARE(repository->rolesAsked, GoalsScreenController::roleKeys());
        QCOMPARE(repository->positionsAsked, (QStringList { "1", "2", "3", "4", "5" }));
        QVERIFY(!page.isLoadingAreasToFocus());
        const QVariantList areas = page.areasToFocus();
        QCOMPARE(areas.size(), 2);
        QCOMPARE(areas.at(0).toMap().value("role").toString(), QStringLiteral("carry"));
        QCOMPARE(areas.at(0).toMap().value("focusAreas").toStringList(), QStringList { "Focus for carry" });
        QCOMPARE(areas.at(1).toMap().value("role").toString(), QStringLiteral("mid"));
        const QVariantList meta = page.metaByPosition();
        QCOMPARE(meta.size(), 5);
        QCOMPARE(meta.at(2).toMap().value("position").toInt(), 3);
        QCOMPARE(meta.at(2).toMap().value("heroes").toStringList(), (QStringList { "31", "32" }));
    }

    void withoutAProviderNothingCanBePressed()
    {
        CoachedSessionCue cue;
        GoalsScreenController page({ nullptr, nullptr, nullptr, &cue });
        QCOMPARE(page.launchLabel(), QStringLiteral("Launch Game"));
        QVERIFY(!page.launchEnabled());
        page.launch();
        page.load();
        QVERIFY(page.areasToFocus().isEmpty());
    }

    // A request raised before the page exists is taken by its first page
    // only; one raised while it shows reaches it at once.
    void aCoachedSessionRequestIsTakenOnce()
    {
        CoachedSessionCue cue;
        cue.request();
        GoalsScreenController first({ nullptr, nullptr, nullptr, &cue });
        QVERIFY(first.takeCue());
        GoalsScreenController second({ nullptr, nullptr, nullptr, &cue });
        QVERIFY(!second.takeCue());
        QSignalSpy raised(&first, &GoalsScreenController::cueRaised);
        cue.request();
        QCOMPARE(raised.count(), 1);
        QVERIFY(first.takeCue());
        QVERIFY(!first.takeCue());
    }
};

QTEST_GUILESS_MAIN(TestGoalsScreenController)
#include "tst_goals_screen_controller.moc"
