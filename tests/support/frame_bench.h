#pragma once

// What the frame benchmarks share: a change timed to the frame that shows
// it, repeated, and scrolling a flickable a wheel notch at a time, with the
// figures they print; and the bare Qt Quick page each screen is compared
// with, of the same window size, content height and item count.

#include "core/theme/font_registry.h"
#include "presentation/qml_engine.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "support/frame_probe.h"
#include "ui/controls/sheet_probe.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace quorvalis::test {

inline constexpr int kScrollSteps = 80;
inline constexpr int kFrameLimitMs = 500;
inline const QSize kWindow(1440, 900);

// What every frame bench does first: the app's fonts, continuous animations
// at rest (the window counts as in the background, so a figure is the cost
// of a change), and its heading line with the number of its own changes
// and what they are. False when the fonts cannot be had.
inline bool beginFrameBench(const char *name, int changes, const char *what)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!FontRegistry::registerAppFonts())
        return false;
    MotionEnvironment::instance().setForeground(false);
    std::printf("%s on %s, %dx%d, %d scroll steps, %d %s\n", name, qPrintable(QGuiApplication::platformName()),
        kWindow.width(), kWindow.height(), kScrollSteps, changes, what);
    return true;
}

// Rows of plain rectangles over the given content height, split into pages
// of which one shows at a time, as tabs do.
inline const QByteArray kBarePage = R"(
import QtQuick
Rectangle {
    id: root
    property int count: 0
    property int pages: 1
    property real pageHeight: 900
    property int current: 0
    property int perPage: Math.max(1, Math.floor(count / pages))
    color: "#04080E"
    Flickable {
        objectName: "flick"
        anchors.fill: parent
        contentHeight: root.pageHeight
        Repeater {
            model: root.pages
            Item {
                id: page
                required property int index
                width: root.width
                height: root.pageHeight
                visible: root.current === page.index
                Repeater {
                    model: root.perPage
                    Rectangle {
                        required property int index
                        readonly property int rows: Math.ceil(root.perPage / 8)
                        x: 16 + (index % 8) * (root.width - 32) / 8
                        y: Math.floor(index / 8) * root.pageHeight / rows
                        width: (root.width - 32) / 8 - 8
                        height: Math.max(2, root.pageHeight / rows - 4)
                        radius: 4
                        color: index % 2 ? "#102036" : "#141D29"
                    }
                }
            }
        }
    }
}
)";

struct Figures
{
    double median = 0;
    double p95 = 0;
    int missed = 0;
    // Off when the content fit its view and there was nothing to scroll.
    bool measured = true;
};

// `times` timed changes (1 to `times`), `pauseMs` apart, on a window that
// settled first; a change `measure` gives no time for (-1) is missed.
inline Figures timed(int times, const std::function<double(int)> &measure, int pauseMs)
{
    FrameProbe::settle(1000);
    Figures f;
    std::vector<double> samples;
    for (int i = 1; i <= times; ++i) {
        const double ms = measure(i);
        if (ms < 0)
            ++f.missed;
        else
            samples.push_back(ms);
        FrameProbe::settle(pauseMs);
    }
    f.median = percentile(samples, 0.5);
    f.p95 = percentile(samples, 0.95);
    return f;
}

inline Figures repeat(QQuickWindow *window, int times, const std::function<void(int)> &change, int pauseMs)
{
    FrameProbe probe(window, kFrameLimitMs);
    return timed(
        times, [&](int i) { return probe.timeToFrame([&] { change(i); }); }, pauseMs);
}

// The same for changes that show a frame or more late: timed until
// `shown(i)` holds and the frame after it.
inline Figures repeatUntilShown(QQuickWindow *window, int times, const std::function<void(int)> &change,
    const std::function<bool(int)> &shown, int pauseMs)
{
    FrameProbe probe(window, kFrameLimitMs);
    return timed(
        times, [&](int i) { return probe.timeToShownFrame([&] { change(i); }, [&] { return shown(i); }); }, pauseMs);
}

// Steps a flickable down and back between two content offsets, a wheel
// notch at a time.
inline Figures scrollBetween(QQuickWindow *window, QQuickItem *flick, qreal from, qreal to)
{
    const qreal range = to - from;
    if (range < 1)
        return Figures { 0, 0, 0, false };
    return repeat(
        window, kScrollSteps,
        [flick, from, range](int i) {
            const qreal phase = std::fmod(qreal(i) * 120, 2 * range);
            flick->setProperty("contentY", from + (phase <= range ? phase : 2 * range - phase));
        },
        20);
}

// The same over the flickable's whole range.
inline Figures scroll(QQuickWindow *window, QQuickItem *flick)
{
    return scrollBetween(window, flick, 0, flick->property("contentHeight").toReal() - flick->height());
}

inline int countItems(QQuickItem *item)
{
    int n = 1;
    for (QQuickItem *child : item->childItems())
        n += countItems(child);
    return n;
}

inline void print(const char *name, const char *what, const Figures &f)
{
    if (!f.measured) {
        std::printf("%-22s %s: the content fits the window, nothing to scroll\n", name, what);
        return;
    }
    std::printf("%-22s %s to frame: median %.2f ms, p95 %.2f ms", name, what, f.median, f.p95);
    if (f.missed > 0)
        std::printf(" (%d changes drew no frame within %d ms)", f.missed, kFrameLimitMs);
    std::printf("\n");
}

inline double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

inline void printRatio(const char *name, const Figures &real, const Figures &bare)
{
    if (!real.measured || !bare.measured)
        return;
    std::printf(
        "%-22s / bare: median x%.2f, p95 x%.2f\n", name, ratio(real.median, bare.median), ratio(real.p95, bare.p95));
}

inline std::unique_ptr<QQuickView> showView(const QUrl &source, const QVariantMap &initial = {})
{
    auto view = std::make_unique<QQuickView>();
    configureQmlEngine(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(kWindow);
    view->setInitialProperties(initial);
    view->setSource(source);
    if (view->status() != QQuickView::Ready) {
        for (const QQmlError &error : view->errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return nullptr;
    }
    view->show();
    return view;
}

// A page made from QML text, sized to the window and shown; none (with its
// errors printed) when it does not build.
inline std::unique_ptr<QQuickView> showPage(const QByteArray &qml, const QVariantMap &initial = {})
{
    auto view = std::make_unique<QQuickView>();
    configureQmlEngine(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(kWindow);
    auto *component = new QQmlComponent(view->engine(), view.get());
    component->setData(qml, QUrl());
    QObject *root = component->createWithInitialProperties(initial);
    if (!root) {
        for (const QQmlError &error : component->errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return nullptr;
    }
    view->setContent(QUrl(), component, root);
    view->show();
    return view;
}

// The bare page with the real page's content height and item count; shows
// it and measures the same changes.
struct BareFigures
{
    Figures scroll;
    Figures switches;
};

inline void showBare(QQuickView &view, int count, qreal pageHeight, int pages)
{
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(kWindow);
    auto *component = new QQmlComponent(view.engine(), &view);
    component->setData(kBarePage, QUrl());
    view.setContent(QUrl(), component,
        component->createWithInitialProperties({ { QStringLiteral("count"), count }, { QStringLiteral("pages"), pages },
            { QStringLiteral("pageHeight"), pageHeight } }));
    view.show();
}

// With `switches` between the pages when there are several.
inline BareFigures measureBare(int count, qreal pageHeight, int pages, int switches = 0)
{
    QQuickView view;
    showBare(view, count, pageHeight, pages);
    BareFigures f;
    auto *root = view.rootObject();
    f.scroll = scroll(&view, sheet_probe::findItem(root, QStringLiteral("flick")));
    if (pages > 1)
        f.switches = repeat(
            &view, switches, [root](int i) { root->setProperty("current", i % 2); }, 150);
    return f;
}

} // namespace quorvalis::test
