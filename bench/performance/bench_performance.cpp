// Figures of the performance monitor's cost.
//  - The real binary under the display it is given, on a private HOME with
//    PERF_MONITOR on and then off: CPU seconds per minute while focused and
//    idle and while iconified, and resident memory at the end; the ratio
//    on / off of each.
//  - In-process: handleFrameTimings per frame, and a snapshot of full rings
//    beside a 16.7 ms frame.
// Prints figures; asserts nothing about speed.

#include "core/services/performance/perf_monitor.h"
#include "integration/startup/app_home.h"
#include "integration/startup/app_process.h"
#include "integration/startup/desktop_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

#include <cstdio>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

constexpr int kSettleMs = 20000;
constexpr int kWindowMs = 60000;
constexpr double kFrameBudgetMs = 16.7;

// utime + stime of a process, seconds; none when it is gone.
std::optional<double> cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

double rssMb(qint64 pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

struct AppFigures
{
    double focusedCpuPerMin = 0;
    double iconifiedCpuPerMin = 0;
    double rssMb = 0;
    bool iconified = false;
};

double cpuPerMinuteOver(qint64 pid, int ms)
{
    const double before = cpuSeconds(pid).value_or(0);
    QTest::qWait(ms);
    const double after = cpuSeconds(pid).value_or(before);
    return (after - before) * 60000.0 / double(ms);
}

std::optional<AppFigures> measureApp(bool monitorOn)
{
    test::AppHome home(false, QString(), QStringLiteral("http://127.0.0.1:9"));
    QFile env(home.envFile());
    // Every host on a closed loopback port: the run sends nothing out.
    QByteArray lines = monitorOn ? "PERF_MONITOR=1\n" : "PERF_MONITOR=0\n";
    for (const char *host : { "MAIN_API_URL", "PRODUCT_API_URL", "CLOUD_FUNCTIONS_URL", "GOAL_SETTING_URL",
             "SESSION_SUMMARY_URL", "BENCHMARK_STORAGE_URL", "STATIC_DATA_URL", "RELEASE_HOST_URL", "CODE_PUSH_URL" })
        lines += QByteArray(host) + "=http://127.0.0.1:9\n";
    if (!env.open(QIODevice::Append) || env.write(lines) < 0)
        return std::nullopt;
    env.close();
    test::AppProcess app(home.folder(), {}, home.environment());
    if (!app.waitForLine(QStringLiteral("[main] box store folder"), 60000)) {
        std::fprintf(stderr, "the app did not start:\n%s\n", qPrintable(app.log().right(2000)));
        return std::nullopt;
    }
    QTest::qWait(kSettleMs);
    AppFigures figures;
    figures.focusedCpuPerMin = cpuPerMinuteOver(app.pid(), kWindowMs);
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    const QString window = xdotool.isEmpty() ? QString() : test::windowOf(xdotool, app.pid());
    if (!window.isEmpty() && test::xdotool(xdotool, { QStringLiteral("windowminimize"), window }) == 0) {
        QTest::qWait(2000);
        figures.iconified = true;
        figures.iconifiedCpuPerMin = cpuPerMinuteOver(app.pid(), kWindowMs);
    }
    figures.rssMb = rssMb(app.pid());
    app.end();
    return figures;
}

double ratio(double on, double off)
{
    return off > 0 ? on / off : 0;
}

void benchInProcess()
{
    PerfMonitor::Platform platform;
    platform.processCpuTime = [] { return std::optional<std::chrono::microseconds>(1000us); };
    platform.residentBytes = [] { return std::optional<qint64>(qint64(200) << 20); };
    platform.processProbe = [] { return std::optional<std::vector<native::ProcessInfoSample>>(std::vector<native::ProcessInfoSample> {}); };
    platform.cores = 8;
    PerfMonitor monitor(Clock::system(), platform);
    monitor.start();

    constexpr int kFrames = 6000;
    qint64 vsync = 1'000'000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kFrames; ++i) {
        vsync += 16'667;
        const qint64 build = 2000 + (i % 7) * 900;
        monitor.handleFrameTimings({ FrameTiming { vsync, vsync, vsync + build, vsync + build, vsync + build + 1500 } });
        monitor.onFrameRendered(false);
        if (i % 30 == 0)
            monitor.setRoute(QStringLiteral("/route/%1").arg(i % 70));
    }
    const double perFrameUs = double(timer.nsecsElapsed()) / 1000.0 / kFrames;
    for (int i = 0; i < 400; ++i) {
        monitor.recordOperation(QStringLiteral("http GET /op/%1").arg(i % 40), 10 + i % 13);
        monitor.handleTick(1000, std::chrono::microseconds(1000 * i), 1000, 200);
    }
    constexpr int kSnapshots = 50;
    timer.restart();
    qint64 frames = 0;
    for (int i = 0; i < kSnapshots; ++i) {
        // A new frame each time, so the percentiles are computed afresh.
        vsync += 16'667;
        monitor.handleFrameTimings({ FrameTiming { vsync, vsync, vsync + 3000, vsync + 3000, vsync + 4000 } });
        frames += monitor.snapshot().frames.size();
    }
    const double snapshotMs = double(timer.nsecsElapsed()) / 1e6 / kSnapshots;
    std::printf("handleFrameTimings per frame: %.2f us (%.6f of a %.1f ms frame)\n", perFrameUs,
        perFrameUs / 1000.0 / kFrameBudgetMs, kFrameBudgetMs);
    std::printf("snapshot of full rings (%lld frames): %.3f ms (%.3f of a %.1f ms frame)\n",
        static_cast<long long>(frames / kSnapshots), snapshotMs, snapshotMs / kFrameBudgetMs, kFrameBudgetMs);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    benchInProcess();
    if (qEnvironmentVariableIsSet("QUORVALIS_BENCH_IN_PROCESS_ONLY"))
        return 0;

    const std::optional<AppFigures> on = measureApp(true);
    const std::optional<AppFigures> off = measureApp(false);
    if (!on || !off) {
        std::printf("the real app could not be measured\n");
        return 1;
    }
    std::printf("real app, focused idle: CPU %.3f s/min on, %.3f s/min off (ratio %.2f)\n", on->focusedCpuPerMin,
        off->focusedCpuPerMin, ratio(on->focusedCpuPerMin, off->focusedCpuPerMin));
    if (on->iconified && off->iconified)
        std::printf("real app, iconified: CPU %.3f s/min on, %.3f s/min off (ratio %.2f)\n", on->iconifiedCpuPerMin,
            off->iconifiedCpuPerMin, ratio(on->iconifiedCpuPerMin, off->iconifiedCpuPerMin));
    else
        std::printf("real app, iconified: not measured (no xdotool or no window)\n");
    std::printf("real app, resident memory: %.1f MB on, %.1f MB off (ratio %.3f)\n", on->rssMb, off->rssMb,
        ratio(on->rssMb, off->rssMb));
    std::printf("tab-switch loop: not measured (needs the signed-in shell)\n");
    return 0;
}
