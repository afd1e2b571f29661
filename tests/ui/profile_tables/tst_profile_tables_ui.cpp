// The profile's overall stats, most played heroes and no-data panels on a
// real (virtual X) display at the two design window sizes: the stats tiles
// (tags only with a game, the meter's tone read from its pixels), the heroes
// table with 0, 6 and 7 rows (plain column against a 384 px list, the
// seventh row at rest) and at 899 and 900 px (sideways scroll or not), the
// no-data page's feature cards per row at the window widths 599, 600, 1199
// and 1200, and a hostile profile that draws without a crash or a binding
// loop. Screenshots go to build/screenshots/profile_tables_*.png.
#include "core/theme/app_scale.h"
#include "core/utils/icon_helpers.h"
#include "presentation/screens/performance/performance_profile_widget/most_played_hero/most_played_heroes_data.h"
#include "support/log_capture.h"
#include "ui/controls/sheet_probe.h"
#include "ui/pga_scorecard/scorecard_sheet.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// The QML module is linked in as a static plugin. This macro references it so that the linker
// keeps it and its types are registered before a sheet is loaded.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

// The directory macro expands to a string literal, so the path is joined at compile time. Each
// test loads this one sheet, and its "panel" property picks what is on it.
const QString kSheet = QStringLiteral(QUORVALIS_PROFILE_TABLES_QML_DIR "/ProfileTablesSheet.qml");

// Rows differ by index so that tests can pick a case by row number. Every third hero (2, 5, 8...)
// gets the id 99999 to bring up the missing portrait, even rows carry two roles and odd rows one.
// Net worth starts at 15060 and drops by 900 a row, and gamesPlayed falls by one, so both go below
// zero in long lists.
std::vector<MostPlayedHeroModel> heroes(int count)
{
    std::vector<MostPlayedHeroModel> list;
    for (int i = 0; i < count; ++i) {
        MostPlayedHeroModel hero;
        hero.heroId = i % 3 == 2 ? 99999 : i + 1;
        hero.hero = QStringLiteral("Hero %1").arg(i + 1);
        hero.roles = i % 2 == 0 ? QStringList { QStringLiteral("Carry"), QStringLiteral("hard_support") }
                                : QStringList { QStringLiteral("Mid") };
        hero.avgNetWorth = 15060 - 900 * i;
        hero.avgXpm = 612.5;
        hero.avgLastHits = 212;
        hero.avgDenies = 9.25;
        hero.kda = QStringLiteral("7.1/2.0/9.3");
        hero.avgQuorvalisScore = 7.4;
        hero.gamesPlayed = 20 - i;
        list.push_back(hero);
    }
    return list;
}

// The values are passed on as given and need not agree with each other: a win rate that does not
// follow from wins and losses shows which of them a tile reads.
QVariantMap stats(int matches, double winRate, int wins, int losses, const QString &streak, const QString &duration)
{
    return { { "totalMatches", matches }, { "winRate", winRate }, { "wins", wins }, { "losses", losses },
        { "currentStreak", streak }, { "avgGameDuration", duration } };
}

} // namespace

// Each test calls show() first, then finds items by object name and compares their properties, or
// pixels of a shot taken from the same view. Two things outlive a single data row unless cleanup()
// resets them: the view and the AppScale window size.
class TestProfileTablesUi : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *root() const { return m_view->rootObject(); }

    // A missing name ends the whole run through qFatal, so callers use the result without a null
    // check. The search starts at the root. Names looked up within one row or tag go through
    // sheet_probe::findItem with that item as the start, as do names that may rightly be absent.
    QQuickItem *item(const QString &name) const
    {
        QQuickItem *found = sheet_probe::findItem(root(), name);
        if (!found)
            qFatal("no item %s", qPrintable(name));
        return found;
    }

    // Walks the visual children depth first, parent before child, so the first entry is the first
    // match in the tree. isVisible() is the effective visibility, so a match under a hidden parent
    // is left out too.
    QList<QQuickItem *> all(QQuickItem *in, const QString &name) const
    {
        QList<QQuickItem *> out;
        if (in->objectName() == name && in->isVisible())
            out << in;
        for (QQuickItem *child : in->childItems())
            out << all(child, name);
        return out;
    }

    // May be called more than once in a test: the new view replaces the old one, and item pointers
    // taken from the earlier view must not be used afterwards.
    void show(QSize window, const QVariantMap &properties)
    {
        // The scale is set before the sheet loads, so that its first bindings already see the
        // window size under test.
        AppScale::instance().setWindowSize(window);
        QString error;
        m_view = scorecard_sheet::showFile(kSheet, window, properties, &error);
        QVERIFY2(m_view, qPrintable(error));
        // Layout may finish only after loading, so the test waits for a real height before it
        // measures anything.
        QTRY_VERIFY(item(QStringLiteral("panel"))->height() > 0);
        // Past the rows' entrance.
        QTest::qWait(450);
    }

    // A null image is only a warning here, not a failure by itself: some callers want just the
    // picture, others read pixels from the returned image.
    QImage shoot(const QString &name)
    {
        const QImage image = scorecard_sheet::shoot(*m_view, QStringLiteral("profile_tables_") + name);
        if (image.isNull())
            qWarning("screenshot %s not saved", qPrintable(name));
        return image;
    }

    // The colour in the middle of an item, as drawn.
    QColor colourAt(const QImage &image, QQuickItem *target) const
    {
        // The rectangle is taken at the time of the call, so the image must come from the current
        // view and the item must not have moved since the shot.
        const QRectF rect = sheet_probe::sceneRect(target);
        return sheet_probe::at(image, rect.center());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR)));
        QVERIFY(scorecard_sheet::prepareSuite());
        // The icon helpers are run to their end here, once, so no test draws a panel while they
        // are still initialising.
        QVERIFY(test::runUntilDone(HeroIconHelper::initialize())->done);
        QVERIFY(test::runUntilDone(RoleIconHelper::initialize())->done);
    }

    void cleanup()
    {
        // The view goes first, so resetting the scale does not lay out a sheet that is about to be
        // destroyed.
        m_view.reset();
        AppScale::instance().setWindowSize(QSizeF(1440, 900));
    }

    void statsTiles_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QVariantMap>("input");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<bool>("tags");
        // A meter value of 0 stands for "no fill is drawn"; other values are the tone expected in
        // the fill's pixels.
        QTest::addColumn<QRgb>("meter");
        QTest::addColumn<QString>("streak");
        QTest::addRow("no games 1440") << QSize(1440, 900) << stats(0, 0, 0, 0, "", "") << "0%" << false << QRgb(0)
                                       << QString::fromUtf8("\u2014");
        // The figure rounds 49.6 to 50%, yet the meter keeps the losing tone, so the tone must
        // follow the unrounded rate. The figure must also come from winRate: 31 wins of 63 is
        // 49.2, which would round to 49%.
        QTest::addRow("49.6 dire 1440") << QSize(1440, 900) << stats(63, 49.6, 31, 32, "L1", "34:12") << "50%" << true
                                        << QRgb(0xFFFF4D4D) << "L1";
        QTest::addRow("50 radiant 1280") << QSize(1280, 800) << stats(20, 50, 10, 10, "w2", "41:05") << "50%" << true
                                         << QRgb(0xFF44D37A) << "w2";
    }
    void statsTiles()
    {
        QFETCH(QSize, window);
        QFETCH(QVariantMap, input);
        QFETCH(QString, figure);
        QFETCH(bool, tags);
        QFETCH(QRgb, meter);
        QFETCH(QString, streak);
        show(window, { { "panel", "stats" }, { "stats", input } });
        // The data tag names the picture, with spaces made underscores: "no games 1440" is saved
        // under stats_no_games_1440.
        const QImage image = shoot(QStringLiteral("stats_%1").arg(QTest::currentDataTag()).replace(u' ', u'_'));

        QCOMPARE(item("overallStats.winRateFigure")->property("text").toString(), figure);
        QCOMPARE(item("overallStats.streakFigure")->property("text").toString(), streak);
        QCOMPARE(item("overall-stats-wins")->isVisible(), tags);
        QCOMPARE(item("overall-stats-losses")->isVisible(), tags);
        if (tags) {
            QCOMPARE(sheet_probe::findItem(item("overall-stats-wins"), "perfTag.label")->property("text").toString(),
                input.value("wins").toString() + "W");
        }

        // The tiles row carries the section key, three equal tiles with the
        // hairline gaps between them.
        QQuickItem *row = item("overview_summary");
        QQuickItem *win = item("overallStats.winRate");
        QQuickItem *duration = item("overallStats.duration");
        QCOMPARE(win->width(), duration->width());
        // Three equal tiles and two gaps of 41 px must fill the row exactly; a changed gap or an
        // uneven tile breaks the sum.
        QCOMPARE(3 * win->width() + 2 * 41, row->width());

        QQuickItem *fill = item("perfMeter.fill");
        QCOMPARE(fill->isVisible(), meter != 0);
        QCOMPARE(fill->height(), 3.0);
        // A hidden fill has no pixels of its own to read, so the tone is checked only when one is
        // expected.
        if (meter != 0)
            QVERIFY2(sheet_probe::near(colourAt(image, fill), QColor::fromRgba(meter)),
                qPrintable(colourAt(image, fill).name()));
    }

    void heroesTable_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("count");
        // Six is the last count shown as a plain column and seven the first that needs the list,
        // so the pair pins the switch from both sides.
        QTest::addRow("none 1440") << QSize(1440, 900) << 0;
        QTest::addRow("six 1440") << QSize(1440, 900) << 6;
        QTest::addRow("seven 1280") << QSize(1280, 800) << 7;
    }
    void heroesTable()
    {
        QFETCH(QSize, window);
        QFETCH(int, count);
        show(window, { { "panel", "heroes" }, { "heroes", MostPlayedHeroesData::rows(heroes(count)) } });
        shoot(QStringLiteral("heroes_%1_%2").arg(count).arg(window.width()));

        QVERIFY(item("mostPlayedHeroes.header")->isVisible());
        QQuickItem *list = item("mostPlayedHeroes.list");
        QQuickItem *plain = item("mostPlayedHeroes.plainRows");
        if (count <= 6) {
            QVERIFY(!list->isVisible());
            // The Repeater is itself a child item of the column, so six rows make seven children
            // and an empty table still has one.
            QCOMPARE(plain->childItems().size() - 1, qsizetype(count)); // and its Repeater
            if (count > 0) {
                QQuickItem *last = item(QStringLiteral("mostPlayedHeroes.row%1").arg(count - 1));
                QCOMPARE(last->property("delay").toInt(), 30 * (count - 1));
                // The row under the pointer lights up; it has no action.
                QQuickItem *background = sheet_probe::findItem(last, "mostPlayedHeroes.rowBackground");
                // One point serves both the pointer and the pixel check. The property is awaited
                // first, because the hover colour may not be there in the frame right after the
                // move.
                const QPointF inside = sheet_probe::sceneRect(last).topLeft() + QPointF(700, 4);
                QTest::mouseMove(m_view.get(), inside.toPoint());
                QTRY_COMPARE(background->property("color").value<QColor>().rgba(), QRgb(0xFF0F1725));
                QVERIFY(sheet_probe::near(
                    sheet_probe::at(shoot(QStringLiteral("heroes_hover")), inside), QColor::fromRgba(0xFF0F1725)));
                // Moving the pointer to the window's corner leaves the row, whose background must
                // become fully transparent again.
                QTest::mouseMove(m_view.get(), QPoint(2, 2));
                QTRY_COMPARE(background->property("color").value<QColor>().alpha(), 0);
            }
            return;
        }
        QVERIFY(list->isVisible());
        QCOMPARE(list->height(), 384.0);
        // The list's count is that of its model, not of the rows it has created.
        QCOMPARE(list->property("count").toInt(), count);
        QQuickItem *bar = item("mostPlayedHeroes.verticalScrollBar");
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->property("policy").toInt(), 2); // ScrollBar.AlwaysOn
        // The seventh row has no entrance of its own.
        QCOMPARE(item("mostPlayedHeroes.row5")->property("delay").toInt(), 150);
        QCOMPARE(item("mostPlayedHeroes.row6")->property("delay").toInt(), -1);
        // Roles: two icon places and one "/"; a hero the table lacks: the
        // person icon on its own fill.
        QQuickItem *first = item("mostPlayedHeroes.row0");
        QCOMPARE(all(first, "mostPlayedHeroes.roleIcon").size(), 2);
        QCOMPARE(all(first, "mostPlayedHeroes.roleSeparator").size(), 1);
        // Row 1 has the single role "Mid", so there is nothing to separate.
        QCOMPARE(all(item("mostPlayedHeroes.row1"), "mostPlayedHeroes.roleSeparator").size(), 0);
        // Index 2 is the first with 2 % 3 == 2, so its hero id is 99999.
        QQuickItem *missing = sheet_probe::findItem(item("mostPlayedHeroes.row2"), "mostPlayedHeroes.portraitMissing");
        QVERIFY(missing->isVisible());
        // Beside the icon, inside the stand-in's fill.
        const QImage image = shoot(QStringLiteral("heroes_missing_portrait"));
        QVERIFY(sheet_probe::near(sheet_probe::at(image, sheet_probe::sceneRect(missing).topLeft() + QPointF(4, 4)),
            QColor::fromRgba(0xFF1E293B)));
        // Row 0 has a net worth of 15060, which is 15.06 thousand and shows as 15.1k with one
        // decimal.
        QCOMPARE(sheet_probe::findItem(first, "mostPlayedHeroes.cell1")->property("text").toString(),
            QStringLiteral("15.1k"));
    }

    // The table keeps 900 px: a panel with less inside scrolls it sideways.
    void sidewaysScrollBelow900_data()
    {
        QTest::addColumn<qreal>("inner");
        QTest::addColumn<bool>("scrolls");
        QTest::addRow("899") << qreal(899) << true;
        QTest::addRow("900") << qreal(900) << false;
    }
    void sidewaysScrollBelow900()
    {
        QFETCH(qreal, inner);
        QFETCH(bool, scrolls);
        // The panel takes 48 px of its width for itself, so 947 leaves 899 inside and 948 leaves
        // 900. The 1280 px window is wider than both, so innerWidth alone decides the case.
        show(QSize(1280, 800),
            { { "panel", "heroes" }, { "heroes", MostPlayedHeroesData::rows(heroes(3)) },
                { "innerWidth", inner + 48 } });
        shoot(QStringLiteral("heroes_inner_%1").arg(int(inner)));
        QCOMPARE(item("mostPlayedHeroes.table")->width(), 900.0);
        QQuickItem *sideways = item("mostPlayedHeroes.sideways");
        QCOMPARE(sideways->width(), inner);
        QCOMPARE(sideways->property("interactive").toBool(), scrolls);
        QCOMPARE(item("mostPlayedHeroes.horizontalScrollBar")->isVisible(), scrolls);
    }

    void noDataCardsPerRow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("noData");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qreal>("height");
        // Three cards in three rows means one per row at 599, and at 600 two rows hold two and
        // one. The private page has four cards: two per row at 1199, all four in one row at 1200.
        // Only the one-per-row layout uses the lower 180 px card.
        QTest::addRow("599 no data") << 599 << true << 3 << qreal(180);
        QTest::addRow("600 no data") << 600 << true << 2 << qreal(200);
        QTest::addRow("1199 private") << 1199 << false << 2 << qreal(200);
        QTest::addRow("1200 private") << 1200 << false << 1 << qreal(200);
    }
    void noDataCardsPerRow()
    {
        QFETCH(int, width);
        QFETCH(bool, noData);
        QFETCH(int, rows);
        QFETCH(qreal, height);
        show(QSize(width, 900), { { "panel", "empty" }, { "isNoData", noData } });
        shoot(QStringLiteral("no_data_%1_%2").arg(width).arg(noData ? "none" : "private"));

        QCOMPARE(item("noMatchData.title")->property("text").toString(),
            noData ? QStringLiteral("No Match Data Yet") : QStringLiteral("We Can't Access Your Match Data"));
        QCOMPARE(item("noMatchData.button")->property("text").toString(),
            noData ? QStringLiteral("Start Your First Match") : QStringLiteral("Try Again"));
        const QList<QQuickItem *> cards = all(root(), "noMatchData.card");
        QCOMPARE(cards.size(), noData ? 3 : 4);
        QCOMPARE(cards.first()->height(), height);
        int rowsSeen = 0;
        // Four is the most rows possible, one for each of four cards. Absent rows are expected
        // here, so the lookup must be the one that returns null, not item(), which would abort.
        for (int r = 0; r < 4; ++r)
            rowsSeen += sheet_probe::findItem(root(), QStringLiteral("noMatchData.cardRow%1").arg(r)) ? 1 : 0;
        QCOMPARE(rowsSeen, rows);
        // Rows stand centred in the card.
        QQuickItem *firstRow = item("noMatchData.cardRow0");
        QQuickItem *column = item("noMatchData.cards");
        // The row's middle is compared with the column's, with under 1 px allowed for rounding.
        QVERIFY(qAbs(firstRow->x() + firstRow->width() / 2 - column->width() / 2) < 1);
        // The icons are embedded.
        QVERIFY(sheet_probe::findItem(cards.first(), "featureCard.icon")->property("valid").toBool());
        // No profile held: the identity row's stand-ins.
        QCOMPARE(item("profileInfo.name")->property("text").toString(), QStringLiteral("Unknown"));
        QVERIFY(!item("profileInfo.lastPlayed")->isVisible());
        QVERIFY(!item("profileInfo.medal")->isVisible());
        QVERIFY(item("profileInfo.badge")->isVisible());
    }

    // Figures no game gives, texts of 100,000 characters and 10,000 heroes
    // draw without a crash or a binding loop.
    void hostileProfile()
    {
        // Capturing starts before the first sheet loads, so the one check at the end covers both
        // panels and the property changes between them.
        test::LogCapture log;
        const QString huge(100000, u'W');
        // The counts are the largest int, so adding wins and losses as int would overflow. A rate
        // of 1e300 must stop at the meter's full width.
        show(QSize(1440, 900),
            { { "panel", "stats" }, { "stats", stats(2147483647, 1e300, 2147483647, 2147483647, huge, huge) } });
        QVERIFY(item("overall-stats-wins")->isVisible());
        QCOMPARE(item("perfMeter.fill")->width(), item("overallStats.meter")->width());
        shoot(QStringLiteral("hostile_stats"));
        // Below zero or not a number: an empty meter; the figure as given.
        for (const double rate : { -1e300, -0.0, qQNaN() }) {
            // The property is changed on the loaded sheet, so this also exercises the bindings'
            // update and not just their first value.
            root()->setProperty("stats", stats(0, rate, 0, 0, QString(), QString()));
            QTRY_VERIFY(!item("perfMeter.fill")->isVisible());
            const QString text = item("overallStats.winRateFigure")->property("text").toString();
            // Only -1e300 takes the first arm and must keep its minus sign. -0.0 and NaN both fail
            // rate < -1 and must read exactly "0%", so "-0%" or "nan%" would fail. The message is
            // cut to 20 characters because the figure can run to hundreds of digits.
            QVERIFY2(rate < -1 ? text.startsWith(u'-') : text == QStringLiteral("0%"), qPrintable(text.left(20)));
        }

        std::vector<MostPlayedHeroModel> many = heroes(10000);
        // Every row gets the extreme figures, but only the first gets the huge texts, as that is
        // the row examined below.
        for (MostPlayedHeroModel &hero : many) {
            hero.avgNetWorth = 1e300;
            hero.avgXpm = -1e300;
            hero.avgLastHits = qQNaN();
            hero.avgDenies = -0.0;
        }
        many.front().hero = QString(100000, u'N');
        many.front().kda = QString(100000, u'7');
        show(QSize(1280, 800), { { "panel", "heroes" }, { "heroes", MostPlayedHeroesData::rows(many) } });
        QCOMPARE(item("mostPlayedHeroes.list")->property("count").toInt(), 10000);
        // Ten thousand rows keep the same 384 px as seven: the list scrolls and does not grow.
        QCOMPARE(item("mostPlayedHeroes.list")->height(), 384.0);
        QQuickItem *first = item("mostPlayedHeroes.row0");
        // The name must stay narrower than the 900 px table, however long its text is.
        QVERIFY(sheet_probe::findItem(first, "mostPlayedHeroes.name")->width() < 900);
        QVERIFY(sheet_probe::findItem(first, "mostPlayedHeroes.cell1")->property("text").toString().endsWith("k"));
        shoot(QStringLiteral("hostile_heroes"));
        QVERIFY2(!log.contains(QStringLiteral("Binding loop")), qPrintable(log.lines().join(u'\n')));
    }
};

QTEST_MAIN(TestProfileTablesUi)
#include "tst_profile_tables_ui.moc"
