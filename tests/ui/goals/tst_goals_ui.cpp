// The goals tab's parts on a real (virtual X) display at the two design
// window sizes and three text scales: the header in each launch state (the
// failed one still pressable), goal cards side by side and stacked with
// their comfort heroes, try-next row, meta picks and focus areas, the custom
// role grid, and a card fed hostile values, which renders without a crash.
// Screenshots go to build/screenshots for review.
#include "core/services/ui_scale/ui_scale_controller.h"
#include "core/utils/icon_helpers.h"
#include "presentation/screens/goals/setting/goals_views.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "support/log_capture.h"
#include "ui/controls/sheet_probe.h"
#include "ui/pga_scorecard/scorecard_sheet.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Builds one QML sheet per test in a real window and checks the items it finds by object name:
// their texts, number, widths and edges. Suite set-up installs a fake try-next loader and the
// reduced-motion flag once for the whole run. Each test then calls load(), which sets the text
// scale and fills m_view, takes a screenshot with shoot(), and probes the live items through
// item() and all(). The scale controller outlives the views, so load() sets the scale every time.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using quorvalis::test::LogCapture;

namespace {

QString sizeTag(QSize window)
{
    return QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
}

// Two suggestions for the sheet's carry card (anchors 1 and 8).
SimilarHeroesFile carryFile()
{
    SimilarHeroesFile file;
    MetaSummary anchor;
    anchor.score = 0.4;
    anchor.insufficientData = false;
    // Copied before the score changes, so insufficientData stays false in this one too.
    MetaSummary better = anchor;
    better.score = 0.8;
    better.rank = 2;
    better.of = 24;
    file.anchors.insert(1, { 1, QStringLiteral("Anti-Mage"), anchor,
                               { { 18, QStringLiteral("Sven"), { QStringLiteral("fast farmer - strong after one item") },
                                   better } } });
    // The same summary without its place among the 24, for the entry that has to show no rank.
    MetaSummary unranked = better;
    unranked.rank = std::nullopt;
    // Neither the anchor nor its suggestion has a name and the reason is 300 letters long, so the
    // second entry covers missing and overlong text.
    file.anchors.insert(8, { 8, QString(), anchor,
                               { { 44, QString(), { QString(300, u'r') }, unranked } } });
    SharedDataCorpus corpus;
    // cards() expects these shares, 0.85 together, to read as "mostly Divine+" in the footnote,
    // and the date below as "5 Jan 2026".
    corpus.bracketShares = { { QStringLiteral("divine"), 0.5 }, { QStringLiteral("immortal"), 0.35 } };
    corpus.through = QStringLiteral("2026-01-05");
    file.dataVersion.corpus = corpus;
    return file;
}

} // namespace

class TestGoalsUi : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQuickView> m_view;
    std::unique_ptr<UiScaleController> m_uiScale;
    QImage m_image;

    QQuickItem *root() const { return m_view->rootObject(); }

    // Looks once, without waiting, below `in` or else the whole sheet. A missing item ends the
    // whole run through qFatal, so callers use the result without a null check.
    QQuickItem *item(const QString &name, QQuickItem *in = nullptr) const
    {
        QQuickItem *found = sheet_probe::findItem(in ? in : root(), name);
        if (!found)
            qFatal("no item %s", qPrintable(name));
        return found;
    }

    // Collects the visible items of that name, `in` itself included, parents before their
    // children. isVisible() is also false under a hidden parent, so parts of a hidden section are
    // not counted.
    QList<QQuickItem *> all(const QString &name, QQuickItem *in) const
    {
        QList<QQuickItem *> found;
        // A std::function, because the lambda has to call itself by name.
        const std::function<void(QQuickItem *)> walk = [&](QQuickItem *at) {
            if (at->objectName() == name && at->isVisible())
                found << at;
            for (QQuickItem *child : at->childItems())
                walk(child);
        };
        walk(in);
        return found;
    }

    void load(QSize window, const QString &scene, double textScale = 1.0)
    {
        m_uiScale->choose(textScale);
        QString error;
        m_view = scorecard_sheet::showFile(QStringLiteral(QUORVALIS_GOALS_QML_DIR "/GoalsSheet.qml"), window,
            { { QStringLiteral("scene"), scene } }, &error);
        QVERIFY2(m_view, qPrintable(error));
        // Runs the event loop so that loaders and layout can settle; most lookups after this do
        // not retry.
        QTest::qWait(400);
    }

    void shoot(const QString &name)
    {
        m_image = scorecard_sheet::shoot(*m_view, name);
        QVERIFY(!m_image.isNull());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(scorecard_sheet::prepareSuite());
        m_uiScale = std::make_unique<UiScaleController>();
        GoalsViewsCollaborators c;
        // The co_return makes this lambda a coroutine, so the throw reaches whoever awaits the
        // task and not the caller of the lambda. Carry gets two suggestions; for any other role
        // the load fails, which is how cards() gets mid's empty row.
        c.tryNextLoader = [](QString role) -> QCoro::Task<SimilarHeroesFile> {
            if (role != QStringLiteral("carry"))
                throw std::runtime_error("similar not found (404)");
            co_return carryFile();
        };
        GoalsViewsCollaborators::install(std::move(c));
        MotionEnvironment::instance().setReduced(true);
    }

    // Runs after each test and each data row, so no window is left over for the next one.
    void cleanup() { m_view.reset(); }

    void headerPerLaunchState()
    {
        load(QSize(1440, 900), QStringLiteral("header"));
        shoot(QStringLiteral("goals_header_states"));
        const QStringList labels { "Launch Game", "Launching...", "Launched", "Launch failed" };
        for (int i = 0; i < labels.size(); ++i) {
            // The four headers share one scene and their buttons share one name, so the button is
            // looked up inside header.0 to header.3. That index is also the place in `labels`.
            QQuickItem *button = item(QStringLiteral("goals.launchButton"), item(QStringLiteral("header.%1").arg(i)));
            QCOMPARE(button->property("text").toString(), labels[i]);
            // Only ready and failed take a tap.
            QCOMPARE(!button->property("action").isNull() && button->property("action").isValid(),
                i == 0 || i == 3);
        }
    }

    void cards_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("textScale");
        QTest::addColumn<QString>("scaleName");
        // Two windows by three text scales make six rows; the lower-case scale name keeps their
        // screenshot files apart, as in goals_cards_1440x900_small.
        for (const QSize window : { QSize(1440, 900), QSize(1280, 800) }) {
            QTest::addRow("%s Small", qPrintable(sizeTag(window))) << window << 0.9 << QStringLiteral("small");
            QTest::addRow("%s Normal", qPrintable(sizeTag(window))) << window << 1.0 << QStringLiteral("normal");
            QTest::addRow("%s Largest", qPrintable(sizeTag(window))) << window << 1.5 << QStringLiteral("largest");
        }
    }
    void cards()
    {
        QFETCH(QSize, window);
        QFETCH(double, textScale);
        QFETCH(QString, scaleName);
        load(window, QStringLiteral("cards"), textScale);
        QQuickItem *carry = item(QStringLiteral("card.carry"));
        // The suggestions arrive asynchronously, so this retries until the row has a height. The
        // row itself must exist from the start, since item() would end the run if it did not.
        QTRY_VERIFY(item(QStringLiteral("goal-try-next-row"), carry)->height() > 0);
        shoot(QStringLiteral("goals_cards_") + sizeTag(window) + u'_' + scaleName);

        // Comfort heroes: three of four, the win rate as the tag.
        const QList<QQuickItem *> tiles = all(QStringLiteral("goalSettingCard.comfortTile"), carry);
        QCOMPARE(tiles.size(), 3);
        QCOMPARE(item(QStringLiteral("goalTag.label"), tiles[0])->property("text").toString(), QStringLiteral("50%"));
        // Try next: two entries, the footnote, the second without a rank.
        const QList<QQuickItem *> entries = all(QStringLiteral("tryNext.entry"), carry);
        // A failed comparison leaves the test here, so the indexing below never runs past the end
        // of the list.
        QCOMPARE(entries.size(), 2);
        QCOMPARE(item(QStringLiteral("tryNext.heroLine"), entries[0])->property("text").toString(),
            QStringLiteral("Sven  Plays like Anti-Mage"));
        QCOMPARE(item(QStringLiteral("tryNext.footnote"), carry)->property("text").toString(),
            QStringLiteral("From mostly Divine+ games through 5 Jan 2026"));
        // The verdict: humanised, the dash rule, then the lead sentence.
        const QList<QQuickItem *> leads = all(QStringLiteral("goalFocusVerdict.lead"), carry);
        QCOMPARE(leads.size(), 2);
        QCOMPARE(leads[0]->property("text").toString(), QStringLiteral("Improve GPM efficiency."));
        QCOMPARE(all(QStringLiteral("goalFocusVerdict.rest"), carry)[0]->property("text").toString(),
            QStringLiteral("Ward more. Keep lanes pushed."));

        // Mid: no heroes, so three dimmed meta picks stand in; the areas load.
        QQuickItem *mid = item(QStringLiteral("card.mid"));
        QCOMPARE(all(QStringLiteral("goalSettingCard.comfortTile"), mid).size(), 3);
        QCOMPARE(all(QStringLiteral("goalSettingCard.metaTile"), mid).size(), 5);
        QVERIFY(all(QStringLiteral("goalFocusVerdict.lead"), mid).isEmpty());
        // The loader threw for mid, and the row must then take no space at all.
        QCOMPARE(item(QStringLiteral("goal-try-next-row"), mid)->height(), 0.0);
        // Cards of one row are the same width; nothing spills past the window.
        QCOMPARE(carry->width(), mid->width());
        QVERIFY(sheet_probe::sceneRect(mid).right() <= window.width());
    }

    void roleGrid()
    {
        load(QSize(1280, 800), QStringLiteral("grid"));
        shoot(QStringLiteral("goals_role_grid_1280x800"));
        QQuickItem *grid = item(QStringLiteral("grid"));
        QVERIFY(item(QStringLiteral("customGoalSetting.empty"), grid)->isVisible());
        QQuickItem *carry = item(QStringLiteral("roleBox.carry"), grid);
        QQuickItem *hard = item(QStringLiteral("roleBox.hard_support"), grid);
        QCOMPARE(carry->width(), hard->width());
        // The box must end 24 px before the window's right edge, with 1 px allowed for rounding:
        // at x = 1257 or less.
        QVERIFY(sheet_probe::sceneRect(hard).right() <= 1280 - 24 + 1);
    }

    void hostileCardRenders()
    {
        // Made before load(), so that warnings from building the sheet are caught as well.
        LogCapture log;
        load(QSize(1280, 800), QStringLiteral("hostile"));
        shoot(QStringLiteral("goals_card_hostile"));
        QQuickItem *card = item(QStringLiteral("card.hostile"));
        QVERIFY(card->height() > 0);
        // A height that runs away fails here, even if the card still draws.
        QVERIFY(card->height() < 100000);
        // Ids that are not numbers read as 0; markup stays text.
        QCOMPARE(all(QStringLiteral("goalSettingCard.metaTile"), card).size(), 3);
        const QList<QQuickItem *> rests = all(QStringLiteral("goalFocusVerdict.rest"), card);
        const QList<QQuickItem *> leads = all(QStringLiteral("goalFocusVerdict.lead"), card);
        QCOMPARE(leads.size(), 2);
        QCOMPARE(leads[1]->property("text").toString(), QString(1000, u'/') + u'.');
        // Two leads but one rest: the lead made of 1000 slashes has nothing after it, so no second
        // line may show.
        QCOMPARE(rests.size(), 1);
        QCOMPARE(rests[0]->property("text").toString(), QStringLiteral("<b>not bold</b>"));
        QCOMPARE(rests[0]->property("textFormat").toInt(), int(Qt::PlainText));
        // The QML engine reports a binding loop only as a warning, so the log is the place to
        // look; a failure prints its last 2000 characters.
        QVERIFY2(!log.contains(QStringLiteral("Binding loop")), qPrintable(log.lines().join(u'\n').right(2000)));
    }
};

QTEST_MAIN(TestGoalsUi)
#include "tst_goals_ui.moc"
