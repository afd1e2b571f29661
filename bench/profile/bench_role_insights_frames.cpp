// Frame figures of the role insights web over the sample player
// (tests/fixtures/sample_backend/profile.json): the performance view of the
// unlocked role with the most games on the two-column stage (1200 wide
// beside a 340 role card, so a radar of 680), each against a bare Qt Quick
// page of the same window size and item count:
// - breathing: the time between presented frames while the web's core
//   breathes in the foreground, against a bare page whose one disc pulses;
// - hover: the time from a pointer move onto the next spoke's tip to the
//   frame that shows that stat focused, with the breath at rest (the window
//   counts as in the background), against a bare page that lights the
//   sector under the pointer.
// Printed as medians and p95s, then as ratios. Run it on a display
// (xvfb-run on a headless machine, llvmpipe for GL).

#include "core/utils/icon_helpers.h"
#include "core/utils/json.h"
#include "presentation/screens/performance/role_insights/payload/role_insights_payload.h"
#include "presentation/screens/performance/role_insights/web/ri_web_geometry.h"
#include "support/frame_bench.h"
#include "support/task_probe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr int kHoverMoves = 60;
constexpr int kBreathingMs = 4000;
constexpr qint64 kMaxFixtureBytes = 8 * 1024 * 1024;
// Where the view stands in the window, and how it is sized: 1200 wide with
// room to spare in height, so the stage's radar is clamped at 680.
constexpr qreal kViewX = 120;
constexpr qreal kViewY = 24;
constexpr qreal kViewWidth = 1200;
constexpr qreal kGraphHeight = 1000;

const QByteArray kWebPage = R"(
import QtQuick
import Quorvalis.Ui
Rectangle {
    id: root
    property var stats
    property int role: 0
    property string focusKey: ""
    color: "#04080E"
    RiWebBreath {
        id: breath
    }
    RoleInsightsPerfView {
        objectName: "perfView"
        x: 120
        y: 24
        width: 1200
        stats: root.stats
        role: root.role
        graphHeight: 1000
        breath: breath
        focusKey: root.focusKey
        // The role card's place in the side column.
        roleCard: Component {
            Rectangle {
                implicitHeight: 420
                color: "#0A111B"
            }
        }
        // As the panel's hover delay does, moving from one spoke to the
        // next keeps a focus all the way.
        onStatHovered: key => {
            if (key !== "")
                root.focusKey = key;
        }
    }
}
)";

// As many plain items as the web page, one disc that pulses like the core,
// and sectors of which the one under the pointer lights.
const QByteArray kBareWebPage = R"(
import QtQuick
Rectangle {
    id: root
    property int count: 0
    property int spokes: 1
    property int sector: -1
    property bool breathing: false
    readonly property point hub: Qt.point(120 + 56 + 340, 24 + 340)
    color: "#04080E"
    Repeater {
        model: Math.max(0, root.count - root.spokes - 3)
        Rectangle {
            required property int index
            x: 16 + (index % 16) * 88
            y: 16 + Math.floor(index / 16) * 12
            width: 80
            height: 8
            color: index % 2 ? "#102036" : "#141D29"
        }
    }
    Repeater {
        model: root.spokes
        Rectangle {
            required property int index
            x: root.hub.x
            y: root.hub.y - 1
            width: 340
            height: 2
            transformOrigin: Item.Left
            rotation: index * 360 / root.spokes - 90
            color: root.sector === index ? "#3D8BFF" : "#29FFFFFF"
        }
    }
    Rectangle {
        x: root.hub.x - width / 2
        y: root.hub.y - height / 2
        width: 120
        height: 120
        radius: 60
        color: "#3D8BFF"
        SequentialAnimation on opacity {
            running: root.breathing
            loops: Animation.Infinite
            NumberAnimation { from: 0.15; to: 1.0; duration: 1600; easing.type: Easing.InOutSine }
            NumberAnimation { from: 1.0; to: 0.15; duration: 1600; easing.type: Easing.InOutSine }
        }
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onPositionChanged: mouse => {
            const angle = Math.atan2(mouse.y - root.hub.y, mouse.x - root.hub.x) * 180 / Math.PI + 90;
            root.sector = Math.round(((angle % 360) + 360) % 360 / (360 / root.spokes)) % root.spokes;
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

// The intervals between the frames presented over `ms` while the window
// counts as in the foreground, so continuous animations run.
Figures breathing(QQuickWindow *window)
{
    MotionEnvironment::instance().setForeground(true);
    FrameProbe::settle(600);
    struct Stamps
    {
        std::mutex lock;
        QElapsedTimer clock;
        std::vector<qint64> ns;
    };
    auto stamps = std::make_shared<Stamps>();
    stamps->clock.start();
    const QMetaObject::Connection connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [stamps] {
            const std::lock_guard guard(stamps->lock);
            stamps->ns.push_back(stamps->clock.nsecsElapsed());
        },
        Qt::DirectConnection);
    FrameProbe::settle(kBreathingMs);
    QObject::disconnect(connection);
    MotionEnvironment::instance().setForeground(false);
    FrameProbe::settle(300);

    const std::lock_guard guard(stamps->lock);
    std::vector<double> intervals;
    for (size_t i = 1; i < stamps->ns.size(); ++i)
        intervals.push_back(double(stamps->ns[i] - stamps->ns[i - 1]) / 1e6);
    Figures f;
    f.median = percentile(intervals, 0.5);
    f.p95 = percentile(intervals, 0.95);
    f.measured = !intervals.empty();
    std::printf("%d frames in %d ms\n", int(stamps->ns.size()), kBreathingMs);
    return f;
}

void printInterval(const char *name, const Figures &f)
{
    if (!f.measured) {
        std::printf("%-22s drew no frames while breathing (nothing moves)\n", name);
        return;
    }
    std::printf("%-22s frame interval while breathing: median %.2f ms, p95 %.2f ms\n", name, f.median, f.p95);
}

// The window points of each spoke's tip target, in spoke order; a spoke
// whose target cannot be found is left out.
std::vector<std::pair<QPoint, QString>> spokeTips(QQuickItem *root, const RiStatVector &stats)
{
    std::vector<std::pair<QPoint, QString>> tips;
    for (const RiStat &stat : stats) {
        if (QQuickItem *tip = sheet_probe::findItem(root, QStringLiteral("ri-perf-tip-") + stat.key))
            tips.emplace_back(tip->mapToScene(QPointF(tip->width() / 2, tip->height() / 2)).toPoint(), stat.key);
    }
    if (tips.empty())
        std::printf("no spoke tips found: the hover sweep has nothing to cross\n");
    return tips;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (!beginFrameBench("bench_role_insights_frames", kHoverMoves, "hover moves"))
        return 1;

    const std::optional<QByteArray> bytes = readCapped(QStringLiteral(QUORVALIS_SAMPLE_PROFILE));
    const std::optional<Json> document = bytes ? parseJson(*bytes) : std::nullopt;
    if (!document || !document->is_object()) {
        std::fprintf(stderr, "cannot read the sample profile %s\n", QUORVALIS_SAMPLE_PROFILE);
        return 1;
    }
    runUntilDone(HeroIconHelper::initialize());
    runUntilDone(RoleIconHelper::initialize());
    const RoleInsightsData data = RoleInsightsPayload::parse(*document, *document);
    // The role with the most games that shows its web (a locked one shows
    // the locked view instead).
    RiRole role = RiRole::carry;
    for (const RiRole candidate : data.rolesByGames()) {
        if (!data.isLocked(candidate)) {
            role = candidate;
            break;
        }
    }
    const RiRoleSheet *sheet = data.sheetFor(role);
    if (!sheet || sheet->perfStats->empty()) {
        std::fprintf(stderr, "the sample has no performance stats for %s\n", qPrintable(RiRoleX::label(role)));
        return 1;
    }
    const RiStatVector &perf = *sheet->perfStats;
    std::printf("%s: %d performance stats, view %.0f wide, graph height %.0f\n", qPrintable(RiRoleX::label(role)),
        int(perf.size()), kViewWidth, kGraphHeight);

    Figures webBreathing, webHover;
    int items = 0;
    {
        auto view = showPage(kWebPage,
            { { QStringLiteral("stats"), QVariant::fromValue(RiStatList(sheet->allStats)) },
                { QStringLiteral("role"), int(role) } });
        if (!view)
            return 1;
        FrameProbe::settle(1500);
        items = countItems(view->contentItem());
        webBreathing = breathing(view.get());
        const std::vector<std::pair<QPoint, QString>> tips = spokeTips(view->rootObject(), perf);
        QObject *root = view->rootObject();
        if (!tips.empty())
            webHover = repeatUntilShown(
                view.get(), kHoverMoves,
                [&](int i) { QTest::mouseMove(view.get(), tips[size_t(i) % tips.size()].first); },
                [&](int i) { return root->property("focusKey").toString() == tips[size_t(i) % tips.size()].second; },
                40);
        else
            webHover.missed = kHoverMoves;
    }
    std::printf("role insights web: %d items\n", items);

    Figures bareBreathing, bareHover;
    {
        auto view = showPage(
            kBareWebPage, { { QStringLiteral("count"), items }, { QStringLiteral("spokes"), int(perf.size()) } });
        if (!view)
            return 1;
        QObject *root = view->rootObject();
        FrameProbe::settle(1000);
        root->setProperty("breathing", true);
        bareBreathing = breathing(view.get());
        root->setProperty("breathing", false);
        const QPointF hub = root->property("hub").toPointF();
        const int spokes = int(perf.size());
        const auto tip = [&](int i) {
            const double angle = (i % spokes) * 2 * std::numbers::pi / spokes - std::numbers::pi / 2;
            return (hub + QPointF(std::cos(angle), std::sin(angle)) * 200).toPoint();
        };
        bareHover = repeatUntilShown(
            view.get(), kHoverMoves, [&](int i) { QTest::mouseMove(view.get(), tip(i)); },
            [&](int i) { return root->property("sector").toInt() == i % spokes; }, 40);
    }

    printInterval("bare", bareBreathing);
    print("bare", "hover move", bareHover);
    printInterval("role insights web", webBreathing);
    print("role insights web", "hover move", webHover);
    printRatio("breathing at 680", webBreathing, bareBreathing);
    if (webHover.missed < kHoverMoves)
        printRatio("hover sweep", webHover, bareHover);
    return 0;
}
