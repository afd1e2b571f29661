// Hibernate and wake cycles of a real window under openbox on a display of
// its own. Prints how many cycles ended in a wrong state (seen from outside
// through the window manager and from the host's own state), the median and
// 90th-percentile sequence times, and the host's CPU time per minute while
// hibernated and while awake with its animation running.
//
// Usage: bench_hibernation [cycles (200)] [of them with the game in front (40)] [CPU seconds (15)]

#include "support/x11_desktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using quorvalis::test::ChildProcess;
using quorvalis::test::X11Desktop;

namespace {

// The sequence's own time in milliseconds, or -1 when it did not answer.
double sequence(ChildProcess &host, const QString &command)
{
    // An answer such as "done 184.5" gives 184.5. A failure is -1, which no real duration can be,
    // so callers test for >= 0.
    const QString answer = host.ask(command, 10000);
    return answer.startsWith(u"done ") ? answer.mid(5).toDouble() : -1;
}

// User plus system CPU seconds of a process.
double cpuSeconds(qint64 pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // The process name stands in parentheses and may itself hold spaces or a ")", so the fields
    // are counted from the last ")".
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
        return -1;
    // Fields from the state (3 in proc(5)) on; utime and stime are 14 and 15.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    // Fields 3 to 13 are read and dropped, 14 and 15 added up. At 100 ticks a second, 250 user and
    // 50 system ticks make 3.0 seconds.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number >= 14)
            ticks += std::stoll(field);
    }
    return double(ticks) / double(::sysconf(_SC_CLK_TCK));
}

double cpuPerMinute(qint64 pid, int seconds)
{
    // Divides by the time really elapsed, as the wait may overrun: 0.30 s of CPU over 15000 ms is
    // 1.2 s per minute.
    const double before = cpuSeconds(pid);
    QElapsedTimer timer;
    timer.start();
    QTest::qWait(seconds * 1000);
    const double after = cpuSeconds(pid);
    return (after - before) * 60000.0 / double(timer.elapsed());
}

// Takes a copy, so that sorting leaves the caller's order alone. The nearest rank is used without
// interpolation: for 160 values p = 0.9 gives 143.6, hence index 143, and the median is index 80.
// An empty list gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

void printTimes(const char *name, const std::vector<double> &values)
{
    // A group can be empty, for instance when every cycle has the game in front, and max_element
    // must not be dereferenced then.
    std::printf("  %-28s n=%3zu  median %7.1f ms  p90 %7.1f ms  max %7.1f ms\n", name, values.size(),
        percentile(values, 0.5), percentile(values, 0.9),
        values.empty() ? 0.0 : *std::max_element(values.begin(), values.end()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 200;
    // Capped at the number of cycles: 10 cycles with the default of 40 all run under the game.
    const int underGame = std::min(cycles, argc > 2 ? std::atoi(argv[2]) : 40);
    const int cpuWindow = argc > 3 ? std::atoi(argv[3]) : 15;

    X11Desktop desktop;
    QString error;
    if (!desktop.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QString hostWindow;
    QString gameWindow;
    std::unique_ptr<ChildProcess> host = desktop.startClient(QStringLiteral(HIBERNATION_WINDOW_HOST), &hostWindow);
    std::unique_ptr<ChildProcess> game;
    // The window must hold the focus before the first cycle, which expects to find it active again
    // after the wake.
    if (!host || !desktop.activate(hostWindow)) {
        std::fprintf(stderr, "the window host did not come up\n");
        return 1;
    }

    std::vector<double> hibernateMs;
    std::vector<double> wakeMs;
    std::vector<double> wakeUnderGameMs;
    int wrongHibernated = 0;
    int wrongAwake = 0;
    for (int i = 0; i < cycles; ++i) {
        const bool gameInFront = i >= cycles - underGame;
        if (gameInFront && !game) {
            game = desktop.startClient(QStringLiteral(FOREGROUND_STAND_IN), &gameWindow);
            if (!game) {
                std::fprintf(stderr, "the stand-in did not start\n");
                return 1;
            }
        }
        // A failed activation counts as a wrong wake, and the cycle still runs.
        if (gameInFront && !desktop.activate(gameWindow))
            ++wrongAwake;

        // A sequence without an answer adds no time, but its cycle is counted as wrong below.
        const double h = sequence(*host, QStringLiteral("hibernate"));
        if (h >= 0)
            hibernateMs.push_back(h);
        // The window manager acts asynchronously, so the iconic state is polled for up to 3
        // seconds. Only then is the host asked, and both views must agree.
        const bool hibernated = h >= 0 && X11Desktop::waitFor([&] { return desktop.isIconic(hostWindow); }, 3000)
            && host->ask(QStringLiteral("state")).startsWith(u"hibernating hidden");
        wrongHibernated += hibernated ? 0 : 1;

        const double w = sequence(*host, QStringLiteral("wake"));
        if (w >= 0)
            (gameInFront ? wakeUnderGameMs : wakeMs).push_back(w);
        // With the game in front, the window has to come back without taking the focus and flash
        // instead; otherwise it must be active and not flash.
        const QString expected = gameInFront ? QStringLiteral("awake inactive flashing=1 active=0")
                                             : QStringLiteral("awake resumed flashing=0 active=1");
        // All the conditions must hold in the same poll. The attention hint is compared with
        // gameInFront, so it is required under the game and forbidden without it.
        const bool awake = w >= 0
            && X11Desktop::waitFor(
                [&] {
                    return !desktop.isIconic(hostWindow) && host->ask(QStringLiteral("state")).startsWith(expected)
                        && desktop.activeWindow() == (gameInFront ? gameWindow : hostWindow)
                        && desktop.netWmState(hostWindow).contains(u"_NET_WM_STATE_DEMANDS_ATTENTION") == gameInFront;
                },
                3000);
        wrongAwake += awake ? 0 : 1;
    }

    // The player comes back to the window, then closes the game.
    if (!desktop.activate(hostWindow))
        std::fprintf(stderr, "the window did not take the focus back: %s vs %s, %s\n", qPrintable(desktop.activeWindow()), qPrintable(hostWindow), qPrintable(host->ask(QStringLiteral("state"))));
    // The game is closed and a second passes before measuring, so that the change of focus is not
    // charged to the awake figure.
    game.reset();
    QTest::qWait(1000);
    const QString awakeState = host->ask(QStringLiteral("state"));
    const double awakeCpu = cpuPerMinute(host->pid(), cpuWindow);
    // The return value is not needed here: the state read below is printed beside the CPU figure
    // and shows what was measured.
    sequence(*host, QStringLiteral("hibernate"));
    QTest::qWait(1000);
    const QString hibernatedState = host->ask(QStringLiteral("state"));
    const double hibernatedCpu = cpuPerMinute(host->pid(), cpuWindow);

    std::printf("hibernation: %d hibernate/wake cycles under openbox (%d with the game's window in front)\n", cycles,
        underGame);
    std::printf("  wrong end states             %d (after hibernate %d, after wake %d)\n", wrongHibernated + wrongAwake,
        wrongHibernated, wrongAwake);
    printTimes("hibernate", hibernateMs);
    printTimes("wake, nobody in front", wakeMs);
    printTimes("wake, the game in front", wakeUnderGameMs);
    std::printf("  CPU per minute awake         %.2f s over %d s (%s)\n", awakeCpu, cpuWindow, qPrintable(awakeState));
    std::printf("  CPU per minute hibernated    %.2f s over %d s (%s)\n", hibernatedCpu, cpuWindow,
        qPrintable(hibernatedState));
    // The host is a client of this display, so it goes before the desktop does.
    host.reset();
    desktop.end();
    // 2 means wrong end states and 1 a setup that did not come up; times and CPU figures do not
    // affect the code.
    return wrongHibernated + wrongAwake == 0 ? 0 : 2;
}
