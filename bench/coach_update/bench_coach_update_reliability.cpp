// Reliability of the coach install: installs alternating a good bundle and
// one whose coach never gets ready, each over real folders with real fake
// coach processes, and in about half of them the app "killed" at a random
// moment of the install (the updater dropped mid-way and its coach killed
// with it, as the kill-on-close job does) and started again, which repairs
// the folders and checks again. Prints how the installs ended, how many runs
// found no startable coach in `current`, and how many coaches leaked.
//   BENCH_INSTALLS (30) scales the count down.

#include "core/utils/detached_task.h"
#include "integration/coach_update/updater_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// Serves as the updater's install wait and also sets the range of the random kill moment, which is
// twice as long.
constexpr std::chrono::seconds kWait { 3 };

// Owns each coach process started and keeps it in the list after it ends, so that one left behind
// by the updater can still be found and counted. current is a plain pointer into that list.
struct Coaches
{
    quint16 port = 0;
    QString runtime;
    std::vector<std::unique_ptr<QProcess>> all;
    QProcess *current = nullptr;

    // Does not stop the coach before it. If the updater starts a new one without stopping the old,
    // both stay alive, and that is how main notices a leak.
    void start(const QString &executable)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A scenario inherited from the environment must not reach the coach, as good and bad
        // bundles are told apart by the scenario file packed with them.
        env.remove(QString::fromLatin1(kFakeCoachScenarioVariable));
        env.insert(QStringLiteral("QUORVALIS_COACH_HTTP_PORT"), QString::number(port));
        env.insert(QStringLiteral("QUORVALIS_RUNTIME_DIR"), runtime);
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(QFileInfo(executable).path());
        process->setProgram(executable);
        // Nothing here reads the output, so it goes to the null device rather than piling up in
        // QProcess buffers.
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start();
        process->waitForStarted(5000);
        current = process.get();
        all.push_back(std::move(process));
    }
    void stop()
    {
        // Kills the whole list and not just current, and blocks until each process has ended, so
        // the folders can be swapped as soon as this returns.
        for (auto &process : all)
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        current = nullptr;
    }
    // True when no coach runs or when the scenario file beside the running one mentions
    // never_ready, whatever value it has there. A scenario file that cannot be opened counts as a
    // healthy coach.
    bool currentNeverReady() const
    {
        if (!current || current->state() == QProcess::NotRunning)
            return true;
        QFile scenario(QFileInfo(current->program()).path() + u'/' + QLatin1String(kBundledFakeCoachScenario));
        return scenario.open(QIODevice::ReadOnly) && scenario.readAll().contains("never_ready");
    }
    int alive() const
    {
        return int(
            std::count_if(all.cbegin(), all.cend(), [](const auto &p) { return p->state() != QProcess::NotRunning; }));
    }
};

// The hooks are free coroutines because their parameters are copied into the coroutine frame,
// whereas the captures of a coroutine lambda would be gone with the lambda.
QCoro::Task<> stopHook(Coaches *coaches)
{
    coaches->stop();
    co_return;
}
QCoro::Task<> startHook(Coaches *coaches, QString executable)
{
    coaches->start(executable);
    co_return;
}
QCoro::Task<bool> probeCoach(QNetworkAccessManager *network, quint16 port, std::chrono::milliseconds limit)
{
    QCoro::Task<bool> ask = probeHealth(
        QUrl(QStringLiteral("http://127.0.0.1:%1/ready").arg(port)), *network, Clock::system(), {}, limit);
    co_return co_await ask;
}

// The states at which the main loop stops waiting. A new end state has to be added here, or each
// install that ends in it runs into the 30 second limit.
bool settled(CoachUpdaterState state)
{
    switch (state) {
    case CoachUpdaterState::upToDate:
    case CoachUpdaterState::fetchError:
    case CoachUpdaterState::downloadFailed:
    case CoachUpdaterState::installCompleted:
    case CoachUpdaterState::installRolledBack:
    case CoachUpdaterState::installCorrupted:
        return true;
    default:
        return false;
    }
}

// Relies on the order of the enum: each state declared between these two counts as part of the
// install.
bool installing(CoachUpdaterState state)
{
    return state >= CoachUpdaterState::snapshottingSettings && state <= CoachUpdaterState::applyingSettings;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool countSet = false;
    // An unset or non-numeric variable gives 0, and that, like a negative count, falls back to 30.
    const int installs = qEnvironmentVariableIntValue("BENCH_INSTALLS", &countSet);
    const int total = countSet && installs > 0 ? installs : 30;

    UpdaterFixture f;
    // The updater's hooks refer to this object and to f, so the updater has to be gone before
    // coaches is; each round of the loop resets it at its end.
    Coaches coaches;
    coaches.port = freeLoopbackPort();
    coaches.runtime = f.dir.filePath(QStringLiteral("runtime"));
    // Version 1.0.0 lies below each version served later, so the first check already finds an
    // update.
    if (installFakeCoachBundle(f.paths().current, QStringLiteral("1.0.0")).isEmpty()) {
        std::fprintf(stderr, "bench: cannot lay out the first bundle\n");
        return 1;
    }
    coaches.start(f.paths().current + QStringLiteral("/Quorvalis Coach/Quorvalis Coach.exe"));

    // Stands for one start of the app: a new updater over the same folders and coaches.
    // initialize() is detached, so the work goes on only while the caller runs the event loop.
    auto makeRun = [&] {
        CoachUpdaterService::Dependencies deps = f.dependencies();
        deps.clock = &Clock::system();
        deps.installWait = kWait;
        // The URL the updater asks for is ignored, since the fake coach listens on a free port
        // chosen for this run.
        deps.probeHealth = [&f, &coaches](QUrl, std::chrono::milliseconds limit) {
            return probeCoach(&f.network, coaches.port, limit);
        };
        // Stops the coaches started here instead of searching by name, so other processes on the
        // machine are left alone.
        deps.killCoachByName = [&coaches] { return stopHook(&coaches); };
        deps.isCoachPortInUse = [&coaches] { return isCoachPortInUse(coaches.port); };
        deps.debug = [](const QString &) {};
        f.updater = std::make_unique<CoachUpdaterService>(std::move(deps));
        CoachUpdaterService::Hooks hooks;
        hooks.stopCoach = [&coaches] { return stopHook(&coaches); };
        hooks.startCoach = [&coaches](QString executable) { return startHook(&coaches, std::move(executable)); };
        // The supervisor gives up on a coach that never gets ready and says
        // so (degraded); a later install then skips the ready wait.
        hooks.isCoachKnownDead = [&coaches] { return coaches.currentNeverReady(); };
        f.updater->setHooks(std::move(hooks));
        runDetached(f.updater->initialize(), QStringLiteral("bench initialize"), DetachedReport::logOnly);
    };
    // Runs the event loop while it waits, which the updater needs to make progress. The condition
    // is asked once more at the end, so one that came true in the last turn still counts.
    auto waitUntil = [](const std::function<bool()> &done, int limitMs) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    // Looks at the files only: the executable is in place and the bundle's version can be read.
    // Nothing is launched.
    auto startable = [&] {
        return QFileInfo(f.paths().current + QStringLiteral("/Quorvalis Coach/Quorvalis Coach.exe")).isExecutable()
            && readBundledCoachVersion(f.paths().current);
    };

    int completed = 0, rolledBack = 0, corrupted = 0, otherEnds = 0, kills = 0, noStartable = 0, leaked = 0, runs = 0;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < total; ++i) {
        // Even rounds are good: round 0 serves 1.1.0, which can start, and round 1 serves 1.2.0,
        // which never gets ready. The versions keep rising, so each release is newer than what is
        // installed.
        const bool good = i % 2 == 0;
        const QString version = QStringLiteral("1.%1.0").arg(i + 1);
        f.zipPath = f.dir.filePath(QStringLiteral("coach-%1.zip").arg(version));
        FakeCoachZipOptions options;
        if (!good)
            options.scenario = QJsonObject { { QStringLiteral("never_ready"), true } };
        const std::optional<FakeCoachZip> zip = packageFakeCoachZip(f.zipPath, version, options);
        if (!zip)
            return 1;
        f.serveRelease(Json { { "version", version.toStdString() }, { "sha256", zip->sha256Hex.toStdString() },
                           { "size_bytes", zip->size }, { "url", "http://127.0.0.1:1/unused.zip" } },
            false);

        ++runs;
        makeRun();
        // The coin is tossed first, so about half of the rounds skip this wait. If the install
        // phase is not seen within 20 seconds, nothing is killed and the round goes on as an
        // ordinary one.
        if (QRandomGenerator::global()->bounded(2) == 1
            && waitUntil([&] { return installing(f.updater->state()); }, 20000)) {
            // The app dies at a random moment of Phase 3: its coach with it.
            const int afterMs = int(QRandomGenerator::global()->bounded(2 * int(kWait.count()) * 1000));
            // The delay is from 0 to 5999 ms. An install that ends sooner stops the wait and is
            // not killed.
            waitUntil([&] { return settled(f.updater->state()); }, afterMs);
            if (!settled(f.updater->state())) {
                ++kills;
                // The updater goes first, so it cannot react to the death of its coach, just as a
                // killed app could not.
                f.updater.reset();
                coaches.stop();
                // Checked before any repair, so even an install cut off half-way must leave a
                // coach that can start. With the checks after the restart and at the end, one
                // round can add up to three to this count.
                if (!startable())
                    ++noStartable;
                // The next start: repair, check, and install again.
                ++runs;
                makeRun();
                if (waitUntil([&] { return f.updater->isInitialized(); }, 5000) && !startable())
                    ++noStartable;
                // The restarted app's supervisor brings the installed coach up.
                if (startable())
                    coaches.start(f.paths().current + QStringLiteral("/Quorvalis Coach/Quorvalis Coach.exe"));
            }
        }
        // Covers both the untouched install and the one begun after a restart. If the limit passes
        // first, the unfinished state is counted among the other ends.
        waitUntil([&] { return settled(f.updater->state()); }, 30000);
        const CoachUpdaterState lastState = f.updater->state();
        switch (lastState) {
        case CoachUpdaterState::installCompleted:
            ++completed;
            break;
        case CoachUpdaterState::installRolledBack:
            ++rolledBack;
            break;
        case CoachUpdaterState::installCorrupted:
            ++corrupted;
            break;
        default:
            ++otherEnds;
            break;
        }
        if (!startable())
            ++noStartable;
        // One coach may be running, so 3 alive means 2 leaked and none alive means 0. The extra
        // ones are killed below, so that the next round does not count them again.
        leaked += std::max(0, coaches.alive() - 1);
        // Only the coach the updater left running may be alive.
        for (auto &process : coaches.all)
            if (process.get() != coaches.current && process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        // current keeps running on purpose, so the next install has a live coach to stop and
        // replace.
        f.updater.reset();
        std::printf("  install %d (%s): %s\n", i + 1, good ? "good" : "never ready",
            qPrintable(coachUpdaterStateName(lastState)));
        std::fflush(stdout);
    }
    coaches.stop();
    std::printf("coach update reliability: %d installs (%d runs, %d killed mid-install) in %.1f s\n", total, runs,
        kills, double(wall.elapsed()) / 1000.0);
    std::printf(
        "  completed %d, rolled back %d, corrupted %d, other ends (up to date after a restart, or no install) %d\n",
        completed, rolledBack, corrupted, otherEnds);
    std::printf("  runs with no startable coach in current: %d\n", noStartable);
    std::printf("  leaked coaches: %d\n", leaked);
    if (total != 30)
        std::printf("  (scaled down from 30 installs by BENCH_INSTALLS)\n");
    // Rollbacks, corrupted ends and other ends are reported but do not fail the run; only a
    // missing coach or a leak does.
    return noStartable == 0 && leaked == 0 ? 0 : 1;
}
