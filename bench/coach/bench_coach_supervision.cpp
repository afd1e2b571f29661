// Coach supervision soak: starts and stops the fake coach many times,
// killing it with SIGKILL at a random point in half of the runs, and prints
// how many starts reached ready, how many coach processes leaked (must be
// 0), and the median and worst start-to-ready time.
//
//   bench_coach_supervision [runs]

#include "core/services/coach/quorvalis_backend_service.h"
#include "support/fake_coach_bundle.h"
#include "support/task_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTemporaryDir>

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
    return leaked == 0 ? 0 : 1;
}
