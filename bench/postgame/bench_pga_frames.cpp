// Frame figures of the post-game analysis page (a held document, debrief and
// scorecard tabs) and of the session-end cards, each against a bare Qt Quick
// page of the same window size, content height and item count: the time from
// one scroll step or one tab switch to the next presented frame (median,
// p95). Sweeps and swaps are at rest, so a figure is the cost of the change,
// not of an animation. Run it on a display (xvfb-run on a headless machine).

#include "core/services/window_focus/app_lifecycle.h"
#include "core/utils/icon_helpers.h"
#include "data/models/pga_detailed/pga_document_reader.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/pga_detail/pga_debrief_controller.h"
#include "presentation/screens/pga_detail/pga_detail_controller.h"
#include "presentation/screens/pga_detail/pga_scorecard_controller.h"
#include "presentation/screens/pga_detail/pga_scorecard_visits.h"
#include "presentation/screens/pga_detail/phase_views/phase_blocks.h"
#include "presentation/screens/pga_detail/phase_views/phase_role_views.h"
#include "presentation/screens/session/session_match_card_controller.h"
#include "presentation/screens/session/session_match_data.h"
#include "support/frame_bench.h"
#include "support/manual_clock.h"
#include "support/sample_match_end.h"
#include "support/scripted_pga_repository.h"
#include "support/task_probe.h"
#include "ui/controls/sheet_probe.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <vector>

// Loads sample matches through one provider backed by a scripted repository, shows the real QML
// sheets in a window and times each change to its frame. Each measured sheet lives in its own
// block: the block takes the figures, item count, content height or tile places, then closes the
// window, and the bare counterpart is built from those values. So the real page has to be measured
// before its bare one. The controllers behind the sheets read collaborators installed in main,
// which must be in place before the first sheet is shown and are cleared before the provider goes.
// The panel spec builds at the end are timed without a window.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// Shared by the real tab switches and the bare page's, so both medians and p95s rest on the same
// number of samples.
constexpr int kSwitches = 40;
const QString kPlayer = QStringLiteral("76561198000000001");
const QString kMatch = QStringLiteral("7712345671");
// A match of its own, so that the graph series reach only the sparkline sweep. The page opened for
// kMatch is scrolled with no series filled in.
const QString kGraphsMatch = QStringLiteral("7712345681");
constexpr int kSweepMoves = 1000;

// The base of the hand-made samples. Each call returns a fresh model, so a caller may change its
// match id, status or series without touching another sample. Whatever is not set here keeps the
// model's default, and laning is the only phase given.
std::shared_ptr<PGADetailsModel> document()
{
    auto d = std::make_shared<PGADetailsModel>();
    d->general_match_info.match_id = kMatch.toLongLong();
    d->general_match_info.radiant_score = 38;
    d->general_match_info.dire_score = 27;
    d->general_match_info.duration_display = QStringLiteral("43:00");
    d->general_match_info.lobby_type = QStringLiteral("ranked");
    d->general_match_info.game_mode = QStringLiteral("all_pick");
    d->hero_specific_info.hero = QStringLiteral("Anti-Mage");
    d->hero_specific_info.position = QStringLiteral("carry");
    d->hero_specific_info.player_team = QStringLiteral("Radiant");
    d->hero_specific_info.result = QStringLiteral("won");
    d->hero_specific_info.player_kills = 9;
    d->hero_specific_info.player_deaths = 3;
    d->hero_specific_info.player_assists = 7;
    d->hero_specific_info.start_time = 1741203660;
    d->hero_specific_info.quorvalis_score = 7.48;
    d->summary.text = QStringLiteral("Your farm carried the game: 612 GPM against a benchmark of 540.");
    AiPhase laning;
    laning.score = 6.0;
    d->ai_phase_analysis.laning = laning;
    return d;
}

// The pointer resting on one key-item tile after another, each rest lifting
// the tile and opening its tooltip, against a bare row of as many squares at
// the same places that only lighten under the pointer.
const QByteArray kBareItemRow = R"(
import QtQuick
Rectangle {
    id: root
    property var places: []
    color: "#04080E"
    Repeater {
        model: root.places
        Rectangle {
            required property var modelData
            readonly property bool hovered: area.containsMouse
            x: modelData.x
            y: modelData.y
            width: 48
            height: 48
            color: hovered ? "#1B2A3D" : "#0F1725"
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
            }
        }
    }
}
)";

// The real tiles and the bare squares get the same number of rests. It is a count of rests, not of
// rounds: with 11 tiles, 80 rests make seven full rounds and three tiles more.
constexpr int kItemRests = 80;

// Rests the pointer on the tiles in turn (at `at` inside each), each one
// time, until `shown` says the rest took (by default the tile's "hovered").
Figures sweepTiles(QQuickWindow *window, const std::vector<QQuickItem *> &tiles, QPointF at = QPointF(24, 24),
    const std::function<bool(std::size_t)> &shown = {})
{
    // Steps count from 1, so step 1 is tile 0, and with 11 tiles step 12 is tile 0 again. The
    // modulo needs at least one tile, which callers must see to.
    const auto tileOf = [&tiles](int i) { return std::size_t(i - 1) % tiles.size(); };
    // The place is mapped anew on every rest, so a tile that has shifted is still hit. The default
    // point (24, 24) is the middle of a 48 px square.
    return repeatUntilShown(
        window, kItemRests, [&](int i) { QTest::mouseMove(window, tiles[tileOf(i)]->mapToScene(at).toPoint()); },
        [&](int i) { return shown ? shown(tileOf(i)) : tiles[tileOf(i)]->property("hovered").toBool(); }, 40);
}

// The bare row of squares at the given places, swept as sweepTiles does.
Figures sweepBareRow(const QVariantList &places)
{
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(kWindow);
    QQmlComponent component(view.engine());
    component.setData(kBareItemRow, QUrl());
    // The places go in as initial properties, so the repeater has its model when the page is
    // completed and the squares exist by the time they are collected below.
    view.setContent(
        QUrl(), &component, component.createWithInitialProperties({ { QStringLiteral("places"), places } }));
    view.show();
    std::vector<QQuickItem *> squares;
    for (QQuickItem *child : view.rootObject()->childItems()) {
        // The repeater is itself a child item of the root. It has no "hovered" property, so this
        // test keeps it out of the sweep.
        if (child->property("hovered").isValid())
            squares.push_back(child);
    }
    return sweepTiles(&view, squares);
}

// The sample's key items: spread over the match, two at one time (one
// bought twice), one after the end, one unknown to the item table.
std::shared_ptr<PGADetailsModel> keyItemDocument()
{
    auto d = document();
    d->general_match_info.match_id = 7712345679;
    // 2580 s is the 43:00 shown as the duration. The Moon Shard at 2700 s therefore falls after
    // the end, while Power Treads and Blink Dagger share 540 s.
    d->general_match_info.duration_seconds = 2580;
    // The items go through the model's own JSON reader, and only the timing part of the resulting
    // model is kept. The rest of the base document stays as it was.
    d->key_items_timing = PGADetailsModel::fromJson(Json::parse(R"({"key_items_timing": {
        "Magic Wand": {"id": 36, "time": 290}, "Power Treads": {"id": 63, "time": 540},
        "Blink Dagger": {"id": 1, "time": 540, "count": 2}, "Battle Fury": {"id": 145, "time": 840},
        "Manta Style": {"id": 147, "time": 1260}, "Black King Bar": {"id": 116, "time": 1500},
        "Skull Basher": {"id": 143, "time": 1710}, "Butterfly": {"id": 139, "time": 2040},
        "Abyssal Blade": {"id": 208, "time": 2380}, "Relic of the Deep": {"id": 99999, "time": 2460},
        "Moon Shard": {"id": 247, "time": 2700}}})"))
                              .key_items_timing;
    return d;
}

void keyItemRow(test::ScriptedPgaRepository &repository, PGADetailProvider &provider)
{
    // The item table is loaded first, to the end, so that it is there when the sheet builds its
    // tiles.
    test::runUntilDone(KeyItemHelper::initialize());
    const QString match = QStringLiteral("7712345679");
    repository.documents.insert(match, keyItemDocument());
    // The sheet is given only a match id, so the provider must already hold the document when the
    // sheet opens. Otherwise loading would run into the measurement.
    test::runUntilDone(provider.loadPGADetails(match, kPlayer));

    Figures real;
    QVariantList places;
    {
        auto view = showView(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_PGA_QML_DIR "/DebriefSheet.qml")),
            { { QStringLiteral("matchId"), match }, { QStringLiteral("tabWidth"), kWindow.width() - 48 } });
        if (!view)
            return;
        // Lets the sheet finish its layout and first frames. Tile positions read earlier could
        // still change, and start-up work would count as hover cost.
        FrameProbe::settle(1500);
        std::vector<QQuickItem *> tiles;
        // Tiles are numbered from 0 without gaps, so the first missing name ends the list. The
        // row's length is not assumed from the document.
        for (int i = 0;; ++i) {
            QQuickItem *tile = sheet_probe::findItem(view->rootObject(), QStringLiteral("keyItems.tile%1").arg(i));
            if (!tile)
                break;
            tiles.push_back(tile);
            // Scene coordinates can be used as they are on the bare page, whose root fills a
            // window of the same size from the origin. Both sweeps thus cross the same points.
            const QPointF at = tile->mapToScene(QPointF(0, 0));
            places << QVariantMap { { QStringLiteral("x"), at.x() }, { QStringLiteral("y"), at.y() } };
        }
        if (tiles.empty()) {
            std::fprintf(stderr, "the debrief shows no key-item tiles\n");
            return;
        }
        std::printf("key-item row: %zu tiles, %d rests\n", tiles.size(), kItemRests);
        real = sweepTiles(view.get(), tiles);
    }
    const Figures bare = sweepBareRow(places);
    print("bare (item row)", "pointer rest", bare);
    print("key items", "pointer rest", real);
    printRatio("key-item sweep", real, bare);
}

// The pointer resting on one buyback marker after another of a late-game
// timeline, each rest moving the hover card to that death, against the bare
// row of squares at the markers' places. The timeline is drawn alone, as a
// phase block, on a page of the window's size.
const QByteArray kTimelinePage = R"(
import QtQuick
import Quorvalis.Ui
Rectangle {
    property var block: ({})
    color: AppColors.background
    PhaseLeafBlock {
        x: 24
        y: 120
        width: parent.width - 48
        block: parent.block
    }
}
)";

void buybackMarkerSweep()
{
    QList<PhaseDeath> deaths;
    // Deaths run from 1860 s to 3510 s, 150 s apart, all inside the 1800 to 3700 window passed
    // below. The first flag is set for deaths 0, 3, 6 and 9 and the second for 1, 5 and 9, so the
    // sample holds each flag alone, both together and neither.
    for (int i = 0; i < 12; ++i)
        deaths.append({ 1860 + 150 * i, i % 3 == 0, i % 4 == 1 });
    const PhaseBlock block = PhaseBlocks::buybackTimeline(deaths, 1800, 3700);
    Figures real;
    QVariantList places;
    {
        QQuickView view;
        // The engine is set up before the page's source is compiled, since that source imports the
        // application's own QML module.
        configureQmlEngine(*view.engine());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(kWindow);
        QQmlComponent component(view.engine());
        component.setData(kTimelinePage, QUrl());
        view.setContent(QUrl(), &component,
            component.createWithInitialProperties({ { QStringLiteral("block"), block.toVariant() } }));
        view.show();
        FrameProbe::settle(1000);
        std::vector<QQuickItem *> boxes;
        for (int i = 0; i < deaths.size(); ++i) {
            QQuickItem *box = sheet_probe::findItem(view.rootObject(), QStringLiteral("bb-box-%1").arg(i));
            if (!box) {
                // A missing marker ends the whole sweep: the rests are matched to deaths by index,
                // so a gap would pair later markers with the wrong death.
                std::fprintf(stderr, "the timeline shows no marker %d\n", i);
                return;
            }
            boxes.push_back(box);
            // The markers are pointed at 9 px in, the bare squares at 24 px in. Shifting the
            // square's corner by 24 puts both pointers on the same spot: a marker at x = 100 is
            // hit at 109, its square starts at 85, and 85 + 24 is 109.
            const QPointF at = box->mapToScene(QPointF(9, 9)) - QPointF(24, 24);
            places << QVariantMap { { QStringLiteral("x"), at.x() }, { QStringLiteral("y"), at.y() } };
        }
        // A rest counts once the card carries the text of that very death. A card still showing
        // the previous death does not pass, so the time includes the card's move.
        const auto cardShows = [&view, &deaths](std::size_t i) {
            QQuickItem *text = sheet_probe::findItem(view.rootObject(), QStringLiteral("bb-hover-text"));
            return text && text->property("text").toString() == PhaseBlocks::buybackHoverText(deaths.at(qsizetype(i)));
        };
        std::printf("buyback timeline: %zu markers, %d rests\n", boxes.size(), kItemRests);
        real = sweepTiles(&view, boxes, QPointF(9, 9), cardShows);
    }
    const Figures bare = sweepBareRow(places);
    print("bare (marker row)", "pointer rest", bare);
    print("buyback markers", "pointer rest", real);
    printRatio("buyback marker sweep", real, bare);
}

// The bare page with one box that follows the sweep, the least a tooltip
// that follows the pointer costs.
Figures sweepBare(int count, qreal pageHeight, int moves)
{
    QQuickView view;
    showBare(view, count, pageHeight, 1);
    QQmlComponent boxComponent(view.engine());
    boxComponent.setData("import QtQuick\nRectangle { width: 96; height: 50; color: \"#0F1725\" }", QUrl());
    // setParentItem sets only the visual parent, so the pointer here stays the owner. Being
    // declared after the view, the box is destroyed before it.
    std::unique_ptr<QObject> box(boxComponent.create());
    auto *boxItem = qobject_cast<QQuickItem *>(box.get());
    boxItem->setParentItem(view.rootObject());
    // The box goes from x = 200 to 350 over the whole sweep. With 1000 moves that is 0.15 px a
    // step, so each step changes the scene by very little.
    return repeat(
        &view, moves, [boxItem, moves](int i) { boxItem->setX(200 + 150.0 * i / moves); }, 2);
}

// The pointer sweeping the net worth sparkline of the debrief, left to
// right in sub-pixel steps: the time from each move to its frame, and how
// often the chart repainted for the samples it passed.
struct SweepFigures
{
    Figures frames;
    // The difference between the chart's paint counter after and before the sweep. Paints from
    // loading and from the pointer's entry are not in it.
    int repaints = 0;
    // How many different values hoverIndex took during the sweep, which is the ceiling the
    // repaints are printed against.
    int distinctIndices = 0;
    // Items in the window after the sweep, so the bare page can be filled with as many.
    int items = 0;
};

std::shared_ptr<PGADetailsModel> graphsDocument()
{
    auto d = document();
    d->general_match_info.match_id = kGraphsMatch.toLongLong();
    GraphInfo &g = d->graph_info;
    for (int i = 0; i < 40; ++i) {
        // The added 0, 120, 240, 360 gives the line an uneven slope while it keeps rising: sample
        // 3 is 1620, sample 4 is 1680 and sample 5 is 2220.
        g.net_worth.push_back(420 * i + (i % 4) * 120);
        g.xp.push_back(560 * i);
        g.gold.push_back(450 * i);
        // The benchmark has values for samples 0 to 20 and none for 21 to 39, so the sweep also
        // crosses a stretch where only the player's net worth is known.
        g.benchmark_net_worth.push_back(i <= 20 ? std::optional<qint64>(400 * i) : std::nullopt);
        g.benchmark_xp.push_back(540 * i);
        g.benchmark_gold.push_back(430 * i);
    }
    return d;
}

SweepFigures sweepSparkline(int moves)
{
    SweepFigures f;
    auto view = showView(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_PGA_QML_DIR "/DebriefSheet.qml")),
        { { QStringLiteral("matchId"), kGraphsMatch }, { QStringLiteral("tabWidth"), kWindow.width() - 48 } });
    if (!view)
        return f;
    FrameProbe::settle(1500);
    QQuickItem *card = sheet_probe::findItem(view->rootObject(), QStringLiteral("pga-spark-card-0"));
    // The chart is looked up inside the first card rather than in the whole sheet, so its name
    // need not be unique across cards.
    QQuickItem *chart = card ? sheet_probe::findItem(card, QStringLiteral("pga-spark-chart")) : nullptr;
    if (!chart) {
        std::fprintf(stderr, "the debrief shows no sparkline\n");
        return f;
    }
    // The pointer wavers up and down a little as a hand does, so every move
    // moves the tooltip and draws a frame.
    const auto move = [&](qreal x, qreal y) {
        const QPointF scene = chart->mapToScene(QPointF(x, y));
        // The event is built by hand because QTest::mouseMove takes whole pixels, which would
        // swallow the small steps. sendEvent delivers it before returning.
        QMouseEvent event(
            QEvent::MouseMove, scene, scene, view->mapToGlobal(scene), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &event);
    };
    // Brings the pointer onto the chart and waits before counting starts, so the tooltip's first
    // appearance is in neither the frame times nor the repaints.
    move(0, chart->height() / 2);
    FrameProbe::settle(300);
    int before = 0;
    QMetaObject::invokeMethod(chart, "paintCount", Q_RETURN_ARG(int, before));
    std::set<int> indices;
    const qreal width = chart->width();
    f.frames = repeat(
        view.get(), moves,
        [&](int i) {
            // The half step keeps the pointer inside the chart: on a 400 px chart with 1000 moves
            // it goes from 0.2 px to 399.8 px. The height stays between 0.4 and 0.6 of the chart.
            move(width * (i - 0.5) / moves, chart->height() * (0.5 + 0.1 * std::sin(i * 0.7)));
            indices.insert(chart->property("hoverIndex").toInt());
        },
        2);
    int after = 0;
    QMetaObject::invokeMethod(chart, "paintCount", Q_RETURN_ARG(int, after));
    f.repaints = after - before;
    f.distinctIndices = int(indices.size());
    f.items = countItems(view->contentItem());
    return f;
}

void printSparklineSweep()
{
    // The real sweep has to run first, because its item count sets the size of the bare page.
    const SweepFigures sweep = sweepSparkline(kSweepMoves);
    const Figures bare = sweepBare(sweep.items, kWindow.height(), kSweepMoves);
    print("bare (sweep)", "pointer move", bare);
    print("sparkline sweep", "pointer move", sweep.frames);
    printRatio("sparkline sweep", sweep.frames, bare);
    // The distinct sample count is passed twice on purpose of the text: once as the samples
    // hovered, once as the limit, one repaint for each sample.
    std::printf("%-22s %d repaints per %d moves over %d hovered samples (at most %d)\n", "sparkline chart",
        sweep.repaints, kSweepMoves, sweep.distinctIndices, sweep.distinctIndices);
}

const char *const kRoles[] = { "carry", "mid", "offlane", "soft_support", "hard_support" };

// A role's generated finished analysis, decoded as the app reads it.
std::shared_ptr<PGADetailsModel> roleDocument(const char *role)
{
    QFile file(QStringLiteral(QUORVALIS_PGA_DOCUMENTS_DIR "/role_%1_finished.json").arg(QString::fromLatin1(role)));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // Returns null both when the file cannot be opened and when decoding fails, so callers need
    // one check. The model is copied out of the decode result, which ends with this function.
    const PGADecodeResult decoded = decodePGADetails(file.readAll());
    return decoded.ok() ? std::make_shared<PGADetailsModel>(*decoded.document) : nullptr;
}

// Each role document's scorecard scrolled back and forth through its
// phase-wise section alone, against the bare page of the same item count
// and content height.
void phaseWiseScroll(test::ScriptedPgaRepository &repository, PGADetailProvider &provider)
{
    for (const char *role : kRoles) {
        const std::shared_ptr<PGADetailsModel> d = roleDocument(role);
        if (!d) {
            std::fprintf(stderr, "no generated %s document\n", role);
            continue;
        }
        // The repository is keyed by the id inside the document, and the page's location below is
        // built from the same string, so the page finds what was just loaded.
        const QString match = QString::number(d->general_match_info.match_id);
        repository.documents.insert(match, d);
        test::runUntilDone(provider.loadPGADetails(match, kPlayer));
        Figures real;
        int items = 0;
        qreal height = 0;
        {
            auto view = showView(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_PGA_QML_DIR "/PgaDetailSheet.qml")),
                { { QStringLiteral("location"), QStringLiteral("/postgame-game-analysis/") + match } });
            if (!view)
                return;
            FrameProbe::settle(1500);
            QQuickItem *root = view->rootObject();
            QQuickItem *body = sheet_probe::findItem(root, QStringLiteral("pgaBody"));
            QQuickItem *pageItem = sheet_probe::findItem(root, QStringLiteral("page"));
            auto *controller = pageItem
                ? qobject_cast<PgaDetailController *>(pageItem->property("controller").value<QObject *>())
                : nullptr;
            if (!body || !controller) {
                std::fprintf(stderr, "the %s analysis page shows no body\n", role);
                continue;
            }
            // Tab 1 is the scorecard. The section is searched for only after the switch has
            // settled.
            controller->selectTab(1);
            FrameProbe::settle(1000);
            QQuickItem *section = sheet_probe::findItem(root, QStringLiteral("scorecard_phase_wise"));
            auto *content = qvariant_cast<QQuickItem *>(body->property("contentItem"));
            if (!section || !content) {
                std::fprintf(stderr, "the %s scorecard shows no phase-wise section\n", role);
                continue;
            }
            // Mapped to the flickable's content item, not to the window, so the value is a scroll
            // offset that does not depend on where the page is scrolled now.
            const qreal top = section->mapToItem(content, QPointF(0, 0)).y();
            const qreal end = body->property("contentHeight").toReal() - body->height();
            // The section's top, kept within what the page can scroll. When the content is shorter
            // than the body, end is negative, and the inner max keeps the upper bound from falling
            // below the lower one, which std::clamp requires.
            const qreal from = std::clamp(top, qreal(0), std::max(qreal(0), end));
            // The offset at which the section's bottom meets the body's bottom. With a body of
            // 800, content of 3000 and a section of 1500 at 1200, end is 2200 and the scroll runs
            // from 1200 to 1900. A section shorter than the body gives from itself.
            const qreal to = std::clamp(top + section->height() - body->height(), from, std::max(from, end));
            real = scrollBetween(view.get(), body, from, to);
            items = countItems(view->contentItem());
            height = body->property("contentHeight").toReal();
            std::printf("%s scorecard: %d items, content height %.0f px, phase-wise section %.0f px\n", role, items,
                height, section->height());
        }
        // The height is raised to at least the window's, so the bare page fills the window even
        // when the real content is short.
        const BareFigures bare = measureBare(items, std::max<qreal>(height, kWindow.height()), 1);
        // Held in a variable because the print calls below use its raw characters.
        const QByteArray name = QByteArray(role) + " phases";
        print("bare (role page)", "scroll step", bare.scroll);
        print(name.constData(), "scroll step", real);
        printRatio(name.constData(), real, bare.scroll);
    }
}

constexpr int kSpecBuilds = 2000;

// The panel spec each role document builds: the median of many builds.
void phaseSpecBuilds()
{
    for (const char *role : kRoles) {
        const std::shared_ptr<PGADetailsModel> d = roleDocument(role);
        if (!d) {
            std::fprintf(stderr, "no generated %s document\n", role);
            continue;
        }
        std::vector<double> samples;
        samples.reserve(kSpecBuilds);
        qsizetype panels = 0;
        QElapsedTimer timer;
        for (int i = 0; i < kSpecBuilds; ++i) {
            timer.start();
            // The spec lives until the end of the loop body and the timer is read on the next
            // line, so the time covers building the spec but not freeing it. The document is
            // decoded once, outside the loop.
            const PhaseViewSpec spec = PhaseRoleViews::build(*d);
            samples.push_back(double(timer.nsecsElapsed()) / 1000.0);
            panels += spec.panels.size();
        }
        // Nanoseconds were divided by 1000, hence microseconds. The panel sum over all builds is
        // divided by the build count to give the panels of one spec.
        std::printf("%-22s spec build: median %.1f us, p95 %.1f us over %d builds (%lld panels)\n",
            (QByteArray(role) + " phases").constData(), percentile(samples, 0.5), percentile(samples, 0.95),
            kSpecBuilds, static_cast<long long>(panels / kSpecBuilds));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (!beginFrameBench("bench_pga_frames", kSwitches, "tab switches"))
        return 1;

    // A fixed clock, so what the pages derive from the current time does not change from run to
    // run. It and the lifecycle are declared before the provider, which is given their addresses,
    // and so outlive it.
    test::ManualClock clock { QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC) };
    AppLifecycle lifecycle;
    lifecycle.dispatch(AppLifecycleState::resumed);
    auto repository = std::make_shared<test::ScriptedPgaRepository>();
    repository->documents.insert(kMatch, document());
    repository->documents.insert(kGraphsMatch, graphsDocument());
    // These ids return in the session-end records further down, where the fourth card has the id
    // "0" and no document here.
    const std::pair<const char *, const char *> kCards[]
        = { { "101", "complete" }, { "102", "pending" }, { "103", "failed" } };
    for (const auto &[id, status] : kCards) {
        auto d = document();
        d->status = QString::fromLatin1(status);
        repository->documents.insert(QString::fromLatin1(id), d);
    }
    PGADetailProvider provider(PGADetailProvider::Dependencies {
        [repository](const QString &, const QString &) { return repository; }, &clock, &lifecycle });
    provider.updateAuth(QStringLiteral("token"), kPlayer);
    // Every document is loaded to the end before a window opens, so the pages start from what the
    // provider already holds. The ids come from keys(), a list of its own.
    for (const QString &id : repository->documents.keys())
        test::runUntilDone(provider.loadPGADetails(id, kPlayer));

    PgaScorecardVisits visits;
    PgaDetailController::Collaborators page;
    page.provider = &provider;
    page.visits = &visits;
    page.clock = &clock;
    // The collaborators are installed on the class, not handed to an object, because the
    // controllers come into being with the QML sheets.
    PgaDetailController::installCollaborators(std::move(page));
    PgaDebriefController::installCollaborators({ &provider, {} });
    PgaScorecardController::installCollaborators({ &provider });
    SessionMatchCardController::Collaborators cards;
    cards.provider = &provider;
    cards.steamId = [] { return kPlayer; };
    cards.lifecycle = &lifecycle;
    cards.clock = &clock;
    SessionMatchCardController::installCollaborators(std::move(cards));

    // The analysis page: scroll each tab, then switch between them.
    Figures debrief, scorecard, switches;
    int pageItems = 0;
    qreal pageHeight = 0;
    {
        auto view = showView(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_PGA_QML_DIR "/PgaDetailSheet.qml")),
            { { QStringLiteral("location"), QStringLiteral("/postgame-game-analysis/") + kMatch } });
        if (!view)
            return 1;
        FrameProbe::settle(1500);
        QQuickItem *root = view->rootObject();
        QQuickItem *body = sheet_probe::findItem(root, QStringLiteral("pgaBody"));
        auto *controller = qobject_cast<PgaDetailController *>(
            sheet_probe::findItem(root, QStringLiteral("page"))->property("controller").value<QObject *>());
        if (!body || !controller) {
            std::fprintf(stderr, "the analysis page shows no body\n");
            return 1;
        }
        controller->selectTab(0);
        FrameProbe::settle(500);
        debrief = scroll(view.get(), body);
        pageItems = countItems(view->contentItem());
        pageHeight = body->property("contentHeight").toReal();
        controller->selectTab(1);
        FrameProbe::settle(500);
        scorecard = scroll(view.get(), body);
        // The larger count and height of the two tabs are kept, since one bare page serves as the
        // measure for both.
        pageItems = std::max(pageItems, countItems(view->contentItem()));
        pageHeight = std::max(pageHeight, body->property("contentHeight").toReal());
        switches = repeat(
            view.get(), kSwitches, [controller](int i) { controller->selectTab(i % 2); }, 150);
    }
    std::printf("analysis page: %d items, content height up to %.0f px\n", pageItems, pageHeight);
    // The one bare measurement that is given a number of switches. The others are read for their
    // scroll figures alone.
    const BareFigures barePage = measureBare(pageItems, std::max<qreal>(pageHeight, kWindow.height()), 2, kSwitches);
    print("bare (page)", "scroll step", barePage.scroll);
    print("bare (page)", "tab switch", barePage.switches);
    print("debrief", "scroll step", debrief);
    print("scorecard", "scroll step", scorecard);
    print("page", "tab switch", switches);

    // The session-end screen's four cards: ready, pending, failed, no id.
    Figures session;
    int sessionItems = 0;
    qreal sessionHeight = 0;
    {
        auto view = showView(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_SESSION_QML_DIR "/SessionCardsSheet.qml")));
        if (!view)
            return 1;
        const QList<MatchData> records = buildMatchDataFromMatchEndModel(
            { test::sampleMatchEnd("101", "Win"), test::sampleMatchEnd("102", "Loss"),
                test::sampleMatchEnd("103", "Loss"), test::sampleMatchEnd("0", "Win") },
            { BenchmarGCSModel {} }, &provider);
        QVariantList matches;
        for (const MatchData &record : records)
            matches << record.toVariant();
        // The cards are set after the sheet is shown, and the wait that follows covers building
        // them.
        view->rootObject()->setProperty("matches", matches);
        FrameProbe::settle(1500);
        QQuickItem *flick = sheet_probe::findItem(view->rootObject(), QStringLiteral("flick"));
        session = scroll(view.get(), flick);
        sessionItems = countItems(view->contentItem());
        sessionHeight = flick->property("contentHeight").toReal();
    }
    std::printf("session-end screen: %d items, content height %.0f px\n", sessionItems, sessionHeight);
    const BareFigures bareSession = measureBare(sessionItems, std::max<qreal>(sessionHeight, kWindow.height()), 1);
    print("bare (session)", "scroll step", bareSession.scroll);
    print("session", "scroll step", session);

    printRatio("debrief scroll", debrief, barePage.scroll);
    printRatio("scorecard scroll", scorecard, barePage.scroll);
    printRatio("page tab switch", switches, barePage.switches);
    printRatio("session scroll", session, bareSession.scroll);

    // The remaining sweeps print their own figures and reuse the provider and the installed
    // collaborators, so they run before the clearing below.
    keyItemRow(*repository, provider);
    printSparklineSweep();
    buybackMarkerSweep();
    phaseWiseScroll(*repository, provider);
    phaseSpecBuilds();

    // The installed collaborators point at locals of main. They are emptied while those still
    // exist, in the reverse order of installing, so no controller class is left with a pointer to
    // a destroyed provider, clock or lifecycle.
    SessionMatchCardController::installCollaborators({});
    PgaScorecardController::installCollaborators({});
    PgaDebriefController::installCollaborators({});
    PgaDetailController::installCollaborators({});
    return 0;
}
