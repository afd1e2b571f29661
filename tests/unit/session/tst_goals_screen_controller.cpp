// The goals page's state over the real coached-session provider: the launch
// button follows the launch state, a failed launch shows its text in the
// snack bar for its time and can be tried again (once the page has closed,
// only its log line), the page's analytics, and a coached-session request is
// taken once.

#include "presentation/screens/goals/goals_screen_controller.h"
#include "presentation/widgets/chrome/app_bar/coached_session_cue.h"
#include "presentation/widgets/common/snack_bar_queue.h"
#include "session_rig.h"

#include <QSignalSpy>

#include <memory>

using namespace quorvalis;
using namespace quorvalis::test;
using State = GoalSettingProvider::LaunchGameState;
using namespace std::chrono_literals;

namespace {

using Collaborators = GoalsScreenController::Collaborators;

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
        SnackBarQueue snackBar(rig.clock);
        Collaborators c { &rig.provider, nullptr, &rig.clock, &cue };
        c.snackBar = &snackBar;
        GoalsScreenController page(c);
        rig.provider.setBackendReady(coachReady);
        rig.steamRunning = steamRunning;
        rig.linkAccepted = false;
        page.launch();
        settle();
        QCOMPARE(page.launchLabel(), QStringLiteral("Launch failed"));
        // The label stays, and a tap tries again.
        QVERIFY(page.launchEnabled());
        QCOMPARE(page.message(), message);
        QCOMPARE(snackBar.text(), message);
        if (shownMs > 0) {
            rig.clock.advance(std::chrono::milliseconds(shownMs - 1));
            settle();
            QCOMPARE(snackBar.text(), message);
            rig.clock.advance(1ms);
            settle();
            QVERIFY(page.message().isEmpty());
            QVERIFY(!snackBar.showing());
        }

        // With Steam up and the coach ready the retry starts the game.
        const qsizetype asked = rig.linksOpened.size();
        rig.provider.setBackendReady(true);
        rig.steamRunning = true;
        rig.linkAccepted = true;
        page.launch();
        settle();
        QCOMPARE(rig.linksOpened.size(), asked + 1);
        QCOMPARE(page.launchLabel(), QStringLiteral("Launching..."));
        QVERIFY(!page.launchEnabled());
        Q_EMIT rig.monitor.gameRunningChanged(true);
        settle();
        QCOMPARE(page.launchLabel(), QStringLiteral("Launched"));
    }

    // A page closed while its launch runs shows nothing when the launch
    // fails, and the failure is still logged; the provider keeps its state.
    void aLaunchFailingAfterThePageClosedIsLoggedOnly()
    {
        SessionRig rig;
        CoachedSessionCue cue;
        SnackBarQueue snackBar(rig.clock);
        QStringList log;
        Collaborators c { &rig.provider, nullptr, &rig.clock, &cue };
        c.snackBar = &snackBar;
        c.sessionLog = [&log](const QString &line, const QString &tag) { log << tag + u' ' + line; };
        auto page = std::make_unique<GoalsScreenController>(c);
        rig.provider.setBackendReady(true);
        rig.holdLink = true;
        page->launch();
        settle();
        QCOMPARE(rig.heldLinks.size(), size_t(1));
        page.reset();
        rig.answerHeldLink(false);
        QVERIFY(!snackBar.showing());
        QVERIFY2(log.contains(QStringLiteral("ERROR UI launch error: The system refused to open the Steam link\n")),
            qPrintable(log.join(u'|')));
        QCOMPARE(rig.provider.launchState(), State::error);

        // A new page over the same provider offers the retry.
        GoalsScreenController next(c);
        QCOMPARE(next.launchLabel(), QStringLiteral("Launch failed"));
        QVERIFY(next.launchEnabled());
        QVERIFY(next.message().isEmpty());
    }

    void withoutAProviderNothingCanBePressed()
    {
        CoachedSessionCue cue;
        GoalsScreenController page({ nullptr, nullptr, nullptr, &cue });
        QCOMPARE(page.launchLabel(), QStringLiteral("Launch Game"));
        QVERIFY(!page.launchEnabled());
        page.launch();
    }

    // What fails before the launch routine's first wait is reported and
    // logged under the page's tag, and shows nothing.
    void anImmediateFailureIsReported()
    {
        SessionRig rig;
        CoachedSessionCue cue;
        SnackBarQueue snackBar(rig.clock);
        QStringList log;
        QStringList reports;
        Collaborators c { &rig.provider, nullptr, &rig.clock, &cue };
        c.snackBar = &snackBar;
        c.sessionLog = [&log](const QString &line, const QString &tag) { log << tag + u' ' + line; };
        c.reportError = [&reports](const QString &error, const QString &, const QString &reason) {
            reports << reason + u':' + error;
        };
        c.tourActionTaken = [](int) { throw std::runtime_error("tour gone"); };
        GoalsScreenController page(c);
        rig.provider.setBackendReady(true);
        page.launch();
        settle();
        QCOMPARE(reports, QStringList { "goals_screen:tour gone" });
        QVERIFY(log.contains(QStringLiteral("goals_screen Error launching game: tour gone")));
        QVERIFY(!snackBar.showing());
    }

    void pageAnalytics()
    {
        ManualClock clock;
        CoachedSessionCue cue;
        QStringList events;
        Collaborators c { nullptr, nullptr, &clock, &cue };
        c.logEvent = [&events](const QString &name, const QVariantMap &parameters) {
            events << name + (parameters.isEmpty() ? QString() : u' ' + parameters.value("duration_ms").toString());
        };
        c.logScreenView = [&events](const QString &screen) { events << QStringLiteral("view ") + screen; };
        {
            GoalsScreenController page(c);
            QCOMPARE(events, (QStringList { "view gsettings", "tab_gsetting_open" }));
            clock.advance(1999ms);
        }
        QCOMPARE(events.last(), QStringLiteral("tab_gsetting_close 1999"));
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
