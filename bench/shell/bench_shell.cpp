// Figures of the signed-in shell against a bare Qt Quick window that holds
// the same pages in a StackLayout: the time from a tab switch to the next
// presented frame (median, p95), the cost of one step of a 100-step resize,
// and the frames drawn in 10 idle seconds (the goal is none). Run it on a
// display (xvfb-run on a headless machine).

#include "support/frame_probe.h"
#include "ui/shell/shell_fixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

// Runs one routine, measure(), over two windows in turn, so their figures differ by what the
// windows hold and not by how they are driven. The caller passes a function that selects tab 0, 1
// or 2: the bare window sets a property, the shell goes through its router. Each run fills a
// Figures that print() writes out, and main() ends with the shell's figures divided by the bare
// window's.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr int kSwitches = 60;
constexpr int kResizeSteps = 100;
constexpr int kIdleMs = 10'000;
// A change with no frame in this time comes back from the probe as a negative value and is counted
// as missed.
constexpr int kFrameLimitMs = 2000;

// The alias on the root lets C++ switch pages by setting "current" on the window itself, without
// looking up the StackLayout.
const QByteArray kBareWindow = R"(
import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Quorvalis.Ui
Window {
    property alias current: stack.currentIndex
    width: 1440; height: 900; visible: true; color: "#04080E"
    StackLayout {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        PlaceholderPage { location: "/performance-profile" }
        PlaceholderPage { location: "/game-analysis" }
        PlaceholderPage { location: "/goals" }
    }
}
)";

struct Figures
{
    double switchMedian = 0;
    double switchP95 = 0;
    double resizeStep = 0;
    int idleFrames = 0;
    // Counts tab switches and resize steps together.
    int missedFrames = 0;
};

Figures measure(QQuickWindow *window, const std::function<void(int)> &selectTab)
{
    FrameProbe probe(window, kFrameLimitMs);
    FrameProbe::settle(1500);
    Figures f;
    std::vector<double> switches;
    // Starting at 1 gives tabs 1, 2, 0, 1 and so on, so no two switches in a row pick the same tab
    // and the first leaves page 0, where the bare window opens.
    for (int i = 1; i <= kSwitches; ++i) {
        const double ms = probe.timeToFrame([&] { selectTab(i % 3); });
        if (ms < 0)
            ++f.missedFrames;
        else
            switches.push_back(ms);
        FrameProbe::settle(60);
    }
    f.switchMedian = percentile(switches, 0.5);
    f.switchP95 = percentile(switches, 0.95);

    FrameProbe::settle(500);
    const QSize start = window->size();
    double total = 0;
    for (int i = 1; i <= kResizeSteps; ++i) {
        // Odd steps narrow the window and even steps shorten it, so each step asks for a new size.
        // From 1440x900, step 1 gives 1436x900, step 2 gives 1440x894 and step 41 wraps to
        // 1436x900.
        const QSize size(start.width() - (i % 2 ? 4 * i % 160 : 0), start.height() - (i % 2 ? 0 : 3 * i % 100));
        const double ms = probe.timeToFrame([&] { window->resize(size); });
        if (ms < 0)
            ++f.missedFrames;
        else
            total += ms;
    }
    f.resizeStep = total / kResizeSteps;
    window->resize(start);
    FrameProbe::settle(1500);

    // Taken after the settling pause, so frames from the last resize stay out of the idle count.
    const int before = probe.frames();
    FrameProbe::settle(kIdleMs);
    f.idleFrames = probe.frames() - before;
    return f;
}

void print(const char *name, const Figures &f)
{
    std::printf("%-6s tab switch to frame: median %.2f ms, p95 %.2f ms; resize step %.2f ms; idle frames in %d s: %d",
        name, f.switchMedian, f.switchP95, f.resizeStep, kIdleMs / 1000, f.idleFrames);
    if (f.missedFrames > 0)
        std::printf(" (%d changes drew no frame within %d ms)", f.missedFrames, kFrameLimitMs);
    std::printf("\n");
}

double ratio(double a, double b)
{
    // A zero baseline prints as x0.00 instead of dividing by zero.
    return b > 0 ? a / b : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    std::printf("bench_shell on %s, %d tab switches, %d resize steps\n", qPrintable(QGuiApplication::platformName()),
        kSwitches, kResizeSteps);

    Figures bare;
    {
        // The block destroys the engine and its window before the shell is built, so the two never
        // draw side by side.
        QQmlApplicationEngine engine;
        configureQmlEngine(engine);
        engine.loadData(kBareWindow);
        auto *window
            = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        if (!window)
            return 1;
        bare = measure(window, [window](int tab) { window->setProperty("current", tab); });
        print("bare", bare);
    }

    Figures shell;
    {
        // Same order as the pages in kBareWindow, so an index means the same page in both runs.
        static const char *const kTabs[] = { "/performance-profile", "/game-analysis", "/goals" };
        Shell s;
        if (!s.window)
            return 1;
        s.signIn();
        Router *router = s.app->router();
        shell = measure(s.window, [router](int tab) { router->go(QString::fromLatin1(kTabs[tab])); });
        print("shell", shell);
    }

    std::printf("shell / bare: tab switch median x%.2f, p95 x%.2f; resize step x%.2f; idle frames %d (goal 0) against "
                "%d\n",
        ratio(shell.switchMedian, bare.switchMedian), ratio(shell.switchP95, bare.switchP95),
        ratio(shell.resizeStep, bare.resizeStep), shell.idleFrames, bare.idleFrames);
    return 0;
}
