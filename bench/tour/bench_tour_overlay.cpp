// Frame time of a page under the tour overlay with a breathing spotlight,
// beside the same page with the tour off. Both runs keep the window drawing
// with one small spinning item, so the figures compare the overlay's share
// of a frame, not whether frames are drawn. Figures only; run under Xvfb.

#include "core/services/storage/storage_service.h"
#include "core/utils/clock.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/qml_engine.h"
#include "presentation/widgets/tour/tour_copy.h"
#include "presentation/widgets/tour/tour_overlay_controller.h"
#include "presentation/widgets/tour/tour_spotlight_items.h"
#include "presentation/widgets/tour/tour_stops.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "ui/controls/sheet_probe.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

// Both times stay 0 when no frame was seen, which main() relies on when it guards its ratios
// against a division by zero.
struct Figures
{
    double medianMs = 0;
    double p95Ms = 0;
    int frames = 0;
};

// Render time per frame: from the start of the scene sync to the swap.
Figures measure(QQuickView &view, int seconds)
{
    std::vector<double> times;
    QElapsedTimer frame;
    // With a threaded render loop both signals come from the render thread. Direct connections run
    // the lambdas right there, at the moment of the signal; a queued one would add the wait for
    // the GUI thread to every figure.
    QObject::connect(
        &view, &QQuickWindow::beforeSynchronizing, &view, [&] { frame.start(); }, Qt::DirectConnection);
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&] {
            // The first swap may belong to a frame whose sync came before these connections. The
            // timer has not been started then, and the swap is skipped.
            if (frame.isValid())
                times.push_back(frame.nsecsElapsed() / 1e6);
        },
        Qt::DirectConnection);
    QElapsedTimer run;
    // No exec() runs here, so the event loop is pumped by hand: animations and window updates
    // depend on it. The 5 ms limit brings control back often enough to notice the end of the run.
    run.start();
    while (run.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The lambdas hold references to the locals above, so they must be cut off before this
    // function returns; the second run connects its own.
    QObject::disconnect(&view, &QQuickWindow::beforeSynchronizing, &view, nullptr);
    QObject::disconnect(&view, &QQuickWindow::frameSwapped, &view, nullptr);
    Figures f;
    f.frames = int(times.size());
    if (times.empty())
        return f;
    std::sort(times.begin(), times.end());
    // Indexes into the sorted times: 240 frames give 120 for the median (the upper of the middle
    // two) and 240 * 95 / 100 = 228 for p95.
    f.medianMs = times[times.size() / 2];
    f.p95Ms = times[std::min(times.size() - 1, times.size() * 95 / 100)];
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCoro::waitFor(TourCopy::load());
    test::TempDir dir;
    StorageService storage(dir.path(), Clock::system(), nullptr);
    test::runUntilDone(storage.initialize());
    TourProvider tour(&storage, nullptr);

    QQuickView view;
    configureQmlEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(view.engine(), QUrl::fromLocalFile(QStringLiteral(TOUR_FIXTURE_QML)));
    QStringList keys;
    for (const TourAnchorKey &key : tourAnchorKeys())
        keys << key.label;
    // Passed as an initial property, the list is already there when the fixture's bindings are
    // first evaluated; a setProperty() after creation would come too late for that.
    QObject *root = component.createWithInitialProperties({ { "keys", keys } });
    if (!root) {
        std::fprintf(stderr, "fixture did not load: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    view.setContent(QUrl(), &component, root);
    // Keeps frames coming in both runs.
    QQmlComponent spinner(view.engine());
    spinner.setData("import QtQuick\nRectangle { width: 4; height: 4; color: \"white\";"
                    " RotationAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite } }",
        QUrl());
    auto *spin = qobject_cast<QQuickItem *>(spinner.create());
    // An item made by create() has no visual parent, and without one it is never drawn.
    spin->setParentItem(view.contentItem());
    view.resize(1440, 900);
    view.show();
    auto *controller = root->property("controller").value<TourOverlayController *>();
    controller->setTourObject(&tour);
    QElapsedTimer settle;
    // Half a second of frames goes unmeasured, so the work of the first ones does not land in the
    // figures.
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    // The run without the tour has to come first, as nothing below stops the tour once it has
    // started.
    const Figures without = measure(view, 4);
    tour.maybeStart();
    tour.next(); // stop 1: one hole, below-anchor card
    settle.restart();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const Figures with = measure(view, 4);
    int blurs = 0;
    // Tells a true count of 0 from layers that were not found: the cast gives null for a missing
    // item as well as for one of another type.
    bool found = false;
    for (const char *name : { "tourSpotlight.wideGlow", "tourSpotlight.nearGlow" }) {
        if (const auto *glow
            = qobject_cast<TourGlowLayer *>(sheet_probe::findItem(view.contentItem(), QString::fromLatin1(name)))) {
            blurs += glow->blurCount();
            found = true;
        }
    }

    std::printf("tour overlay, 1440x900, stop 1 (one hole), 4 s each\n");
    std::printf("  tour off:            median %6.2f ms  p95 %6.2f ms  (%d frames)\n", without.medianMs, without.p95Ms,
        without.frames);
    std::printf(
        "  breathing spotlight: median %6.2f ms  p95 %6.2f ms  (%d frames)\n", with.medianMs, with.p95Ms, with.frames);
    // Above 1 the overlay costs time: 4 ms without and 5 ms with it print 1.25. A printed 0 means
    // the run without the tour has no figure.
    std::printf("  ratio (median): %.2f  ratio (p95): %.2f\n",
        without.medianMs > 0 ? with.medianMs / without.medianMs : 0,
        without.p95Ms > 0 ? with.p95Ms / without.p95Ms : 0);
    std::printf("  glow blurs during the breathing run: %d (cached: a frame only changes opacity)%s\n", blurs,
        found ? "" : " [glow layers not found]");
    // The scene goes first, while the tour handed to its controller and the QML engine are still
    // alive.
    delete root;
    return 0;
}
