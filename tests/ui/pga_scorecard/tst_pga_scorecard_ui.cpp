// The scorecard tab on screen over a real analysis provider: the overview
// and general-stats grids at the widths where their column counts change,
// the tab at the two design window sizes, a stat bar whose fill ends at its
// centre marker when the value is the benchmark, and a held "pending"
// answer that shows nothing until the real document arrives. Screenshots go
// to build/screenshots for review.
#include "core/theme/font_registry.h"
#include "core/utils/icon_helpers.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/pga_detail/pga_scorecard_controller.h"
#include "support/task_probe.h"
#include "ui/controls/sheet_probe.h"
#include "ui/pga_scorecard/scorecard_sheet.h"

#include <QDir>
#include <QMap>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

const QString kPlayer = QStringLiteral("76561198000000001");
const QString kMatch = QStringLiteral("8123456789");

BenchmarkStat stat(double raw, double benchmark)
{
    return BenchmarkStat { Json(benchmark), Json(raw) };
}

// A hard support with all six overview stats; assists sit exactly at the
// benchmark.
std::shared_ptr<const PGADetailsModel> hardSupport(const QString &status = QStringLiteral("complete"))
{
    auto model = std::make_shared<PGADetailsModel>();
    model->status = status;
    model->general_match_info.match_id = kMatch.toLongLong();
    model->general_match_info.comparison_rank = 53;
    HeroSpecificInfo &hero = model->hero_specific_info;
    hero.position = QStringLiteral("hard_support");
    hero.GPM_efficiency = 0.82;
    hero.XPM_efficiency = 1.31;
    hero.damage_output_efficiency_score = 2.4;
    hero.teamfight_participation = 0.655;
    hero.objective_score = 3.7;
    SessionScreen &screen = model->session_screen;
    screen.denies = stat(4, 2.5);
    screen.kills = stat(2, 3);
    screen.deaths = stat(9, 6);
    screen.assists = stat(18, 18);
    screen.observer_wards_placed = stat(14, 11);
    screen.sentry_wards_placed = stat(6, 9);
    screen.metadata = Json::parse(R"({
        "assists": {"display_name": "Assists", "tool_tip": "Kills you helped secure"},
        "observer_wards_placed": {"display_name": "Observers"}
    })");
    model->universal_metrics.metadata = Json::parse(R"({
        "economic_efficiency": {"gpm_efficiency": {"tool_tip": "Gold income against the pace of your rank"}}
    })");
    model->level_progress = { { "6", "6:12" }, { "11", "16:40" }, { "2", "1:05" }, { "16", "31:02" } };
    return model;
}

} // namespace

class TestPgaScorecardUi : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<scorecard_sheet::FakeRepository> m_repository = std::make_shared<scorecard_sheet::FakeRepository>();
    std::unique_ptr<PGADetailProvider> m_provider;
    std::unique_ptr<QQuickView> m_view;
    QImage m_image;

    QQuickItem *root() const { return m_view->rootObject(); }

    QQuickItem *item(const QString &name) const
    {
        QQuickItem *found = sheet_probe::findItem(root(), name);
        if (!found)
            qFatal("no item %s", qPrintable(name));
        return found;
    }

    // The grid's tiles in rows by where they stand, each left to right.
    QList<QList<QQuickItem *>> rowsOf(const QString &grid) const
    {
        QMap<qreal, QList<QQuickItem *>> byTop;
        for (QQuickItem *child : item(grid)->childItems()) {
            if (child->objectName().startsWith(u"sc-"))
                byTop[child->y()] << child;
        }
        QList<QList<QQuickItem *>> rows;
        for (QList<QQuickItem *> row : byTop) {
            std::sort(row.begin(), row.end(), [](QQuickItem *a, QQuickItem *b) { return a->x() < b->x(); });
            rows << row;
        }
        return rows;
    }

    QList<int> rowLengths(const QString &grid) const
    {
        QList<int> lengths;
        for (const QList<QQuickItem *> &row : rowsOf(grid))
            lengths << int(row.size());
        return lengths;
    }

    void load(QSize window, qreal innerWidth, const QString &matchId = kMatch)
    {
        QString error;
        m_view = scorecard_sheet::show(window, innerWidth, &error);
        QVERIFY2(m_view, qPrintable(error));
        root()->setProperty("matchId", matchId);
        QTRY_VERIFY(item(QStringLiteral("scorecard"))->implicitHeight() > 0);
        // Past the sections' entrance.
        QTest::qWait(700);
    }

    void shoot(const QString &name)
    {
        m_image = scorecard_sheet::shoot(*m_view, name);
        QVERIFY(!m_image.isNull());
    }

    QColor pixelAt(QQuickItem *in, QPointF local) const { return sheet_probe::at(m_image, in->mapToScene(local)); }

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
        m_repository->answer = hardSupport();
        QVERIFY(FontRegistry::registerAppFonts());
        QVERIFY(test::runUntilDone(RankIconHelper::initialize())->done);
        m_provider = std::make_unique<PGADetailProvider>(PGADetailProvider::Dependencies {
            [this](const QString &, const QString &) { return m_repository; }, nullptr, nullptr });
        m_provider->updateAuth(QStringLiteral("token-1"), kPlayer);
        QVERIFY(test::runUntilDone(m_provider->loadPGADetails(kMatch, kPlayer))->done);
        QVERIFY(m_provider->getPGAForMatch(kMatch));
        PgaScorecardController::installCollaborators({ m_provider.get() });
    }

    void cleanup() { m_view.reset(); }

    void cleanupTestCase() { PgaScorecardController::installCollaborators({}); }

    void gridsAtInnerWidths_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QList<int>>("overviewRows");
        QTest::addColumn<QList<int>>("generalRows");
        // Four columns fit at 1000, three at 900 and 800: six tiles make 3 + 3
        // either way. General stats fit three columns down to 864.
        QTest::addRow("1000") << qreal(1000) << QList<int> { 3, 3 } << QList<int> { 3 };
        QTest::addRow("900") << qreal(900) << QList<int> { 3, 3 } << QList<int> { 3 };
        QTest::addRow("800") << qreal(800) << QList<int> { 3, 3 } << QList<int> { 2, 1 };
    }
    void gridsAtInnerWidths()
    {
        QFETCH(qreal, width);
        QFETCH(QList<int>, overviewRows);
        QFETCH(QList<int>, generalRows);
        load(QSize(1440, 900), width);
        shoot(QStringLiteral("pga_scorecard_inner_%1").arg(int(width)));

        QCOMPARE(rowLengths(QStringLiteral("sc-overview-grid")), overviewRows);
        QCOMPARE(rowLengths(QStringLiteral("sc-general-grid")), generalRows);
        for (const QString &grid : { QStringLiteral("sc-overview-grid"), QStringLiteral("sc-general-grid") }) {
            qreal top = 0;
            for (const QList<QQuickItem *> &tiles : rowsOf(grid)) {
                // Rows stand 12 below the tallest tile of the row above.
                QCOMPARE(tiles.first()->y(), top);
                qreal tallest = 0;
                for (QQuickItem *tile : tiles)
                    tallest = std::max(tallest, tile->height());
                top += tallest + 12;
                const qreal expected = (width - (tiles.size() - 1) * 12) / tiles.size();
                for (int i = 0; i < tiles.size(); ++i) {
                    QCOMPARE(tiles[i]->width(), expected);
                    QCOMPARE(tiles[i]->x(), i * (expected + 12));
                }
            }
        }
        // General stats stretch a row's cards to its tallest; the first card
        // carries the level timings, so the others grow to it.
        const QList<QQuickItem *> first = rowsOf(QStringLiteral("sc-general-grid")).first();
        QVERIFY(first[0]->implicitHeight() > first[1]->implicitHeight());
        QCOMPARE(first[1]->height(), first[0]->height());
        // The overview's tiles keep their own heights.
        const QList<QQuickItem *> overviewFirst = rowsOf(QStringLiteral("sc-overview-grid")).first();
        for (QQuickItem *tile : overviewFirst)
            QCOMPARE(tile->height(), tile->implicitHeight());
    }

    void atWindowSizes_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addRow("1440x900") << QSize(1440, 900);
        QTest::addRow("1280x800") << QSize(1280, 800);
    }
    void atWindowSizes()
    {
        QFETCH(QSize, window);
        load(window, window.width() - 48);
        shoot(QStringLiteral("pga_scorecard_%1x%2").arg(window.width()).arg(window.height()));
        QCOMPARE(rowLengths(QStringLiteral("sc-overview-grid")), (QList<int> { 3, 3 }));
        // The tab spans the page: four overview columns fit but six tiles
        // balance as 3 + 3, and general stats stand in one row.
        QCOMPARE(rowLengths(QStringLiteral("sc-general-grid")), (QList<int> { 3 }));
        QCOMPARE(item(QStringLiteral("sc-overview-grid"))->property("columns").toInt(), 4);

        // Tabular digits run wider than the proportional line: a figure's box
        // must hold them, or "18" draws as a clipped "1".
        const QList<QQuickItem *> secondRow = rowsOf(QStringLiteral("sc-overview-grid")).at(1);
        for (QQuickItem *card : secondRow) {
            QQuickItem *value = sheet_probe::findItem(card, QStringLiteral("sc-stat-value"));
            QQuickItem *digits = sheet_probe::findItem(value, QStringLiteral("styledText.tabular"));
            QVERIFY(digits && digits->isVisible());
            QVERIFY2(digits->width() >= digits->implicitWidth(),
                qPrintable(QStringLiteral("%1 < %2").arg(digits->width()).arg(digits->implicitWidth())));
        }
    }

    void statFillEndsAtTheMarkerAtTheBenchmark()
    {
        load(QSize(1440, 900), 1000);
        shoot(QStringLiteral("pga_scorecard_stat_probe"));
        // Assists, 18 against 18, are the fourth card.
        QQuickItem *card = rowsOf(QStringLiteral("sc-overview-grid")).at(1).at(0);
        QQuickItem *track = sheet_probe::findItem(card, QStringLiteral("sc-stat-track"));
        QQuickItem *fill = sheet_probe::findItem(card, QStringLiteral("sc-stat-fill"));
        QQuickItem *marker = sheet_probe::findItem(card, QStringLiteral("sc-stat-marker"));
        QVERIFY(track && fill && marker);
        QCOMPARE(fill->width(), track->width() / 2);
        QCOMPARE(marker->x(), track->width() / 2);

        // At the benchmark the tone is flat: the fill in the secondary text
        // colour reaches the marker and the track stays empty after it.
        const qreal mid = track->width() / 2;
        const QColor filled = pixelAt(track, QPointF(mid - 2, 3));
        const QColor empty = pixelAt(track, QPointF(mid + 4, 3));
        QVERIFY2(sheet_probe::near(filled, QColor::fromRgba(0xFF8FA6C4)), qPrintable(filled.name()));
        QVERIFY2(sheet_probe::brightness(empty) < 120, qPrintable(empty.name()));
        const QColor atMarker = pixelAt(track, QPointF(mid + 0.5, 3));
        QVERIFY2(sheet_probe::near(atMarker, QColor::fromRgba(0xFFC5DCFF), 24), qPrintable(atMarker.name()));
    }

    void entrancePlaysOncePerMatch()
    {
        const QString fresh = QStringLiteral("8123450001");
        QVERIFY(test::runUntilDone(m_provider->loadPGADetails(fresh, kPlayer))->done);
        load(QSize(1440, 900), 1000, fresh);
        QCOMPARE(item(QStringLiteral("scorecard-sections"))->property("seenKey").toString(),
            QStringLiteral("pga.scorecard.8123450001"));
        QCOMPARE(item(QStringLiteral("scorecard-sections"))->property("atRest").toBool(), false);
        // Opened again while the app runs: the sections stand at rest.
        load(QSize(1440, 900), 1000, fresh);
        QCOMPARE(item(QStringLiteral("scorecard-sections"))->property("atRest").toBool(), true);
    }

    void infoTipExplainsTheStatOnHover()
    {
        load(QSize(1440, 900), 1000);
        // Assists carry a tip in the fixture; the other overview cards none.
        QList<QQuickItem *> icons;
        for (const QList<QQuickItem *> &row : rowsOf(QStringLiteral("sc-overview-grid"))) {
            for (QQuickItem *card : row) {
                for (QQuickItem *icon : card->findChildren<QQuickItem *>()) {
                    if (icon->inherits("quorvalis::ScInfoIcon") && icon->isVisible())
                        icons << icon;
                }
            }
        }
        QCOMPARE(icons.size(), 1);
        QQuickItem *icon = icons.first();
        QObject *tooltip = icon->parentItem()->findChild<QObject *>(QStringLiteral("sc-info-tooltip"));
        QVERIFY(tooltip);
        QCOMPARE(tooltip->property("visible").toBool(), false);
        QTest::mouseMove(m_view.get(), icon->mapToScene(QPointF(5, 5)).toPoint());
        QTRY_COMPARE(tooltip->property("visible").toBool(), true);
        QCOMPARE(tooltip->property("contentItem").value<QQuickItem *>()->property("text").toString(),
            QStringLiteral("Kills you helped secure"));
        shoot(QStringLiteral("pga_scorecard_info_tip"));
    }

    void pendingAnswerShowsNothingUntilTheDocument()
    {
        m_repository->answer = hardSupport(QStringLiteral("pending"));
        QVERIFY(test::runUntilDone(m_provider->loadPGADetails(kMatch, kPlayer))->done);
        QVERIFY(m_provider->getPGAForMatch(kMatch)->isPending());

        m_view = std::make_unique<QQuickView>();
        configureQmlEngine(*m_view->engine());
        m_view->resize(1440, 900);
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_SCORECARD_QML_DIR "/ScorecardSheet.qml")));
        QCOMPARE(m_view->status(), QQuickView::Ready);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        root()->setProperty("matchId", kMatch);
        QTest::qWait(100);
        QCOMPARE(item(QStringLiteral("scorecard"))->implicitHeight(), 0.0);
        QVERIFY(!sheet_probe::findItem(root(), QStringLiteral("scorecard_overview")));

        // The provider's next notification brings the graded document.
        m_repository->answer = hardSupport();
        QVERIFY(test::runUntilDone(m_provider->loadPGADetails(kMatch, kPlayer))->done);
        QTRY_VERIFY(item(QStringLiteral("scorecard"))->implicitHeight() > 0);
        QCOMPARE(rowLengths(QStringLiteral("sc-overview-grid")), (QList<int> { 3, 3 }));
    }
};

QTEST_MAIN(TestPgaScorecardUi)
#include "tst_pga_scorecard_ui.moc"
