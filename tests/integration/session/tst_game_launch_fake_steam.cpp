// The game launch over real processes: a "steam" client runs, the launcher's
// opener hands the game link to the steam program (as the desktop's link
// handler would, without xdg-open), which starts a stand-in named like the
// game; the game monitor's real process check moves the launch state
// launching -> running -> ready. The monitor's timers run on a manual clock
// so no test waits out its 5 s and 30 s periods.

#include "core/services/game/game_monitor.h"
#include "presentation/providers/goal_setting_provider.h"
#include "support/fake_steam/fake_steam.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;
using State = GoalSettingProvider::LaunchGameState;

namespace {

// Advances the monitor's clock a poll period at a time until `done`, giving
// each real process check time to answer.
bool advanceUntil(ManualClock &clock, const std::function<bool()> &done, std::chrono::milliseconds step, int steps)
{
    for (int i = 0; i < steps && !done(); ++i) {
        clock.advance(step);
        QDeadlineTimer settle(1500);
        while (!done() && !settle.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

QList<qint64> gamePids(const QString &folder)
{
    QFile file(folder + QStringLiteral("/game.pid"));
    QList<qint64> pids;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                pids << line.trimmed().toLongLong();
        }
    }
    return pids;
}

} // namespace

class TestGameLaunchFakeSteam : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void launchFollowsTheGameProcess()
    {
        TempDir dir;
        const QString gameDir = dir.filePath(QStringLiteral("game"));
        qputenv("QUORVALIS_FAKE_GAME_DIR", gameDir.toUtf8());
        qputenv("QUORVALIS_FAKE_GAME_SECONDS", "4");
        qputenv("QUORVALIS_FAKE_STEAM_SECONDS", "60");

        ManualClock clock;
        GameMonitor monitor(clock, &GameMonitor::isDotaRunning);
        QList<QUrl> opened;
        GameLauncher::Platform platform = GameLauncher::desktopPlatform([&opened](QUrl link) -> QCoro::Task<bool> {
            opened << link;
            co_return QProcess::execute(fakeSteamProgram(), { link.toString() }) == 0;
        });
        GoalSettingProvider provider;
        GoalSettingProvider::CoachServices services;
        services.launcher = std::make_shared<GameLauncher>(std::move(platform));
        services.gameMonitor = &monitor;
        services.sessionLog = [](const QString &, const QString &) {};
        provider.setCoachServices(std::move(services));
        provider.setBackendReady(true);

        // Without the client the launch fails, and may be tried again.
        auto refused = runUntilDone(provider.launch(), 10s);
        QVERIFY(refused->done);
        QVERIFY(refused->errorAs<SteamNotRunningException>());
        QCOMPARE(provider.launchState(), State::error);
        QVERIFY(opened.isEmpty());

        QProcess steam;
        steam.start(fakeSteamProgram(), {});
        QVERIFY(steam.waitForStarted(5000));
        QTest::qWait(300);

        auto launch = runUntilDone(provider.launch(), 10s);
        QVERIFY(launch->done);
        QVERIFY(!launch->error);
        QCOMPARE(opened, QList<QUrl> { QUrl(QStringLiteral("steam://rungameid/570")) });
        QCOMPARE(provider.launchState(), State::launching);
        QCOMPARE(gamePids(gameDir).size(), 1);

        QVERIFY(advanceUntil(
            clock, [&] { return provider.launchState() == State::running; }, GameMonitor::kBoostedInterval, 6));
        // The stand-in ends by itself after a few seconds, as a player would
        // close the game.
        QVERIFY(advanceUntil(
            clock, [&] { return provider.launchState() == State::ready; }, GameMonitor::kRunningInterval, 8));

        steam.terminate();
        QVERIFY(steam.waitForFinished(5000));
        for (const qint64 pid : gamePids(gameDir))
            ::kill(pid_t(pid), SIGKILL);
        qunsetenv("QUORVALIS_FAKE_GAME_DIR");
        qunsetenv("QUORVALIS_FAKE_GAME_SECONDS");
        qunsetenv("QUORVALIS_FAKE_STEAM_SECONDS");
    }
};

QTEST_GUILESS_MAIN(TestGameLaunchFakeSteam)
#include "tst_game_launch_fake_steam.moc"
