// Frame figures of the game analysis tab over a history of 200 matches
// served 20 a page by a repository that answers at once: the time from one
// wheel step of the match table to the presented frame that shows it, first
// down from the top while the table asks for each next page as it nears its
// end (until all 200 are in), then over all 200 rows; and from pointer moves
// from point to point of the recent matches graph (each shows its tooltip);
// against a bare Qt Quick page with a plain 200-row ListView. And the time
// from a switch to the tab (its page made anew, the history held) to the
// frame that shows its content, and back to the tab kept alive (as the shell
// keeps a visited tab), against a bare StackLayout of two pages.
// Median and p95; continuous animations are at rest (the window counts as in
// the background). Run it on a display (xvfb-run on a headless machine,
// llvmpipe for GL).

#include "data/repositories/game_analysis_repository.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/screens/game_analysis/game_analysis_controller.h"
#include "support/frame_bench.h"
#include "support/task_probe.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr int kMatches = 200;
constexpr int kSwitches = 20;
constexpr int kHovers = 40;
const QString kPlayer = QStringLiteral("76561198000000042");

// The tab as the shell hosts it: made on the visit while `current` is 1, or
// once and then kept alive behind the other tab with `keepAlive`.
const QByteArray kScreenPage = R"(
import QtQuick
import Quorvalis.Ui
Rectangle {
    id: root
    property int current: 1
    property bool keepAlive: false
    color: "#04080E"
    Rectangle {
        anchors.fill: parent
        visible: root.current === 0
        color: "#102036"
    }
    Flickable {
        id: flick
        objectName: "flick"
        anchors.fill: parent
        visible: root.current === 1
        contentHeight: Math.max(height, page.item ? page.item.implicitHeight : 0)
        Loader {
            id: page
            objectName: "tabLoader"
            width: flick.width
            active: root.keepAlive || root.current === 1
            source: "qrc:/qt/qml/Quorvalis/Ui/presentation/screens/game_analysis/GameAnalysisScreen.qml"
        }
    }
}
)";

const QByteArray kBareList = R"(
import QtQuick
Rectangle {
    color: "#04080E"
    ListView {
        objectName: "flick"
        anchors.fill: parent
        anchors.margins: 24
        model: 200
        delegate: Rectangle {
            required property int index
            width: ListView.view.width
            height: 72
            color: hover.hovered ? "#1A2A44" : index % 2 ? "#102036" : "#141D29"
            HoverHandler { id: hover }
            Text { anchors.centerIn: parent; text: "Match " + parent.index; color: "white" }
        }
    }
}
)";

const QByteArray kBareStack = R"(
import QtQuick
import QtQuick.Layouts
Rectangle {
    id: root
    property int current: 1
    color: "#04080E"
    StackLayout {
        anchors.fill: parent
        currentIndex: root.current
        Rectangle { color: "#102036" }
        Rectangle { color: "#141D29" }
    }
}
)";

GameAnalysisMatchModel matchAt(int i)
{
    GameAnalysisMatchModel m;
    m.matchId = QString::number(8100000000LL - i);
    m.heroId = 1 + i % 100;
    m.heroName = QStringLiteral("Hero %1").arg(i);
    m.role = QStringLiteral("carry");
    m.result = i % 3 ? QStringLiteral("won") : QStringLiteral("lost");
    m.duration = QStringLiteral("41:07");
    m.kda = QStringLiteral("10/2/7");
    m.netWorth = 12000 + i;
    m.quorvalisScore = 4.0 + i % 6;
    m.startTime = 1766700000 - i * 5400;
    m.coached = i % 2 == 0;
    m.isRadiant = i % 2 == 1;
    m.status = QStringLiteral("completed");
    return m;
}

class PagedHistory final : public GameAnalysisRepository
{
public:
    QCoro::Task<GameAnalysisResult> getGameAnalysis(QString) override { co_return page(0, 20); }
    QCoro::Task<GameAnalysisResult> refreshGameAnalysis(QString) override { co_return page(0, 20); }
    QCoro::Task<GameAnalysisResult> getGameAnalysisPage(QString, qint64 limit, qint64 offset) override
    {
        co_return page(offset, limit);
    }

private:
    static GameAnalysisResult page(qint64 offset, qint64 limit)
    {
        auto model = std::make_shared<GameAnalysisResponseModel>();
        for (qint64 i = offset; i < std::min<qint64>(offset + limit, kMatches); ++i)
            model->matches.push_back(matchAt(int(i)));
        model->pagination = { offset + limit < kMatches, limit, offset, kMatches };
        model->totalMatches = kMatches;
        return { std::move(model), nullptr };
    }
};

void waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Pointer moves from point to point, each timed to the frame that shows it.
Figures hovers(QQuickWindow *window, const QList<QPointF> &points)
{
    if (points.isEmpty())
        return Figures { 0, 0, kHovers, false };
    return repeat(
        window, kHovers, [&](int i) { QTest::mouseMove(window, points.at(i % points.size()).toPoint()); }, 60);
}

// Points across an item, each a quarter of its height above or below the
// last (a plain row's hover changes with every move).
QList<QPointF> across(QQuickItem *item)
{
    QList<QPointF> points;
    if (!item || item->width() <= 0 || item->height() <= 0)
        return points;
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (int i = 0; i < 20; ++i)
        points << QPointF(box.left() + box.width() * (0.05 + 0.9 * i / 19.0),
            box.top() + box.height() * (i % 2 ? 0.75 : 0.25));
    return points;
}

// The centres of the graph's hover targets, one per match point.
QList<QPointF> graphPoints(QQuickItem *root)
{
    QList<QPointF> points;
    for (int i = 0; i < 20; ++i) {
        QQuickItem *target = sheet_probe::findItem(root, QStringLiteral("recent-hover-target-%1").arg(i));
        if (target && target->isVisible())
            points << target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    }
    return points;
}

// The page's flickable scrolled so that `item` stands near the top.
void bringIntoView(QQuickItem *flick, QQuickItem *item)
{
    auto *content = flick ? flick->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!content || !item)
        return;
    const qreal room = flick->property("contentHeight").toReal() - flick->height();
    flick->setProperty("contentY", std::clamp(item->mapToItem(content, QPointF(0, 0)).y() - 40, 0.0, std::max(0.0, room)));
    FrameProbe::settle(500);
}

// Wheel steps down the table from its top while its edge asks for the next
// pages, until every page is in and the end is reached; at the end while a
// page is due the step wiggles by a pixel, as a wheel at the edge does.
Figures scrollWhileLoading(QQuickWindow *window, QQuickItem *list, GameAnalysisProvider &provider, int &steps)
{
    list->setProperty("contentY", list->property("originY"));
    FrameProbe probe(window, kFrameLimitMs);
    FrameProbe::settle(1000);
    Figures f;
    std::vector<double> samples;
    for (steps = 0; steps < 4000; ++steps) {
        const qreal origin = list->property("originY").toReal();
        const qreal end = origin + list->property("contentHeight").toReal()
            + list->property("bottomMargin").toReal() - list->height();
        const qreal y = list->property("contentY").toReal();
        if (!provider.hasMore() && !provider.isLoadingMore() && y >= end - 1)
            break;
        const qreal next = y >= end - 1 ? (steps % 2 ? end : end - 1) : std::min(y + 120, end);
        const double ms = probe.timeToFrame([&] { list->setProperty("contentY", next); });
        if (ms < 0)
            ++f.missed;
        else
            samples.push_back(ms);
        FrameProbe::settle(20);
    }
    f.median = percentile(samples, 0.5);
    f.p95 = percentile(samples, 0.95);
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (!beginFrameBench("bench_analysis_frames", kSwitches, "tab switches"))
        return 1;
    auto repository = std::make_shared<PagedHistory>();
    GameAnalysisProvider provider(
        GameAnalysisProvider::Dependencies { [repository](const QString &) { return repository; } }, nullptr);
    provider.updateAuth(QStringLiteral("token"), kPlayer);
    GameAnalysisController::Collaborators collaborators { &provider, nullptr, nullptr, nullptr };
    GameAnalysisController::installCollaborators(collaborators);

    Figures loadingScroll, scrolling, hovering, switching, returning;
    int rows = 0;
    int loadingSteps = 0;
    {
        auto view = showPage(kScreenPage);
        if (!view)
            return 1;
        waitFor([&] { return provider.state() == GameAnalysisState::loaded; }, 10000);
        if (provider.state() != GameAnalysisState::loaded) {
            std::fprintf(stderr, "the tab never loaded the history\n");
            return 1;
        }
        FrameProbe::settle(1500);
        QQuickItem *list = sheet_probe::findItem(view->rootObject(), QStringLiteral("table-rows"));
        if (!list) {
            std::fprintf(stderr, "no match table\n");
            return 1;
        }
        // The page scrolled to the table, as a player wheels it there.
        QQuickItem *pageFlick = sheet_probe::findItem(view->rootObject(), QStringLiteral("flick"));
        bringIntoView(pageFlick, sheet_probe::findItem(view->rootObject(), QStringLiteral("gaMatchesTable")));
        loadingScroll = scrollWhileLoading(view.get(), list, provider, loadingSteps);
        rows = int(provider.allMatches().size());
        scrolling = scroll(view.get(), list);
        bringIntoView(pageFlick, sheet_probe::findItem(view->rootObject(), QStringLiteral("gaRecentMatchesGraph")));
        hovering = hovers(view.get(), graphPoints(view->rootObject()));
        QObject *root = view->rootObject();
        switching = repeatUntilShown(
            view.get(), kSwitches, [root](int i) { root->setProperty("current", i % 2); },
            [&](int i) {
                return i % 2 == 0 || sheet_probe::findItem(view->rootObject(), QStringLiteral("gaMatchesTable"));
            },
            300);
        // The shell keeps a visited tab: back to it is a change of what shows.
        root->setProperty("current", 1);
        root->setProperty("keepAlive", true);
        FrameProbe::settle(1000);
        returning = repeat(view.get(), kSwitches, [root](int i) { root->setProperty("current", i % 2); }, 300);
    }
    Figures bareScrolling, bareHovering, bareSwitching;
    {
        auto view = showPage(kBareList);
        if (!view)
            return 1;
        QQuickItem *list = sheet_probe::findItem(view->rootObject(), QStringLiteral("flick"));
        bareScrolling = scroll(view.get(), list);
        bareHovering = hovers(view.get(), across(list));
    }
    {
        auto view = showPage(kBareStack);
        if (!view)
            return 1;
        QObject *root = view->rootObject();
        bareSwitching = repeat(view.get(), kSwitches, [root](int i) { root->setProperty("current", i % 2); }, 300);
    }
    std::printf("history: %d matches loaded through the table in %d wheel steps\n", rows, loadingSteps);
    print("bare", "scroll step", bareScrolling);
    print("bare", "pointer move", bareHovering);
    print("bare", "tab switch", bareSwitching);
    print("analysis tab", "table step, pages loading", loadingScroll);
    print("analysis tab", "table scroll step", scrolling);
    if (hovering.measured)
        print("analysis tab", "graph pointer move", hovering);
    else
        std::printf("analysis tab           graph pointer move: no graph on the page\n");
    print("analysis tab", "tab switch, page made", switching);
    print("analysis tab", "tab switch, page kept", returning);
    printRatio("table loading scroll", loadingScroll, bareScrolling);
    printRatio("table scroll", scrolling, bareScrolling);
    if (hovering.measured)
        printRatio("graph hover", hovering, bareHovering);
    printRatio("tab switch, page made", switching, bareSwitching);
    printRatio("tab switch, page kept", returning, bareSwitching);
    GameAnalysisController::installCollaborators({});
    return 0;
}
