// The performance monitor route in the real window over a fixture
// snapshot: the screen replaces the placeholder, shows its tiles, tables,
// sparklines and the coach's report, draws outside texts as plain text,
// and leaves two 1440 x 900 screenshots (top and the card further down).

#include "core/navigation/router.h"
#include "core/services/performance/perf_monitor_access.h"
#include "perf_snapshot_fixture.h"
#include "presentation/screens/performance_monitor/perf_monitor_screen_controller.h"
#include "presentation/screens/performance_monitor/perf_sparkline.h"
#include "ui/controls/sheet_probe.h"
#include "ui/shell/signed_in_shell.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using sheet_probe::findItem;

namespace {

class FixtureMonitor final : public PerfMonitorAccess
{
public:
    PerfSnapshot snapshot(bool, const ProcessFilter &) override
    {
        PerfSnapshot s = test::fixtureSnapshot();
        // An outside text that looks like markup must show as typed.
        s.events.append({ 3'990'000, PerfEventKind::route, QStringLiteral("/<b>goals</b>"),
            QStringLiteral("<i>not italic</i>"), std::nullopt });
        return s;
    }
    void reset() override { }
    QCoro::Task<std::optional<QString>> exportJson() override { co_return std::nullopt; }
};

QList<QQuickItem *> allItems(QQuickItem *root)
{
    QList<QQuickItem *> items { root };
    for (QQuickItem *child : root->childItems())
        items += allItems(child);
    return items;
}

QStringList tileValuesOf(QQuickItem *screen)
{
    QStringList values;
    for (QQuickItem *item : allItems(screen))
        if (item->objectName() == QLatin1String("perf-tile-value"))
            values << item->property("text").toString();
    return values;
}

bool save(QQuickWindow *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUORVALIS_SCREENSHOT_DIR", QDir::currentPath() + "/screenshots");
    QDir().mkpath(dir);
    const QImage image = window->grabWindow();
    return !image.isNull() && image.size() / image.devicePixelRatio() == QSize(1440, 900)
        && image.save(dir + u'/' + name);
}

} // namespace

class TestPerfMonitorScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drawsTheFixtureSnapshotOnItsRoute();
};

void TestPerfMonitorScreen::drawsTheFixtureSnapshotOnItsRoute()
{
    FixtureMonitor monitor;
    PerfMonitorScreenCollaborators c;
    c.monitor = &monitor;
    c.readCoach = []() -> QCoro::Task<QList<FlightRecorderSample>> {
        FlightRecorderSample sample;
        sample.ts = 1'766'000'000;
        sample.rssMb = 1820.4;
        sample.cpuPct = 12.4;
        sample.gpuUtil = 41;
        sample.gpuMemUsedMb = 2048;
        sample.gpuMemTotalMb = 8192;
        sample.gpuTempC = 67;
        sample.providerInUse = 3;
        co_return QList<FlightRecorderSample> { sample };
    };
    c.copyToClipboard = [](QString) -> QCoro::Task<> { co_return; };
    PerfMonitorScreenCollaborators::install(std::move(c));

    test::SignedInShell shell;
    QVERIFY(shell.window);
    QVERIFY(QTest::qWaitForWindowExposed(shell.window));
    shell.signIn();
    shell.app->router()->go(QStringLiteral("/settings"));
    QTRY_COMPARE(shell.app->router()->path(), QStringLiteral("/settings"));
    shell.app->router()->go(QStringLiteral("/performance-monitor"));
    QTRY_COMPARE(shell.app->router()->path(), QStringLiteral("/performance-monitor"));
    QQuickWindow *window = shell.window;

    QQuickItem *root = window->contentItem();
    QTRY_VERIFY(findItem(root, QStringLiteral("performanceMonitorScreen")));
    QQuickItem *placeholder = findItem(root, QStringLiteral("placeholderLocation"));
    QVERIFY(!placeholder || !placeholder->isVisible());
    QQuickItem *screen = findItem(root, QStringLiteral("performanceMonitorScreen"));
    QVERIFY(findItem(screen, QStringLiteral("perf-monitor-notice")));
    QVERIFY(!findItem(screen, QStringLiteral("perf-monitor.empty"))->isVisible());
    QTRY_VERIFY(findItem(screen, QStringLiteral("perf-monitor.copy"))->isEnabled());
    QCOMPARE(findItem(screen, QStringLiteral("perf-monitor.route"))->property("text").toString(),
        QStringLiteral("/game-analysis"));

    // The coach's report reached its tile, and every tile is there.
    QTRY_COMPARE(tileValuesOf(screen).size(), 8);
    QTRY_VERIFY(tileValuesOf(screen).contains(QStringLiteral("1820 MB · 12%")));

    // Outside texts are drawn as typed: the markup-looking route and
    // message are plain text wherever they show.
    int plainMarkup = 0;
    for (QQuickItem *item : allItems(screen)) {
        const QString text = item->property("text").toString();
        // The drawn texts, not the cells that hand them on.
        if (!item->isVisible() || item->metaObject()->indexOfProperty("textFormat") < 0
            || (text != QLatin1String("/<b>goals</b>") && text != QLatin1String("<i>not italic</i>")))
            continue;
        QCOMPARE(item->property("textFormat").toInt(), int(Qt::PlainText));
        ++plainMarkup;
    }
    QCOMPARE(plainMarkup, 2);

    // Three sparklines in the trends and two in the coach card, each painted.
    int charts = 0;
    for (QQuickItem *item : allItems(screen))
        if (auto *chart = qobject_cast<PerfSparkPainter *>(item); chart && chart->isVisible())
            ++charts;
    QCOMPARE(charts, 5);

    // Let the header's entrance settle before the picture.
    QTest::qWait(800);
    QVERIFY(save(window, QStringLiteral("perf_monitor_screen.png")));
    auto *scroll = findItem(screen, QStringLiteral("perf-monitor.scroll"));
    QVERIFY(scroll);
    QQuickItem *card = findItem(screen, QStringLiteral("perf-monitor-subprocesses"));
    QVERIFY(card);
    scroll->setProperty(
        "contentY", card->mapToItem(scroll->property("contentItem").value<QQuickItem *>(), QPointF()).y() - 16);
    QTest::qWait(300);
    QVERIFY(save(window, QStringLiteral("perf_monitor_screen_processes.png")));
    QVERIFY(!findItem(root, QStringLiteral("routerError"))->isVisible());
    // Its back control returns to the settings page.
    QQuickItem *back = findItem(screen, QStringLiteral("perf-monitor.back"));
    QVERIFY(back && back->isVisible());
    QMetaObject::invokeMethod(back, "tapped");
    QTRY_COMPARE(shell.app->router()->path(), QStringLiteral("/settings"));
    QTRY_VERIFY(!findItem(root, QStringLiteral("performanceMonitorScreen")));
}

QTEST_MAIN(TestPerfMonitorScreen)
#include "tst_perf_monitor_screen.moc"
