// The debrief tab drawn: the hero panel stacks at an inner width of 1100
// and goes two-column at 1101, the result badge is green for a win and red
// for a loss, the copy chip confirms a copy for 1400 ms, and a hero without
// a picture shows its initials. Screenshots go to build/screenshots.
#include "core/theme/font_registry.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/screens/pga_detail/pga_debrief_controller.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "presentation/widgets/tour/content/pga_tour.h"
#include "presentation/widgets/tour/tour_anchor.h"
#include "support/scripted_pga_repository.h"
#include "support/task_probe.h"
#include "ui/controls/sheet_probe.h"
#include "ui/pga_detail/debrief_sheet.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Runs the debrief tab over a provider that has already loaded two scripted matches, one won and
// one lost, and checks item geometry, texts and pixels. Both loads end in initTestCase, before the
// controller gets the provider and before a window opens. Each test then builds a new window
// through show, which replaces the one held in m_view. A colour check reads m_image, so shoot has
// to run after the last change and before the check.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

// Builds a finished analysis in which only the id, the result and the team vary. Both matches keep
// 38 for Radiant and 27 for Dire, so a player on Radiant has to read 38:27 whether the match was
// won or lost.
std::shared_ptr<const PGADetailsModel> document(qint64 matchId, const QString &result, const QString &team)
{
    auto d = std::make_shared<PGADetailsModel>();
    d->general_match_info.match_id = matchId;
    d->general_match_info.radiant_score = 38;
    d->general_match_info.dire_score = 27;
    d->general_match_info.duration_display = QStringLiteral("43:00");
    d->general_match_info.lobby_type = QStringLiteral("ranked");
    d->general_match_info.game_mode = QStringLiteral("all_pick");
    d->hero_specific_info.hero = QStringLiteral("Anti-Mage");
    d->hero_specific_info.position = QStringLiteral("carry");
    d->hero_specific_info.player_team = team;
    d->hero_specific_info.result = result;
    d->hero_specific_info.player_kills = 9;
    d->hero_specific_info.player_deaths = 3;
    d->hero_specific_info.player_assists = 7;
    d->hero_specific_info.start_time = 1741203660;
    d->summary.text = QStringLiteral("Your farm carried the game: 612 GPM against a benchmark of 540.");
    AiPhase laning;
    laning.score = 6.0;
    // The only phase that is set. The anchor test depends on this: it expects a laning section and
    // no midgame or lategame one.
    d->ai_phase_analysis.laning = laning;
    return d;
}

using sheet_probe::near;

} // namespace

// Members are destroyed in reverse order, so the window goes before the provider, and the provider
// before the repository it loads from.
class TestPgaDebriefUi : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<test::ScriptedPgaRepository> m_repository = std::make_shared<test::ScriptedPgaRepository>();
    std::unique_ptr<PGADetailProvider> m_provider;
    // Stands in for the system clipboard: each copied text is appended in order, so a test can
    // count the copies as well as read them.
    QStringList m_clipboard;
    std::unique_ptr<QQuickView> m_view;
    // The last grab. It stays as it was until the next shoot, whatever the window shows by then.
    QImage m_image;

    // Searches down from the root of the current window. A missing item ends the whole run through
    // qFatal, so callers use the result without a null check. Where an item may rightly be absent,
    // call sheet_probe::findItem instead.
    QQuickItem *item(const char *name) const
    {
        QQuickItem *found = sheet_probe::findItem(m_view->rootObject(), QString::fromLatin1(name));
        if (!found)
            qFatal("no item %s", name);
        return found;
    }

    // The inner width is apart from the window's: 1101 makes a tab of 1149 px, which fits both a
    // 1440 and a 1280 window.
    void show(const QString &matchId, QSize window, qreal innerWidth)
    {
        debrief_sheet::open(m_view, matchId, window, innerWidth);
    }

    void shoot(const QString &name) { debrief_sheet::shoot(*m_view, m_image, name); }

    QColor pixelAt(QQuickItem *in, QPointF local) const { return sheet_probe::at(m_image, in->mapToScene(local)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        // QImage::save does not create folders, so without this one every shoot would fail.
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
        // At rest: entrances show their end.
        MotionEnvironment::instance().setForeground(false);
        m_repository->documents.insert(
            QStringLiteral("7712345671"), document(7712345671, QStringLiteral("won"), QStringLiteral("Radiant")));
        m_repository->documents.insert(
            QStringLiteral("7712345672"), document(7712345672, QStringLiteral("lost"), QStringLiteral("radiant")));
        // The factory ignores its arguments and returns the same repository each time, so the
        // documents inserted above are the ones the provider gets.
        m_provider = std::make_unique<PGADetailProvider>(PGADetailProvider::Dependencies {
            [this](const QString &, const QString &) { return m_repository; }, nullptr, nullptr });
        m_provider->updateAuth(QStringLiteral("token"), QStringLiteral("76561198000000001"));
        // Needs updateAuth first, because the loads take their Steam id from the provider. Each
        // load is driven to its end here.
        for (const QString &id : m_repository->documents.keys())
            test::runUntilDone(m_provider->loadPGADetails(id, m_provider->steamId()));
        // The controller gets a bare pointer to the provider and a function that captures this
        // test, so both must be taken back before the test object goes.
        PgaDebriefController::installCollaborators(
            { m_provider.get(), [this](const QString &text) { m_clipboard << text; } });
    }

    void cleanupTestCase()
    {
        // The window goes first, while the provider its QML reads is still installed. The second
        // call then drops the pointer and the captured function.
        m_view.reset();
        PgaDebriefController::installCollaborators({});
    }

    // Takes both sides of the threshold at two window sizes. The expected layout follows the inner
    // width alone, so a switch tied to the window would fail a row.
    void heroPanelSwitchesLayoutAboveAnInnerWidthOf1100_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<qreal>("innerWidth");
        QTest::addColumn<bool>("wide");

        QTest::addRow("1440x900 at 1100") << QSize(1440, 900) << 1100.0 << false;
        QTest::addRow("1440x900 at 1101") << QSize(1440, 900) << 1101.0 << true;
        QTest::addRow("1280x800 at 1100") << QSize(1280, 800) << 1100.0 << false;
        QTest::addRow("1280x800 at 1101") << QSize(1280, 800) << 1101.0 << true;
    }

    void heroPanelSwitchesLayoutAboveAnInnerWidthOf1100()
    {
        QFETCH(QSize, window);
        QFETCH(qreal, innerWidth);
        QFETCH(bool, wide);
        show(QStringLiteral("7712345671"), window, innerWidth);
        QQuickItem *left = item("debrief-hero-left");
        QQuickItem *right = item("debrief-hero-right");
        QCOMPARE(item("debrief_hero")->property("innerWidth").toReal(), innerWidth);
        // At 1101 the columns share 1101 - 36 = 1065 px: the left one gets about 463.04, and the
        // right one starts at about 499.04 and has about 601.96 left.
        if (wide) {
            // 10 : 13 with 36 px between, both at the top.
            QCOMPARE(left->width(), (innerWidth - 36) * 10 / 23);
            QCOMPARE(right->x(), left->width() + 36);
            QCOMPARE(right->y(), 0.0);
        } else {
            QCOMPARE(left->width(), innerWidth);
            QCOMPARE(right->x(), 0.0);
            QCOMPARE(right->y(), left->height() + 24);
        }
        QCOMPARE(item("debrief-headline")->property("text").toString(),
            QStringLiteral("You controlled the tempo through every phase and closed the deal."));
        // Three match facts of equal width in one row.
        const qreal chipWidth = (left->width() - 20) / 3;
        // With 20 px taken off for the gaps, a chip is (1100 - 20) / 3 = 360 px wide when stacked
        // and about 147.7 px in the two-column layout at 1101.
        for (const char *chip : { "meta-chip-match-id", "meta-chip-played-at", "meta-chip-game-mode" })
            QCOMPARE(item(chip)->width(), chipWidth);
        // The window size and the inner width are both in the name, so no row overwrites the
        // picture of another.
        shoot(
            QStringLiteral("pga_debrief_%1x%2_inner%3").arg(window.width()).arg(window.height()).arg(int(innerWidth)));

        // A taller score panel: beside it the hero column spreads to end
        // level with it; stacked, the column stays packed at the top.
        const qreal packed = left->height();
        QQuickItem *heroStrip = item("debrief-hero-strip");
        // Read before the panel grows, as the base for the shift checked below.
        const qreal stripTop = heroStrip->y();
        right->setProperty("implicitHeight", packed + 200);
        // The new height is laid out later, so this line waits for it. The two plain comparisons
        // after it rely on that wait.
        QTRY_COMPARE(left->height(), wide ? packed + 200 : packed);
        // Half of the 200 px of added height ends up above the strip, which is where the 100 comes
        // from.
        QCOMPARE(heroStrip->y(), wide ? stripTop + 100 : stripTop);
        // Side by side, the panel is as tall as its taller column. Stacked, the heights add up:
        // the left column, the 24 px gap, then the right panel at packed + 200.
        QCOMPARE(item("debrief-hero")->height(), wide ? packed + 200 : packed + 24 + packed + 200);
    }

    // Each row also carries the colour of the opposite result, so the test can show that the wrong
    // colour is absent as well as that the right one is there.
    void resultBadgeTakesTheResultColour_data()
    {
        QTest::addColumn<QString>("matchId");
        QTest::addColumn<QString>("resultText");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("otherColour");
        QTest::addColumn<QString>("scores");

        const QColor green = QColor::fromRgba(0xFF44D37A);
        const QColor red = QColor::fromRgba(0xFFFF4D4D);
        QTest::addRow("victory") << "7712345671"
                                 << "VICTORY" << green << red << "38:27";
        // A lower-case team text still reads as Radiant.
        QTest::addRow("defeat") << "7712345672"
                                << "DEFEAT" << red << green << "38:27";
    }

    void resultBadgeTakesTheResultColour()
    {
        QFETCH(QString, matchId);
        QFETCH(QString, resultText);
        QFETCH(QColor, colour);
        QFETCH(QColor, otherColour);
        QFETCH(QString, scores);
        show(matchId, QSize(1440, 900), 1101);
        // Fills m_image for the pixel counts below, and has to come after show.
        shoot(QStringLiteral("pga_debrief_") + resultText.toLower());
        QCOMPARE(item("debrief-result-text")->property("text").toString(), resultText);
        // The player's own score comes first. A team that was not read as Radiant would turn this
        // into 27:38.
        QCOMPARE(item("debrief-own-score")->property("text").toString() + u':'
                + item("debrief-enemy-score")->property("text").toString(),
            scores);
        // Outline, scores and caption in the result colour, none in the
        // other result's.
        QQuickItem *badge = item("debrief-result-badge");
        const QRectF badgeArea = sheet_probe::sceneRect(badge);
        // The tolerances differ on purpose: 12 is tight for the colour that must be there, 40 is
        // wide for the one that must not, so even a blended shade of the other result counts as a
        // failure.
        QVERIFY(sheet_probe::pixelsNear(m_image, badgeArea, colour, 12) > 100);
        QCOMPARE(sheet_probe::pixelsNear(m_image, badgeArea, otherColour, 40), 0);
        QQuickItem *caption = item("debrief-result-text");
        // Glyph edges are blended with the background, hence the wider tolerance and the low count
        // of 10 pixels.
        QVERIFY(sheet_probe::pixelsNear(m_image, sheet_probe::sceneRect(caption), colour, 40) > 10);
        // No picture: the initials stand in.
        QVERIFY(item("hero-portrait-initials")->isVisible());
        // The hyphen parts the words: Anti-Mage gives A and M.
        QCOMPARE(item("hero-portrait-initials")->property("text").toString(), QStringLiteral("AM"));
    }

    void placesTheTourAnchorsAndSectionsOfThePage()
    {
        show(QStringLiteral("7712345671"), QSize(1440, 900), 1101);
        TourAnchorRegistry &anchors = TourAnchorRegistry::instance();
        // The registry must return the very item in this window, so pointers are compared, not
        // names.
        QCOMPARE(anchors.itemFor(PgaTour::matchSummary()), item("debrief-hero-block"));
        // The first take carries the early game, whichever phase it is.
        QCOMPARE(anchors.itemFor(PgaTour::earlyGame()), item("debrief_laning"));
        // One take: only its section is named for the page's scroll reports.
        QVERIFY(item("debrief_hero")->isVisible());
        QVERIFY(item("debrief_laning")->isVisible());
        // Looked up with findItem because absence is the expected answer here; item would end the
        // run.
        QCOMPARE(sheet_probe::findItem(m_view->rootObject(), QStringLiteral("debrief_midgame")), nullptr);
        QCOMPARE(sheet_probe::findItem(m_view->rootObject(), QStringLiteral("debrief_lategame")), nullptr);
        // Destroying the window has to clear its anchor too, or the registry would keep a pointer
        // to a deleted item.
        m_view.reset();
        QCOMPARE(anchors.itemFor(PgaTour::matchSummary()), nullptr);
    }

    void matchIdChipCopiesAndConfirmsFor1400Ms()
    {
        // The list is shared by all tests of the class, and the counts below start from zero.
        m_clipboard.clear();
        show(QStringLiteral("7712345671"), QSize(1440, 900), 1101);
        QQuickItem *chip = item("meta-chip-match-id");
        // The search starts at the chip, so the caption found belongs to this chip.
        QQuickItem *caption = sheet_probe::findItem(chip, QStringLiteral("meta-chip-caption"));
        QVERIFY(caption);
        // mouseClick takes window coordinates, and the scene of a QQuickView starts at the
        // window's corner, so the mapped centre can be used as it is.
        const QPoint centre = chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)).toPoint();
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centre);
        QCOMPARE(m_clipboard, QStringList { "7712345671" });
        QCOMPARE(caption->property("text").toString(), QStringLiteral("COPIED"));
        shoot(QStringLiteral("pga_debrief_copied"));
        QTest::qWait(800);
        // A second press restarts the confirmation.
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centre);
        // By now at least 800 + 900 = 1700 ms have passed since the first press, beyond its 1400,
        // but only about 900 since the second. COPIED can still show only if the second press
        // started the time again.
        QTest::qWait(900);
        QCOMPARE(caption->property("text").toString(), QStringLiteral("COPIED"));
        // About 500 ms of the second confirmation are left here, so the limit of 2000 leaves room
        // for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(caption->property("text").toString(), QStringLiteral("MATCH ID"), 2000);

        // The played-at fact copies nothing.
        QQuickItem *played = item("meta-chip-played-at");
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {},
            played->mapToScene(QPointF(played->width() / 2, played->height() / 2)).toPoint());
        // Two presses on the id chip made two entries, and the press on this one added none.
        QCOMPARE(m_clipboard.size(), 2);
    }
};

QTEST_MAIN(TestPgaDebriefUi)
#include "tst_pga_debrief_ui.moc"
