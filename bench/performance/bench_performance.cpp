// Figures of the performance monitor's cost.
//  - The real binary signed in as the sample player, over the fake backend
//    and the fake coach on loopback, with PERF_MONITOR on and then off: CPU
//    seconds per minute of the app's own process while focused and idle on
//    the first tab, through a loop that clicks from one main tab to the
//    next, and while iconified, each over a 30 s window after 15 s to settle
//    (short, so that both runs take about four minutes); resident
//    memory at the end; the ratio on / off of each. It runs itself again on
//    a display of its own (run_on_own_display.sh) under openbox, as
//    minimising needs a window manager, and in a private keyring
//    (run_with_keyring.sh) for the saved session. The app publishes its
//    accessibility tree in both runs, so that the tabs are found by name;
//    the loop itself only clicks.
//  - In-process: handleFrameTimings per frame, and a snapshot of full rings
//    beside a 16.7 ms frame.
// Prints figures; asserts nothing about speed.

#include "core/services/performance/perf_monitor.h"
#include "integration/profile/profile_app_run.h"
#include "support/x11_desktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <unistd.h>

#include <cstdio>
#include <functional>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

constexpr int kSettleMs = 15000;
constexpr int kWindowMs = 30000;
constexpr int kSwitchEveryMs = 750;
constexpr double kFrameBudgetMs = 16.7;
constexpr auto kOnDisplayVariable = "BENCH_PERFORMANCE_ON_DISPLAY";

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
    // The window was still the active one at the end of the idle window:
    // the looping views run only while the app is in the foreground.
    bool focusHeld = false;
    double tabLoopCpuPerMin = 0;
    int tabSwitches = 0;
    double iconifiedCpuPerMin = 0;
    double rssMb = 0;
    bool iconified = false;
};

// CPU seconds per minute of `pid` while `during` runs for `ms` (it is
// handed the deadline); QTest::qWait when there is nothing to do.
double cpuPerMinuteOver(qint64 pid, int ms, const std::function<void(const QElapsedTimer &, int)> &during = {})
{
    const double before = cpuSeconds(pid).value_or(0);
    QElapsedTimer timer;
    timer.start();
    if (during)
        during(timer, ms);
    else
        QTest::qWait(ms);
    const double after = cpuSeconds(pid).value_or(before);
    return (after - before) * 60000.0 / double(timer.elapsed());
}

bool clickScreenAt(QPoint at)
{
    return xdotool(QStringLiteral(XDOTOOL_PROGRAM),
               { "mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1" })
        == 0;
}

// The centres of the main tabs on the screen, in the tab bar's order; empty
// when one is not shown.
QList<QPoint> mainTabCentres(A11yDriver &driver)
{
    QList<QPoint> centres;
    for (const char *label : { "Performance Profile", "Game Analysis", "Goal Setting" }) {
        const std::optional<AtspiNode> tab
            = driver.waitForShowing(QStringLiteral("push button"), atspiNamed(QString::fromLatin1(label)), 30000);
        const QRect box = tab ? driver.extents(*tab) : QRect();
        if (box.isEmpty()) {
            std::fprintf(stderr, "the tab \"%s\" was not found: %s\n", label, qPrintable(driver.lastFailure()));
            return {};
        }
        centres << box.center();
    }
    return centres;
}

// Whether a click on another tab changes what the window shows, so that the
// loop measures switches and not clicks that miss.
bool clicksSwitchTabs(const QString &window, const QList<QPoint> &tabs)
{
    clickScreenAt(tabs[1]);
    QTest::qWait(1500);
    const QImage other = grabWindow(window);
    clickScreenAt(tabs[0]);
    QTest::qWait(1500);
    return !other.isNull() && grabWindow(window) != other;
}

std::optional<AppFigures> measureApp(const X11Desktop &desktop, bool monitorOn)
{
    ProfileAppRun run;
    // Without consent nothing is reported; the hosts that have a default
    // out there are on a closed loopback port all the same.
    run.extraEnv = QByteArray(monitorOn ? "PERF_MONITOR=1\n" : "PERF_MONITOR=0\n")
        + "POSTHOG_HOST=http://127.0.0.1:9\nSENTRY_DSN=http://key@127.0.0.1:9/1\n";
    // The coach lives through both windows and the loop.
    run.coachScenario.insert(QStringLiteral("max_lifetime_ms"), 900000);
    const QString failure = startProfileApp(run, QStringLiteral(XDOTOOL_PROGRAM));
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "the signed-in app did not start: %s\n", qPrintable(failure.right(3000)));
        return std::nullopt;
    }
    const QList<QPoint> tabs = mainTabCentres(*run.driver);
    const QString window = desktop.windowOf(run.app->pid());
    if (tabs.isEmpty() || window.isEmpty() || !desktop.activate(window)) {
        std::fprintf(stderr, "the window was not found or not activated\n");
        return std::nullopt;
    }
    if (!clicksSwitchTabs(run.window, tabs)) {
        std::fprintf(stderr, "a click on the tab bar did not switch the tab\n");
        return std::nullopt;
    }
    // The pointer off the tab bar, so that no hover is drawn while idle.
    xdotool(QStringLiteral(XDOTOOL_PROGRAM), { "mousemove", "--window", run.window, "--sync", "720", "600" });
    QTest::qWait(kSettleMs);

    AppFigures figures;
    const qint64 pid = run.app->pid();
    figures.focusedCpuPerMin = cpuPerMinuteOver(pid, kWindowMs);
    figures.focusHeld = desktop.activeWindow() == window;
    figures.tabLoopCpuPerMin = cpuPerMinuteOver(pid, kWindowMs, [&](const QElapsedTimer &timer, int ms) {
        for (int next = 1; timer.elapsed() + kSwitchEveryMs <= ms; next = (next + 1) % int(tabs.size())) {
            const qint64 due = timer.elapsed() + kSwitchEveryMs;
            if (clickScreenAt(tabs[next]))
                ++figures.tabSwitches;
            QTest::qWait(int(std::max<qint64>(0, due - timer.elapsed())));
        }
    });
    xdotool(QStringLiteral(XDOTOOL_PROGRAM), { "windowminimize", window });
    if (X11Desktop::waitFor([&] { return desktop.isIconic(window); }, 5000)) {
        QTest::qWait(2000);
        figures.iconified = true;
        figures.iconifiedCpuPerMin = cpuPerMinuteOver(pid, kWindowMs);
    }
    figures.rssMb = rssMb(pid);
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
    std::fflush(stdout);
}

// Runs this program again under `wrapper` with `marker` set, so that the
// run goes on to its next step.
int againUnder(int argc, char *argv[], const char *wrapper, const char *marker)
{
    QCoreApplication app(argc, argv);
    qputenv(marker, "1");
    return QProcess::execute(QString::fromLocal8Bit(wrapper), { app.applicationFilePath() });
}

} // namespace

int main(int argc, char *argv[])
{
    const bool inProcessOnly = qEnvironmentVariableIsSet("QUORVALIS_BENCH_IN_PROCESS_ONLY");
    // A display of its own, then a private keyring on it, once each.
    if (!inProcessOnly && !qEnvironmentVariableIsSet("BENCH_PERFORMANCE_ON_DISPLAY"))
        return againUnder(argc, argv, QUORVALIS_OWN_DISPLAY, "BENCH_PERFORMANCE_ON_DISPLAY");
    if (!inProcessOnly && !qEnvironmentVariableIsSet("BENCH_PERFORMANCE_KEYRING"))
        return againUnder(argc, argv, QUORVALIS_RUN_WITH_KEYRING, "BENCH_PERFORMANCE_KEYRING");

    QGuiApplication app(argc, argv);
    benchInProcess();
    if (inProcessOnly)
        return 0;
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsSet("QUORVALIS_TEST_KEYRING")) {
        std::fprintf(stderr, "bench_performance: needs Xvfb, dbus-run-session, gnome-keyring and secret-tool\n");
        return 2;
    }
    X11Desktop desktop;
    QString error;
    if (!desktop.manageCurrentDisplay(&error)) {
        std::fprintf(stderr, "bench_performance: %s\n", qPrintable(error));
        return 2;
    }
    const std::optional<AppFigures> on = measureApp(desktop, true);
    const std::optional<AppFigures> off = measureApp(desktop, false);
    if (!on || !off) {
        std::printf("the real app could not be measured\n");
        return 1;
    }
    std::printf("real app, focused idle (focus held: %s on, %s off): CPU %.3f s/min on, %.3f s/min off (ratio %.2f)\n",
        on->focusHeld ? "yes" : "no", off->focusHeld ? "yes" : "no", on->focusedCpuPerMin, off->focusedCpuPerMin,
        ratio(on->focusedCpuPerMin, off->focusedCpuPerMin));
    std::printf("real app, tab-switch loop (a click every %d ms; %d switches on, %d off): CPU %.3f s/min on, "
                "%.3f s/min off (ratio %.2f)\n",
        kSwitchEveryMs, on->tabSwitches, off->tabSwitches, on->tabLoopCpuPerMin, off->tabLoopCpuPerMin,
        ratio(on->tabLoopCpuPerMin, off->tabLoopCpuPerMin));
    if (on->iconified && off->iconified)
        std::printf("real app, iconified: CPU %.3f s/min on, %.3f s/min off (ratio %.2f)\n", on->iconifiedCpuPerMin,
            off->iconifiedCpuPerMin, ratio(on->iconifiedCpuPerMin, off->iconifiedCpuPerMin));
    else
        std::printf("real app, iconified: not measured (the window manager did not iconify the window)\n");
    std::printf("real app, resident memory: %.1f MB on, %.1f MB off (ratio %.3f)\n", on->rssMb, off->rssMb,
        ratio(on->rssMb, off->rssMb));
    return 0;
}
