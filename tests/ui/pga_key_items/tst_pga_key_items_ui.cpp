// The key items under the debrief's hero: 28 px below it, tiles of equal
// times 54 px apart, an item bought after the end at the axis end, the ×2
// badge, dashed markers at 10:00 and 30:00, and a hovered tile's tooltip
// that stays 4 px inside the window at its right and top edges, and inside
// the scroll view holding it. A document of 5,000 items at one second builds
// without a binding loop.
#include "core/theme/app_colors.h"
#include "core/theme/font_registry.h"
#include "core/utils/icon_helpers.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/pga_detail/pga_debrief_controller.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "support/log_capture.h"
#include "support/scripted_pga_repository.h"
#include "support/task_probe.h"
#include "ui/controls/sheet_probe.h"
#include "ui/pga_detail/debrief_sheet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

const QString kCarry = QStringLiteral("7712345681");
const QString kCrowd = QStringLiteral("7712345682");
const QString kNoItems = QStringLiteral("7712345683");

std::shared_ptr<PGADetailsModel> document(qint64 matchId, const std::string &keyItems)
{
    auto d = std::make_shared<PGADetailsModel>(
        PGADetailsModel::fromJson(Json::parse(R"({"key_items_timing":)" + keyItems + "}")));
    d->general_match_info.match_id = matchId;
    d->general_match_info.duration_seconds = 2580;
    d->general_match_info.duration_display = QStringLiteral("43:00");
    d->hero_specific_info.hero = QStringLiteral("Anti-Mage");
    d->hero_specific_info.position = QStringLiteral("carry");
    d->hero_specific_info.player_team = QStringLiteral("Radiant");
    d->hero_specific_info.result = QStringLiteral("won");
    return d;
}

// Two at 5:00 (the second bought twice), one known item at 21:00, one
// neither the table's id nor name, and one finished after the recorded end.
const char *kItems = R"({"metadata": {}, "_note": "x",
    "Blink Dagger": {"id": 1, "time": 300},
    "Black King Bar": {"id": 116, "time": 300, "count": 2},
    "Javelin": {"id": 7, "time": 1260},
    "Relic of the Deep": {"id": 99999, "time": 1900},
    "Scepter of the Long Name": {"id": 99998, "time": 2700}})";

std::string crowd(int count)
{
    std::string items = "{";
    for (int i = 0; i < count; ++i)
        items += (i ? ",\"item " : "\"item ") + std::to_string(i) + "\": {\"id\": 0, \"time\": 1, \"count\": 3}";
    return items + "}";
}

} // namespace

class TestPgaKeyItemsUi : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<test::ScriptedPgaRepository> m_repository = std::make_shared<test::ScriptedPgaRepository>();
    std::unique_ptr<PGADetailProvider> m_provider;
    std::unique_ptr<QQuickView> m_view;
    QImage m_image;

    QQuickItem *find(const QString &name) const { return sheet_probe::findItem(m_view->rootObject(), name); }

    QQuickItem *item(const QString &name) const
    {
        QQuickItem *found = find(name);
        if (!found)
            qFatal("no item %s", qPrintable(name));
        return found;
    }

    QQuickItem *tile(int i) const { return item(QStringLiteral("keyItems.tile%1").arg(i)); }

    void show(const QString &matchId, QSize window)
    {
        debrief_sheet::openSheet(m_view, QStringLiteral(QUORVALIS_PGA_DETAIL_QML_DIR "/DebriefSheet.qml"),
            { { QStringLiteral("matchId"), matchId }, { QStringLiteral("tabWidth"), window.width() - 48 } }, window);
    }

    void shoot(const QString &name) { debrief_sheet::shoot(*m_view, m_image, name); }

    // Moves the debrief so that the tile's top-left lands on `at` in the
    // window, then rests the pointer on the tile until its tooltip shows.
    QQuickItem *hover(int i, QPointF at)
    {
        QQuickItem *debrief = item(QStringLiteral("debrief"));
        const QPointF now = tile(i)->mapToScene(QPointF(0, 0));
        debrief->setPosition(debrief->position() + at - now);
        QTest::qWait(50);
        QTest::mouseMove(m_view.get(), tile(i)->mapToScene(QPointF(24, 24)).toPoint());
        QQuickItem *box = nullptr;
        const QString name = QStringLiteral("itemTile.tipBox");
        [[maybe_unused]] const bool shown
            = QTest::qWaitFor([&] { return (box = sheet_probe::findItem(tile(i), name)); });
        return box;
    }

    int brightPixels(const QRectF &area) const
    {
        const QRect r = area.toAlignedRect().intersected(m_image.rect());
        int count = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                count += sheet_probe::brightness(m_image.pixelColor(x, y)) > 200 ? 1 : 0;
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
        MotionEnvironment::instance().setForeground(false);
        test::runUntilDone(KeyItemHelper::initialize());
        QVERIFY(KeyItemHelper::isLoaded());
        m_repository->documents.insert(kCarry, document(kCarry.toLongLong(), kItems));
        m_repository->documents.insert(kCrowd, document(kCrowd.toLongLong(), crowd(5000)));
        m_repository->documents.insert(kNoItems, document(kNoItems.toLongLong(), "{}"));
        m_provider = std::make_unique<PGADetailProvider>(PGADetailProvider::Dependencies {
            [this](const QString &, const QString &) { return m_repository; }, nullptr, nullptr });
        m_provider->updateAuth(QStringLiteral("token"), QStringLiteral("76561198000000001"));
        for (const QString &id : m_repository->documents.keys())
            test::runUntilDone(m_provider->loadPGADetails(id, m_provider->steamId()));
        PgaDebriefController::installCollaborators({ m_provider.get(), {} });
    }

    void cleanupTestCase()
    {
        m_view.reset();
        PgaDebriefController::installCollaborators({});
        KeyItemHelper::reset();
    }

    void timelineUnderTheHero_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addRow("1440x900") << QSize(1440, 900);
        QTest::addRow("1280x800") << QSize(1280, 800);
    }

    void timelineUnderTheHero()
    {
        QFETCH(QSize, window);
        show(kCarry, window);
        QQuickItem *section = item(QStringLiteral("debrief-key-items"));
        QVERIFY(section->isVisible());
        const QRectF hero = sheet_probe::sceneRect(item(QStringLiteral("debrief-hero-block")));
        const QRectF timeline = sheet_probe::sceneRect(item(QStringLiteral("keyItems.timeline")));
        QCOMPARE(sheet_probe::sceneRect(section).top(), hero.bottom());
        // The hairline over the header, 28 px below the hero.
        QCOMPARE(section->childItems().first()->mapToScene(QPointF(0, 0)).y(), hero.bottom() + 28);
        QCOMPARE(item(QStringLiteral("keyItems.title"))->property("text").toString(), QStringLiteral("KEY ITEMS · 5"));
        QCOMPARE(item(QStringLiteral("keyItems.summary"))->property("text").toString(),
            QStringLiteral("FIRST @ 05:00 · LAST @ 45:00"));
        QCOMPARE(item(QStringLiteral("keyItems.end"))->property("text").toString(), QStringLiteral("43:00"));
        shoot(QStringLiteral("pga_key_items_%1x%2").arg(window.width()).arg(window.height()));

        // The axis runs over the timeline less a tile.
        const qreal w = timeline.width() - 48;
        QCOMPARE(item(QStringLiteral("keyItems.axis"))->width(), w);
        // Equal times: the second tile 54 px right of the first, both drawn.
        const QRectF first = sheet_probe::sceneRect(tile(0));
        const QRectF second = sheet_probe::sceneRect(tile(1));
        QCOMPARE(first.left(), timeline.left() + 300.0 / 2580 * w);
        QCOMPARE(second.left() - first.left(), 54.0);
        QCOMPARE(second.top(), timeline.top() + 20);
        for (const QRectF &t : { first, second })
            QVERIFY(brightPixels(t.adjusted(8, 8, -8, -8)) > 10);
        // Bought after the end: at the axis end, with its own time under it.
        QCOMPARE(sheet_probe::sceneRect(tile(4)).left(), timeline.left() + w);
        QCOMPARE(item(QStringLiteral("keyItems.time4"))->property("text").toString(), QStringLiteral("45:00"));
        // Neither id nor name in the table: initials on the gradient.
        QCOMPARE(sheet_probe::findItem(tile(3), QStringLiteral("itemTile.initials"))->property("text").toString(),
            QStringLiteral("RO"));
        // ... lighter at the top left than at the bottom right.
        const QPointF corner = tile(3)->mapToScene(QPointF(0, 0));
        const int topLeft = sheet_probe::brightness(sheet_probe::at(m_image, corner + QPointF(4, 4)));
        const int bottomRight = sheet_probe::brightness(sheet_probe::at(m_image, corner + QPointF(43, 43)));
        QVERIFY2(topLeft > bottomRight + 20, qPrintable(QStringLiteral("%1 against %2").arg(topLeft).arg(bottomRight)));

        // The badge only on the item bought twice.
        QQuickItem *badge = sheet_probe::findItem(tile(1), QStringLiteral("itemTile.badgeText"));
        QVERIFY(badge);
        QCOMPARE(badge->property("text").toString(), QStringLiteral("×2"));
        QCOMPARE(sheet_probe::findItem(tile(0), QStringLiteral("itemTile.badgeText")), nullptr);

        // Two dashed markers (2580 s passes 10:00 and 30:00): part of each
        // marker's column is lit, part is not.
        QCOMPARE(find(QStringLiteral("keyItems.marker2")), nullptr);
        for (const int m : { 0, 1 }) {
            QQuickItem *marker = item(QStringLiteral("keyItems.marker%1").arg(m));
            const QPointF top = marker->mapToScene(QPointF(0, 0));
            QCOMPARE(top.x() + 0.5, timeline.left() + (m == 0 ? 600.0 : 1800.0) / 2580 * w + 24);
            // The line may straddle two pixel columns.
            int lit = 0;
            for (int y = 0; y < 60; ++y) {
                int brightest = 0;
                for (int x = int(top.x()) - 1; x <= int(top.x()) + 1; ++x)
                    brightest = std::max(brightest, sheet_probe::brightness(m_image.pixelColor(x, int(top.y()) + y)));
                lit += brightest > sheet_probe::brightness(AppColors::card) + 40 ? 1 : 0;
            }
            QVERIFY2(lit >= 20 && lit <= 45, qPrintable(QStringLiteral("marker %1: %2 of 60 lit").arg(m).arg(lit)));
        }
    }

    void tooltipShowsTheNameAndTimeAndLiftsTheTile()
    {
        show(kCarry, QSize(1440, 900));
        QQuickItem *face = sheet_probe::findItem(tile(2), QStringLiteral("itemTile.face"));
        QQuickItem *box = hover(2, QPointF(600, 400));
        QVERIFY(box);
        QCOMPARE(sheet_probe::findItem(box, QStringLiteral("itemTile.tipName"))->property("text").toString(),
            QStringLiteral("Javelin"));
        // The axis reads 21:00, the tooltip 21:00 without padding rules of
        // its own; an early item shows the difference.
        QCOMPARE(sheet_probe::findItem(box, QStringLiteral("itemTile.tipTime"))->property("text").toString(),
            QStringLiteral("21:00"));
        QCOMPARE(face->y(), -2.0);
        QCOMPARE(tile(2)->parentItem()->z(), 1.0);
        // Centred over the tile, its bottom 8 px above it.
        const QRectF tip = sheet_probe::sceneRect(box);
        const QRectF anchor = sheet_probe::sceneRect(tile(2));
        QCOMPARE(tip.center().x(), anchor.center().x());
        QCOMPARE(tip.bottom(), anchor.top() - 8);
        shoot(QStringLiteral("pga_key_items_tooltip"));
        QVERIFY(sheet_probe::pixelsNear(m_image, tip.adjusted(2, 2, -2, -2), AppColors::raised, 4) > 20);

        QQuickItem *early = hover(0, QPointF(300, 400));
        QVERIFY(early);
        QCOMPARE(sheet_probe::findItem(early, QStringLiteral("itemTile.tipTime"))->property("text").toString(),
            QStringLiteral("5:00"));
        QCOMPARE(item(QStringLiteral("keyItems.time0"))->property("text").toString(), QStringLiteral("05:00"));
        // Leaving the first tile for the other hides the first tooltip.
        QTRY_COMPARE(sheet_probe::findItem(tile(2), QStringLiteral("itemTile.tipBox")), nullptr);
        QCOMPARE(face->y(), 0.0);
    }

    void tooltipStaysInsideTheWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addRow("1440x900") << QSize(1440, 900);
        QTest::addRow("1280x800") << QSize(1280, 800);
    }

    void tooltipStaysInsideTheWindow()
    {
        QFETCH(QSize, window);
        show(kCarry, window);
        // At the right edge: shifted left to end 4 px inside the window.
        QQuickItem *right = hover(4, QPointF(window.width() - 48, 300));
        QVERIFY(right);
        QVERIFY(right->width() > 56);
        QCOMPARE(sheet_probe::sceneRect(right).right(), window.width() - 4.0);
        shoot(QStringLiteral("pga_key_items_tip_right_%1x%2").arg(window.width()).arg(window.height()));
        QVERIFY(sheet_probe::pixelsNear(m_image,
                    QRectF(window.width() - 4.0 - right->width() + 2, right->mapToScene(QPointF(0, 0)).y() + 2,
                        right->width() - 4, right->height() - 4),
                    AppColors::raised, 4)
            > 20);

        // At the top: pushed down to 4 px below the window's top, over the
        // tile.
        QQuickItem *top = hover(3, QPointF(500, 10));
        QVERIFY(top);
        QCOMPARE(sheet_probe::sceneRect(top).top(), 4.0);
        QCOMPARE(sheet_probe::sceneRect(top).center().x(), sheet_probe::sceneRect(tile(3)).center().x());
        shoot(QStringLiteral("pga_key_items_tip_top_%1x%2").arg(window.width()).arg(window.height()));
    }

    void tooltipStaysInsideTheScrollViewHoldingTheTile()
    {
        // A scroll view 200 px below the window's top, scrolled so the
        // tile's top is 10 px inside it.
        m_view = std::make_unique<QQuickView>();
        configureQmlEngine(*m_view->engine());
        m_view->resize(900, 600);
        QQmlComponent component(m_view->engine());
        component.setData(R"(
import QtQuick
import Quorvalis.Ui
Rectangle {
    width: 900
    height: 600
    color: AppColors.background
    Flickable {
        objectName: "view"
        y: 200
        width: 900
        height: 300
        contentHeight: 1000
        contentY: 390
        clip: true
        PgaV3ItemTile {
            objectName: "tile"
            x: 400
            y: 400
            name: "Blink Dagger"
            timeSeconds: 540
            itemId: 1
        }
    }
}
)",
            QUrl());
        m_view->setContent(QUrl(), &component, component.create());
        QVERIFY2(m_view->rootObject(), qPrintable(component.errorString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QQuickItem *tileItem = item(QStringLiteral("tile"));
        QCOMPARE(tileItem->mapToScene(QPointF(0, 0)).y(), 210.0);
        QTest::qWait(100);
        QTest::mouseMove(m_view.get(), QPoint(5, 5));
        QTest::mouseMove(m_view.get(), tileItem->mapToScene(QPointF(24, 24)).toPoint());
        QQuickItem *box = nullptr;
        QTRY_VERIFY((box = sheet_probe::findItem(tileItem, QStringLiteral("itemTile.tipBox"))));
        QCOMPARE(sheet_probe::sceneRect(box).top(), 204.0);
        QCOMPARE(sheet_probe::sceneRect(box).center().x(), 424.0);
    }

    void noKeyItemsNoSection()
    {
        show(kNoItems, QSize(1440, 900));
        QQuickItem *section = item(QStringLiteral("debrief-key-items"));
        QVERIFY(!section->isVisible());
        QCOMPARE(section->height(), 0.0);
    }

    void fiveThousandItemsAtOneSecond()
    {
        test::LogCapture log;
        QElapsedTimer clock;
        clock.start();
        show(kCrowd, QSize(1440, 900));
        const qint64 built = clock.elapsed();
        qInfo("5,000 key items shown in %lld ms", built);
        shoot(QStringLiteral("pga_key_items_crowd"));
        QCOMPARE(
            item(QStringLiteral("keyItems.title"))->property("text").toString(), QStringLiteral("KEY ITEMS · 5000"));
        const QRectF timeline = sheet_probe::sceneRect(item(QStringLiteral("keyItems.timeline")));
        // Pulled back from the end in 54 px steps, the rest held at 0.
        QCOMPARE(sheet_probe::sceneRect(tile(4999)).left(), timeline.right() - 48);
        QCOMPARE(sheet_probe::sceneRect(tile(4998)).left(), timeline.right() - 48 - 54);
        QCOMPARE(sheet_probe::sceneRect(tile(0)).left(), timeline.left());
        // The topmost of the tiles held at 0 takes the pointer, alone.
        QVERIFY(hover(4978, QPointF(300, 400)));
        QCOMPARE(sheet_probe::findItem(tile(0), QStringLiteral("itemTile.tipBox")), nullptr);
        const QStringList loops = log.lines().filter(QStringLiteral("Binding loop"));
        QVERIFY2(loops.isEmpty(), qPrintable(loops.join(u'\n')));
    }
};

QTEST_MAIN(TestPgaKeyItemsUi)
#include "tst_pga_key_items_ui.moc"
