// The goals page's state over the real coached-session provider: the launch
// button follows the launch state, a failed launch shows its text for its
// time, the page's data loads through the provider with a loader and an
// empty state per section, and a coached-session request is taken once.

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

// Answers a second after each request, with the answering one's data or
// with nothing.
class SlowRepository : public AnsweringRepository
{
public:
    SlowRepository(Clock &clock, bool empty) : m_clock(clock), m_empty(empty) { }

    QCoro::Task<GoalSettingsResult> fetchMetaData(bool latest, std::optional<qint64> rank, QString role) override
    {
        QCoro::Task<> wait = m_clock.sleep(1s);
        co_await wait;
        if (m_empty)
            co_return GoalSettingsResult {};
        QCoro::Task<GoalSettingsResult> answer = AnsweringRepository::fetchMetaData(latest, rank, role);
        co_return co_await answer;
    }
    QCoro::Task<std::optional<AreasToFocusResponse>> fetchAreasToFocus(QStringList roles, QString steamId) override
    {
        QCoro::Task<> wait = m_clock.sleep(1s);
        co_await wait;
        if (m_empty)
            co_return std::nullopt;
        QCoro::Task<std::optional<AreasToFocusResponse>> answer
            = AnsweringRepository::fetchAreasToFocus(roles, steamId);
        co_return co_await answer;
    }

private:
    Clock &m_clock;
    bool m_empty;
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

    // Each section shows the loader while its data is on the way, then its
    // items, or the empty state when nothing came.
    void sectionsShowLoadingThenItemsOrEmpty_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<GoalsScreenController::SectionState>("after");
        QTest::addRow("answered") << false << GoalsScreenController::SectionState::shown;
        QTest::addRow("nothing came") << true << GoalsScreenController::SectionState::empty;
    }

    void sectionsShowLoadingThenItemsOrEmpty()
    {
        QFETCH(bool, empty);
        QFETCH(GoalsScreenController::SectionState, after);
        SessionRig rig;
        rig.provider.setGoalSettingsRepositoryFactory(
            [&rig, empty](const QString &) { return std::make_shared<SlowRepository>(rig.clock, empty); });
        rig.provider.updateAuth(QStringLiteral("token"), QStringLiteral("76561198000000042"));
        settle();
        CoachedSessionCue cue;
        GoalsScreenController page({ &rig.provider, nullptr, &rig.clock, &cue });
        page.load();
        settle();
        QCOMPARE(page.areasState(), GoalsScreenController::SectionState::loading);
        QCOMPARE(page.metaState(), GoalsScreenController::SectionState::loading);
        rig.clock.advance(1s);
        settle();
        QCOMPARE(page.areasState(), after);
        QCOMPARE(page.metaState(), after);
        // A reload shows the loader over the areas again.
        page.load();
        settle();
        QCOMPARE(page.areasState(), GoalsScreenController::SectionState::loading);
        rig.clock.advance(1s);
        settle();
        QCOMPARE(page.areasState(), after);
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
        QCOMPARE(page.areasState(), GoalsScreenController::SectionState::empty);
        QCOMPARE(page.metaState(), GoalsScreenController::SectionState::empty);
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
