// Frame figures of the performance profile tab over the sample player
// (tests/fixtures/sample_backend/profile.json, served by a repository that
// cuts its trend to the number of games asked for), each against a bare Qt
// Quick page of the same window size, content height and item count: the
// time from one scroll step, and from one switch of the trend between 20 and
// 50 games, to the presented frame that shows it (median, p95). Continuous
// animations are at rest (the window counts as in the background), so a
// figure is the cost of the change. Then the preload of the trend's 50
// analyses (the sample's own documents, a repository that answers at once):
// the longest time the UI thread stood still, against a goal of 16 ms.
// Run it on a display (xvfb-run on a headless machine, llvmpipe for GL).

#include "core/services/window_focus/app_lifecycle.h"
#include "core/utils/icon_helpers.h"
#include "core/utils/json.h"
#include "data/models/pga_detailed/pga_document_reader.h"
#include "data/repositories/player_stats_repository.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/performance/performance_screen_controller.h"
#include "support/fake_player_stats_repository.h"
#include "support/frame_bench.h"
#include "support/manual_clock.h"
#include "support/scripted_pga_repository.h"
#include "support/task_probe.h"
#include "support/ui_thread_gap.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr int kTransitions = 20;
constexpr int kPreloads = 5;
constexpr int kTrendLimits[] = { 20, 50 };
constexpr qint64 kMaxFixtureBytes = 8 * 1024 * 1024;
const QString kPlayer = QStringLiteral("76561198000000042");

// The tab as the shell hosts it: as tall as its content, in a flickable.
const QByteArray kScreenPage = R"(
import QtQuick
import Quorvalis.Ui
Rectangle {
    color: "#04080E"
    Flickable {
        id: flick
        objectName: "flick"
        anchors.fill: parent
        contentHeight: Math.max(height, screen.implicitHeight)
        PerformanceScreen {
            id: screen
            width: flick.width
            height: Math.max(flick.height, implicitHeight)
            location: "/performance-profile"
        }
    }
}
)";

// The bare page's stand-in for the trend: as many dots as games shown.
const QByteArray kBareTrend = R"(
import QtQuick
Rectangle {
    id: root
    property int dots: 20
    color: "#04080E"
    Repeater {
        model: root.dots
        Rectangle {
            required property int index
            x: 40 + index * (root.width - 80) / Math.max(1, root.dots - 1) - 4
            y: 300 + 120 * Math.sin(index / 3)
            width: 8
            height: 8
            radius: 4
            color: "#3D8BFF"
        }
    }
}
)";

std::optional<QByteArray> readCapped(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFixtureBytes)
        return std::nullopt;
    return file.readAll();
}

// The sample's profile, its trend cut to the games asked for; each cut read
// ahead, as the app's own source decodes on a worker.
class SampleProfileRepository final : public PlayerStatsRepository
{
public:
    explicit SampleProfileRepository(Json document) : m_document(std::move(document)) { }

    std::shared_ptr<const PlayerStatsResponseModel> profileFor(int matchLimit)
    {
        auto &held = m_cuts[matchLimit];
        if (!held) {
            Json document = m_document;
            Json &trends = document["match_trends"];
            if (trends.is_array() && trends.size() > size_t(matchLimit))
                trends.erase(trends.begin() + matchLimit, trends.end());
            held = std::make_shared<const PlayerStatsResponseModel>(PlayerStatsResponseModel::fromJson(document));
        }
        return held;
    }

    QCoro::Task<PlayerStatsResult> getPlayerStats(QString, int matchLimit) override
    {
        co_return FakePlayerStatsRepository::found(profileFor(matchLimit));
    }
    QCoro::Task<std::shared_ptr<const PlayerStatsResponseModel>> getCachedPlayerStats(QString) override
    {
        co_return std::shared_ptr<const PlayerStatsResponseModel>();
    }

private:
    Json m_document;
    std::map<int, std::shared_ptr<const PlayerStatsResponseModel>> m_cuts;
};

// The flickable that scrolls the tab: one of the screen's own when it has
// one with more to scroll than the page's.
QQuickItem *scroller(QQuickItem *root)
{
    QQuickItem *best = sheet_probe::findItem(root, QStringLiteral("flick"));
    const auto room = [](QQuickItem *flick) { return flick->property("contentHeight").toReal() - flick->height(); };
    std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
        if (item->inherits("QQuickFlickable") && item->isVisible() && room(item) > room(best))
            best = item;
        for (QQuickItem *child : item->childItems())
            visit(child);
    };
    visit(root);
    return best;
}

// Trend switches back and forth, each timed to the frame that shows it,
// each past the chart's own short animation between data sets.
Figures trendSwitches(QQuickWindow *window, const std::function<void(int)> &show, const std::function<bool(int)> &shown)
{
    const auto games = [](int i) { return kTrendLimits[i % 2]; };
    return repeatUntilShown(
        window, kTransitions, [&](int i) { show(games(i)); }, [&](int i) { return shown(games(i)); }, 400);
}

// The preload of the trend's analyses, each time by a provider that holds
// none yet: the longest UI-thread gap of each.
void preloadGaps(const QStringList &ids)
{
    QHash<QString, std::shared_ptr<const PGADetailsModel>> documents;
    for (const QString &id : ids) {
        const std::optional<QByteArray> bytes
            = readCapped(QStringLiteral(QUORVALIS_PGA_SAMPLE_DIR "/") + id + QStringLiteral(".json"));
        const PGADecodeResult decoded = bytes ? decodePGADetails(*bytes) : PGADecodeResult {};
        if (decoded.document)
            documents.insert(id, decoded.document);
    }
    std::vector<double> gaps;
    int ringed = 0;
    for (int round = 0; round < kPreloads; ++round) {
        ManualClock clock;
        AppLifecycle lifecycle;
        lifecycle.dispatch(AppLifecycleState::resumed);
        auto repository = std::make_shared<ScriptedPgaRepository>();
        repository->documents = documents;
        PGADetailProvider provider(PGADetailProvider::Dependencies {
            [repository](const QString &, const QString &) { return repository; }, &clock, &lifecycle });
        provider.updateAuth(QStringLiteral("token"), kPlayer);
        UiThreadGapProbe gap;
        gap.start();
        auto outcome = startTask(provider.preloadTrendStatuses(ids));
        while (!outcome->done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        gaps.push_back(gap.stop());
        ringed = 0;
        for (const QString &id : ids) {
            const std::optional<PGATrendStatus> status = provider.trendStatusFor(id);
            ringed += status && status->pendingOrFailed;
        }
    }
    std::printf("trend preload: %lld ids (%lld analyses held), %d pending or failed\n", qlonglong(ids.size()),
        qlonglong(documents.size()), ringed);
    std::printf("trend preload longest UI-thread gap: median %.2f ms, worst %.2f ms of %d runs (goal < 16 ms)\n",
        percentile(gaps, 0.5), percentile(gaps, 1.0), kPreloads);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (!beginFrameBench("bench_profile_frames", kTransitions, "trend switches"))
        return 1;

    const std::optional<QByteArray> bytes = readCapped(QStringLiteral(QUORVALIS_SAMPLE_PROFILE));
    const std::optional<Json> document = bytes ? parseJson(*bytes) : std::nullopt;
    if (!document || !document->is_object()) {
        std::fprintf(stderr, "cannot read the sample profile %s\n", QUORVALIS_SAMPLE_PROFILE);
        return 1;
    }
    runUntilDone(HeroIconHelper::initialize());
    runUntilDone(RankIconHelper::initialize());
    runUntilDone(RoleIconHelper::initialize());

    auto repository = std::make_shared<SampleProfileRepository>(*document);
    for (const int games : kTrendLimits)
        repository->profileFor(games);
    PerformanceProvider provider(performanceDependencies(repository));
    provider.updateAuth(QStringLiteral("token"), true, kPlayer);
    PerformanceScreenController::installCollaborators({ &provider, {} });

    Figures scrolling, switching;
    int items = 0;
    qreal contentHeight = 0;
    {
        auto view = showPage(kScreenPage);
        if (!view)
            return 1;
        QElapsedTimer loading;
        loading.start();
        while (provider.state() != PlayerStatsState::loaded && loading.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (provider.state() != PlayerStatsState::loaded) {
            std::fprintf(stderr, "the screen never loaded the sample profile\n");
            return 1;
        }
        FrameProbe::settle(1500);
        QQuickItem *flick = scroller(view->rootObject());
        scrolling = scroll(view.get(), flick);
        items = countItems(view->contentItem());
        contentHeight = flick->property("contentHeight").toReal();
        switching = trendSwitches(
            view.get(), [&](int games) { startTask(provider.updateTrendData(games)); },
            [&](int games) {
                const auto profile = provider.playerStats();
                return !provider.isTrendLoading() && profile && profile->matchTrends->size() == size_t(games);
            });
    }
    std::printf("profile tab: %d items, content height %.0f px\n", items, contentHeight);
    const BareFigures bare = measureBare(items, std::max<qreal>(contentHeight, kWindow.height()), 1);
    Figures bareSwitching;
    {
        auto view = showPage(kBareTrend);
        if (!view)
            return 1;
        QObject *root = view->rootObject();
        bareSwitching = trendSwitches(
            view.get(), [root](int games) { root->setProperty("dots", games); }, [](int) { return true; });
    }
    print("bare", "scroll step", bare.scroll);
    print("bare", "trend switch", bareSwitching);
    print("profile tab", "scroll step", scrolling);
    print("profile tab", "trend switch", switching);
    printRatio("profile scroll", scrolling, bare.scroll);
    if (switching.missed < kTransitions)
        printRatio("20 <-> 50 switch", switching, bareSwitching);

    QStringList ids;
    for (const MatchTrendModel &trend : *repository->profileFor(50)->matchTrends)
        ids << trend.matchId;
    preloadGaps(ids);

    PerformanceScreenController::installCollaborators({});
    return 0;
}
