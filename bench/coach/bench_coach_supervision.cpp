// Coach supervision soak: starts and stops the fake coach many times,
// killing it with SIGKILL at a random point in half of the runs, and prints
// how many starts reached ready, how many coach processes leaked (must be
// 0), and the median and worst start-to-ready time. Then a few starts with a
// FIFO and a device planted among the runtime files, and the longest pause
// of the UI thread's event loop they caused (goal: under 16 ms, one frame).
//
//   bench_coach_supervision [runs]

#include "core/services/coach/supervision/quorvalis_backend_service.h"
#include "support/fake_coach_bundle.h"
#include "support/task_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

void pump(std::chrono::milliseconds forTime)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < forTime.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

template<typename Outcome>
bool pumpUntilDone(const Outcome &outcome, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    while (!outcome->done && timer.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return outcome->done;
}

// The longest time between two ticks of a 1 ms timer: how long the event
// loop could not run.
class LoopGapProbe
{
public:
    LoopGapProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_sinceTick.isValid())
                m_longest = std::max(m_longest, m_sinceTick.nsecsElapsed());
            m_sinceTick.start();
        });
    }
    void start()
    {
        m_longest = 0;
        m_sinceTick.invalidate();
        m_timer.start();
    }
    double stopMs()
    {
        m_timer.stop();
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

// FIFOs and zero devices at the names the application reads while it starts
// and supervises a coach; false when no device node could be made.
bool plantHostileRuntimeFiles(const QString &runtimeDir)
{
    const QStringList fifos { "coach_control.json", "heartbeat.json", "session.json", "episode.json", "spool/1.json" };
    const QStringList devices { "sentinel.json", "shutdown_expected.marker", "faulthandler.dump", "flight_recorder.bin",
        "flight_recorder.ndjson", "outbox/1.json" };
    bool devicesMade = true;
    for (const QStringList *names : { &fifos, &devices }) {
        for (const QString &name : *names) {
            const QString path = QDir(runtimeDir).filePath(name);
            QDir().mkpath(QFileInfo(path).path());
            QFile::remove(path);
            const QByteArray native = QFile::encodeName(path);
            if (names == &devices && ::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0)
                continue;
            if (names == &devices)
                devicesMade = false;
            ::mkfifo(native.constData(), 0600);
        }
    }
    return devicesMade;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(2, QString::fromLocal8Bit(argv[1]).toInt()) : 200;
    qputenv("QUORVALIS_TEST_HARNESS", "1");
    QTemporaryDir support;
    const QString report = support.filePath(QStringLiteral("report"));
    const QJsonObject scenario { { "ready_after_ms", 150 }, { "grandchild", true }, { "report_dir", report },
        { "max_lifetime_ms", 120'000 } };
    QFile scenarioFile(support.filePath(QStringLiteral("scenario.json")));
    scenarioFile.open(QIODevice::WriteOnly);
    scenarioFile.write(QJsonDocument(scenario).toJson());
    scenarioFile.close();
    qputenv(test::kFakeCoachScenarioVariable, scenarioFile.fileName().toUtf8());
    test::installFakeCoachBundle(CoachBundleLayout(support.path()).bundleDirectoryPath(), QStringLiteral("1.8.1"));

    QNetworkAccessManager network;
    QuorvalisBackendService::Dependencies deps;
    deps.network = &network;
    deps.supportDirectory = support.path();
    deps.appVersion = QStringLiteral("0.0.0");
    deps.runtimeDir = CoachRuntimeDir(support.filePath(QStringLiteral("runtime")));
    deps.debug = [](const QString &) {};
    QuorvalisBackendService service(std::move(deps));
    // Polls every 100 ms instead of 500 ms so a run that is killed before it
    // is ready gives up after a second, not five; times are that coarse.
    service.setReadyPollForTesting(100ms);

    LoopGapProbe gaps;
    gaps.start();
    QRandomGenerator random(20261226);
    std::vector<int> killRuns(runs);
    for (int i = 0; i < runs; ++i)
        killRuns[i] = i < runs / 2 ? 1 : 0;
    std::shuffle(killRuns.begin(), killRuns.end(), random);

    int reachedReady = 0;
    std::vector<qint64> readyTimes;
    QList<qint64> pids;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer elapsed;
        elapsed.start();
        auto start = test::startTask(service.startBackend());
        if (killRuns[i]) {
            // Anywhere from before the coach is ready to well after.
            const auto at = std::chrono::milliseconds(random.bounded(600));
            QElapsedTimer waited;
            waited.start();
            while (!service.hasProcess() && waited.elapsed() < 10'000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            pump(at);
            if (const qint64 pid = service.processId(); pid > 0)
                ::kill(pid_t(pid), SIGKILL);
        }
        pumpUntilDone(start, 20s);
        if (start->done && !start->error) {
            ++reachedReady;
            readyTimes.push_back(elapsed.elapsed());
        }
        const QJsonObject launch = test::readFakeCoachReport(report);
        pids << qint64(launch.value(QStringLiteral("pid")).toDouble())
             << qint64(launch.value(QStringLiteral("grandchild_pid")).toDouble());
        auto stop = test::startTask(service.stopBackend());
        pumpUntilDone(stop, 20s);
    }
    pump(2s);
    const double soakGapMs = gaps.stopMs();

    // Starts with hostile runtime files: planted again before each one,
    // since the coach replaces some of them as it writes its own.
    const QString runtimeDir = support.filePath(QStringLiteral("runtime"));
    const int plantedRuns = std::max(5, runs / 10);
    int plantedReady = 0;
    bool devices = true;
    double plantedGapMs = 0;
    for (int i = 0; i < plantedRuns; ++i) {
        devices = plantHostileRuntimeFiles(runtimeDir) && devices;
        gaps.start();
        auto start = test::startTask(service.startBackend());
        pumpUntilDone(start, 20s);
        if (start->done && !start->error)
            ++plantedReady;
        pump(1s);
        const QJsonObject launch = test::readFakeCoachReport(report);
        pids << qint64(launch.value(QStringLiteral("pid")).toDouble())
             << qint64(launch.value(QStringLiteral("grandchild_pid")).toDouble());
        auto stop = test::startTask(service.stopBackend());
        pumpUntilDone(stop, 20s);
        plantedGapMs = std::max(plantedGapMs, gaps.stopMs());
    }
    pump(2s);
    int leaked = 0;
    for (qint64 pid : std::as_const(pids)) {
        if (test::processRunning(pid)) {
            ++leaked;
            ::kill(pid_t(pid), SIGKILL);
        }
    }
    std::sort(readyTimes.begin(), readyTimes.end());
    const qint64 median = readyTimes.empty() ? 0 : readyTimes[readyTimes.size() / 2];
    const qint64 worst = readyTimes.empty() ? 0 : readyTimes.back();
    std::printf("runs: %d (%d killed with SIGKILL at a random point)\n", runs, runs / 2);
    std::printf("starts that reached ready: %d\n", reachedReady);
    std::printf("leaked processes (coach or grandchild): %d\n", leaked);
    std::printf("start-to-ready: median %lld ms, worst %lld ms (100 ms ready polling)\n", median, worst);
    std::printf("longest UI-thread gap over these runs: %.1f ms\n", soakGapMs);
    std::printf("starts with a FIFO and a %s among the runtime files: %d of %d reached ready, "
                "longest UI-thread gap %.1f ms (goal < 16 ms)\n",
        devices ? "device" : "second FIFO (no device node could be made)", plantedReady, plantedRuns, plantedGapMs);
    return leaked == 0 ? 0 : 1;
}
