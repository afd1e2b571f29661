// The debrief's phase takes drawn in the real tab: side by side above an
// inner width of 1000 px with the middle take mirrored, stacked at 1000; the
// ring's colour by pixel at 7.0, 6.99, 4.99 and 0 (track only, red figure,
// gold verdict); numbering by position when the review has no laning phase;
// and a hostile review (a 1 MB justification, 1e300 scores) drawn without a
// crash or a binding loop. Screenshots go to build/screenshots.
#include "core/theme/font_registry.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/screens/pga_detail/pga_debrief_controller.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "presentation/widgets/tour/content/pga_tour.h"
#include "presentation/widgets/tour/tour_anchor.h"
#include "support/log_capture.h"
#include "support/scripted_pga_repository.h"
#include "support/task_probe.h"
#include "ui/controls/sheet_probe.h"
#include "ui/pga_detail/debrief_sheet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Drives the debrief tab from scripted reviews: a test loads a match through the shared provider,
// opens the tab on that match id, scrolls to a take, then reads items by object name and colours
// from the last screenshot. The setup must fill the repository and install the provider as the
// controller's collaborator before a sheet is opened, and the teardown drops the view before it
// withdraws that provider. The screenshot is shared state, so a pixel check means something only
// after a scroll and a new shot. Takes are named by their position on the page, not by their
// phase, so a review that lacks its first phase shifts the names.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

// Written as alpha, red, green, blue. The verdict colours are spelled out here instead of read
// from the theme, so a change of theme colour shows up as a failed pixel check.
const QColor kGood = QColor::fromRgba(0xFF44D37A);
const QColor kBad = QColor::fromRgba(0xFFFF4D4D);
const QColor kWarning = QColor::fromRgba(0xFFF5C542);

// Fills just the score, its justification and the two lists. The key stat, the concern and the
// score logic stay unset unless a caller adds them afterwards.
AiPhase phase(double score, const QString &justification, std::vector<QString> didWell, std::vector<QString> toFix)
{
    AiPhase p;
    p.score = score;
    p.score_justification = justification;
    p.did_well = std::move(didWell);
    p.areas_for_improvement = std::move(toFix);
    return p;
}

// Returns a mutable model with no phase set, so the builders below can add their takes before
// handing it out as const. The figures agree with the laning texts: 61 last hits, and -420 for the
// 420 net worth behind.
std::shared_ptr<PGADetailsModel> base(qint64 matchId)
{
    auto d = std::make_shared<PGADetailsModel>();
    d->general_match_info.match_id = matchId;
    d->general_match_info.duration_display = QStringLiteral("41:07");
    d->hero_specific_info.hero = QStringLiteral("Juggernaut");
    d->hero_specific_info.position = QStringLiteral("carry");
    d->hero_specific_info.player_team = QStringLiteral("Radiant");
    d->hero_specific_info.result = QStringLiteral("won");
    d->hero_specific_info.last_hits_at_10 = 61;
    d->hero_specific_info.GPM = 648;
    d->hero_specific_info.hero_damage = 27450;
    d->hero_specific_info.net_worth_difference_at_10 = -420;
    return d;
}

// Three takes whose scores sit on the ring's colour edges.
std::shared_ptr<const PGADetailsModel> threeTakes(qint64 matchId)
{
    // 7.0 is green and 6.99 gold although both print as 7.0, and 4.99 is red although it prints as
    // 5.0. A view that picked its colour from the rounded figure would fail on the second and
    // third takes.
    auto d = base(matchId);
    AiPhase laning
        = phase(7.0, QStringLiteral("You won the safe lane on last hits and never gave the offlaner a kill."),
            { QStringLiteral("61 last hits by ten, eight above the bracket.") },
            { QStringLiteral("You fell 420 net worth behind while pushing the wave alone.") });
    laning.key_stat = AiKeyStat { QStringLiteral("cs"), QStringLiteral("last_hits_at_10"), QStringLiteral("61") };
    laning.score_logic = QStringLiteral("Last hits, lane net worth and deaths against your bracket.");
    d->ai_phase_analysis.laning = laning;
    // The justification is left empty on purpose: the layout test expects the headline to be
    // composed from the score instead.
    d->ai_phase_analysis.mid_game = phase(6.99, QString(), { QStringLiteral("Battle Fury at 14:20.") }, {});
    // This take has nothing done well and two things to fix, the reverse of the mid game above, so
    // either list is also drawn while the other one is empty.
    d->ai_phase_analysis.late_game
        = phase(4.99, QStringLiteral("Two pickoffs without buyback handed over the high ground."), {},
            { QStringLiteral("Died twice after 35:00 with no buyback gold."),
                QStringLiteral("Skipped the Roshan fight.") });
    return d;
}

// Laning stays unset, so the mid game moves up to the first position and is found under the name
// debrief_laning. Its score of 0 is the case where the ring has no arc to draw.
std::shared_ptr<const PGADetailsModel> withoutLaning(qint64 matchId)
{
    auto d = base(matchId);
    d->ai_phase_analysis.mid_game = phase(0, QString(), {}, {});
    d->ai_phase_analysis.late_game = phase(8.4, QString(), { QStringLiteral("Closed the game.") }, {});
    return d;
}

std::shared_ptr<const PGADetailsModel> hostile(qint64 matchId)
{
    auto d = base(matchId);
    QString justification;
    // 1 << 20 is 1,048,576 characters. The loop adds whole sentences of 46 characters, so it stops
    // at the first multiple past that, 22,796 sentences or 1,048,616 characters.
    justification.reserve(1 << 20);
    while (justification.size() < (1 << 20))
        justification += QStringLiteral("You farmed the jungle while your team fought. ");
    // The same 300 entries go in as both lists of the laning take, so the long lists meet the long
    // text in one block.
    std::vector<QString> many(300, QStringLiteral("Stacked the ancient camp. "));
    AiPhase laning = phase(1e300, justification, many, many);
    laning.score_logic = justification;
    // Mixes an empty first field with two huge ones, so the key stat is laid out with nothing in
    // one place and far too much in the others.
    laning.key_stat = AiKeyStat { QString(), justification, justification };
    laning.concern = AiConcern { justification, justification, QString() };
    d->ai_phase_analysis.laning = laning;
    // A score far below the scale, where the ring's fraction has to come out as exactly 0 and not
    // as a negative sweep.
    d->ai_phase_analysis.mid_game = phase(-1e300, justification, {}, {});
    // NaN compares false with any number, so a clamp made of plain comparisons can let it through.
    // The test expects the figure 0.0 for it.
    d->ai_phase_analysis.late_game = phase(std::numeric_limits<double>::quiet_NaN(), QString(), {}, {});
    return d;
}

} // namespace

// The provider, the view and the image live as long as the class, not one test. A test therefore
// loads and shows its own match first and relies on nothing that an earlier one left on screen.
class TestPgaPhaseUi : public QObject
{
    Q_OBJECT

private:
    // Held by shared_ptr because the provider's factory hands out this same instance, which lets
    // documents inserted here be seen by later loads.
    std::shared_ptr<test::ScriptedPgaRepository> m_repository = std::make_shared<test::ScriptedPgaRepository>();
    // Declared before the view, so that implicit destruction, which runs in reverse order, would
    // also drop the view first.
    std::unique_ptr<PGADetailProvider> m_provider;
    std::unique_ptr<QQuickView> m_view;
    // The latest screenshot, overwritten by each call of shoot. The pixel checks read it and not
    // the live window.
    QImage m_image;

    // Never returns null: a missing name ends the whole test program through qFatal, so callers
    // can use the result at once. The three takes repeat the same inner names, so pass the take as
    // the second argument to search inside it. Without one the search starts at the root, which
    // needs an open view.
    QQuickItem *item(const char *name, QQuickItem *in = nullptr) const
    {
        QQuickItem *found = sheet_probe::findItem(in ? in : m_view->rootObject(), QString::fromLatin1(name));
        if (!found)
            qFatal("no item %s", name);
        return found;
    }

    void show(const QString &matchId, QSize window, qreal innerWidth)
    {
        debrief_sheet::open(m_view, matchId, window, innerWidth);
    }

    // Moves the tab up so the named take's top is 16 px below the window's.
    void scrollTo(const char *take)
    {
        // The position is taken relative to the debrief item, so the current scroll offset does
        // not enter into it. A take that starts at 900 gives a scroll of 884.
        QQuickItem *debrief = item("debrief");
        const qreal top = item(take)->mapToItem(debrief, QPointF(0, 0)).y();
        m_view->rootObject()->setProperty("scroll", top - 16);
        // Gives the scene time to draw the new position, since a shot taken right away could still
        // show the old one.
        QTest::qWait(100);
    }

    void shoot(const QString &name) { debrief_sheet::shoot(*m_view, m_image, name); }

    // The ring's stroke at the top of the circle, where every arc starts.
    QRectF arcStart(QQuickItem *take) const
    {
        // The box is 6 px wide around the ring's centre line and 7 px high from 1 px below its
        // top. On a ring 112 px wide that is x 53 to 59 and y 1 to 8, 42 pixels in all, which an
        // arc covers however short its sweep, as long as there is one.
        QQuickItem *ring = item("phase-score-ring", take);
        const QRectF r = sheet_probe::sceneRect(ring);
        return QRectF(r.center().x() - 3, r.top() + 1, 6, 7);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fonts come first because text widths and heights depend on them, and the layout checks
        // measure both.
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
        MotionEnvironment::instance().setForeground(false);
        // The keys are the match ids as text, exactly as the tests pass them to loadPGADetails.
        m_repository->documents.insert(QStringLiteral("7712300001"), threeTakes(7712300001));
        m_repository->documents.insert(QStringLiteral("7712300002"), withoutLaning(7712300002));
        m_repository->documents.insert(QStringLiteral("7712300003"), hostile(7712300003));
        // The factory ignores both of its arguments and returns the scripted repository, so no
        // load leaves the process.
        m_provider = std::make_unique<PGADetailProvider>(PGADetailProvider::Dependencies {
            [this](const QString &, const QString &) { return m_repository; }, nullptr, nullptr });
        m_provider->updateAuth(QStringLiteral("token"), QStringLiteral("76561198000000001"));
        // The controller gets a plain pointer and no ownership, so the provider has to stay alive
        // until the collaborators are cleared.
        PgaDebriefController::installCollaborators({ m_provider.get(), {} });
    }

    void cleanupTestCase()
    {
        // The view goes first, because its items may still use the provider through the
        // controller. Clearing the collaborators then leaves no pointer to a provider that is
        // about to be destroyed.
        m_view.reset();
        PgaDebriefController::installCollaborators({});
    }

    // 1000 and 1001 sit on the two sides of the layout switch. 1296 and 1136 are the two window
    // widths less 144 px.
    void takesMirrorAboveAThousandAndStackAtAThousand_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<qreal>("innerWidth");

        QTest::addRow("1440x900 at 1000") << QSize(1440, 900) << 1000.0;
        QTest::addRow("1440x900 at 1001") << QSize(1440, 900) << 1001.0;
        QTest::addRow("1440x900 at 1296") << QSize(1440, 900) << 1296.0;
        QTest::addRow("1280x800 at 1000") << QSize(1280, 800) << 1000.0;
        QTest::addRow("1280x800 at 1001") << QSize(1280, 800) << 1001.0;
        QTest::addRow("1280x800 at 1136") << QSize(1280, 800) << 1136.0;
    }

    void takesMirrorAboveAThousandAndStackAtAThousand()
    {
        QFETCH(QSize, window);
        QFETCH(qreal, innerWidth);
        // Waits for the load to finish, so the document is there before the tab opens on it.
        test::runUntilDone(m_provider->loadPGADetails(QStringLiteral("7712300001"), m_provider->steamId()));
        show(QStringLiteral("7712300001"), window, innerWidth);
        const bool wide = innerWidth > 1000;
        // Side by side, a gap of 40 px is taken off first and the rest is split 3 to 2. At 1296
        // that gives 753.6 for the text and 502.4 for the proof, at 1001 it gives 576.6 and 384.4.
        // Stacked, both take the full width.
        const qreal textWidth = wide ? (innerWidth - 40) * 3 / 5 : innerWidth;
        const qreal proofWidth = wide ? (innerWidth - 40) * 2 / 5 : innerWidth;
        int position = 0;
        for (const char *name : { "debrief_laning", "debrief_midgame", "debrief_lategame" }) {
            QQuickItem *take = item(name);
            QQuickItem *text = item("phase-take-text", take);
            QQuickItem *proof = item("phase-take-proof", take);
            QQuickItem *headline = item("phase-take-headline", take);
            // Position 1 is the middle take, and the sides swap only in the wide layout.
            const bool mirrored = wide && position == 1;
            QCOMPARE(text->width(), textWidth);
            QCOMPARE(proof->width(), proofWidth);
            if (!wide) {
                QCOMPARE(proof->x(), 0.0);
                // Stacked, the proof card starts 24 px below the end of the text, whatever height
                // the text has wrapped to.
                QCOMPARE(proof->y(), text->height() + 24);
            } else if (mirrored) {
                // The card on the left, the text on the right, right-aligned.
                QCOMPARE(proof->x(), 0.0);
                QCOMPARE(text->x(), proofWidth + 40);
                const QRectF textArea = sheet_probe::sceneRect(text);
                // Compared in scene coordinates, so the check holds however deep the headline sits
                // inside the text column.
                QCOMPARE(sheet_probe::sceneRect(headline).right(), textArea.right());
            } else {
                QCOMPARE(text->x(), 0.0);
                QCOMPARE(proof->x(), textWidth + 40);
                QCOMPARE(sheet_probe::sceneRect(headline).left(), sheet_probe::sceneRect(text).left());
            }
            // Works in both directions: side by side the card must start at the top of the take,
            // and stacked it must not.
            QCOMPARE(proof->y() == 0.0, wide);
            // Dividers between blocks only.
            QCOMPARE(item("phase-take-divider", take)->isVisible(), position > 0);
            ++position;
        }
        QCOMPARE(item("phase-take-kicker", item("debrief_laning"))->property("text").toString(),
            QStringLiteral("01 \u00b7 0 \u2014 10 min"));
        // The printed figure is rounded to 7.0, while the wording still follows the unrounded 6.99
        // and stays below the top verdict.
        QCOMPARE(item("phase-take-headline", item("debrief_midgame"))->property("text").toString(),
            QStringLiteral("Mid game scored 7.0/10, room to grow."));
        // Puts both sizes in the file name, as in 1440x900_inner1296, so the rows do not overwrite
        // each other's shots.
        const QString size
            = QStringLiteral("%1x%2_inner%3").arg(window.width()).arg(window.height()).arg(int(innerWidth));
        scrollTo("debrief_laning");
        shoot(QStringLiteral("pga_phase_") + size);
        scrollTo("debrief_lategame");
        shoot(QStringLiteral("pga_phase_late_") + size);
    }

    void ringAndVerdictColours_data()
    {
        QTest::addColumn<QString>("matchId");
        QTest::addColumn<QString>("take");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QColor>("verdictColour");
        QTest::addColumn<QColor>("ringColour");
        QTest::addColumn<QString>("figure");

        // An invalid ring colour in a row stands for a ring without an arc. The verdict and ring
        // columns are separate because the score 0 has a gold verdict but no gold on its ring.
        QTest::addRow("7.0") << "7712300001"
                             << "debrief_laning"
                             << "KEEP DOING" << kGood << kGood << "7.0";
        QTest::addRow("6.99") << "7712300001"
                              << "debrief_midgame"
                              << "TIGHTEN THIS" << kWarning << kWarning << "7.0";
        QTest::addRow("4.99") << "7712300001"
                              << "debrief_lategame"
                              << "FIX THIS" << kBad << kBad << "5.0";
        // Without a laning take the mid game is 01; its 0 shows the track
        // only with a red figure, under a gold verdict.
        QTest::addRow("0") << "7712300002"
                           << "debrief_laning"
                           << "TIGHTEN THIS" << kWarning << QColor() << "0.0";
    }

    void ringAndVerdictColours()
    {
        QFETCH(QString, matchId);
        QFETCH(QString, take);
        QFETCH(QString, verdict);
        QFETCH(QColor, verdictColour);
        QFETCH(QColor, ringColour);
        QFETCH(QString, figure);
        test::runUntilDone(m_provider->loadPGADetails(matchId, m_provider->steamId()));
        show(matchId, QSize(1440, 900), 1296);
        // Keeps the bytes alive in a local, since scrollTo and item receive a bare pointer into
        // them.
        const QByteArray takeName = take.toLatin1();
        scrollTo(takeName.constData());
        shoot(QStringLiteral("pga_phase_ring_") + QString::fromLatin1(QTest::currentDataTag()));
        QQuickItem *block = item(takeName.constData());
        QCOMPARE(item("phase-take-verdict-text", block)->property("text").toString(), verdict);
        QQuickItem *tag = item("phase-take-verdict", block);
        // Counts pixels close to the colour instead of testing one point, so the exact glyph
        // shapes and the position of the tag's edge do not matter.
        QVERIFY(sheet_probe::pixelsNear(m_image, sheet_probe::sceneRect(tag), verdictColour, 12) > 20);
        QQuickItem *value = item("phase-score-value", block);
        QCOMPARE(value->property("text").toString(), figure);
        const QRectF start = arcStart(block);
        const QRectF ringArea = sheet_probe::sceneRect(item("phase-score-ring", block));
        if (ringColour.isValid()) {
            // The stroke is solid here, so the tolerance is 16. The figure below gets 24, because
            // the edges of its glyphs are blended with the background.
            QVERIFY(sheet_probe::pixelsNear(m_image, start, ringColour, 16) > 10);
            QVERIFY(sheet_probe::pixelsNear(m_image, sheet_probe::sceneRect(value), ringColour, 24) > 10);
        } else {
            // Track only: nothing of any verdict colour on the ring.
            for (const QColor &c : { kGood, kWarning, kBad })
                QCOMPARE(sheet_probe::pixelsNear(m_image, start, c, 40), 0);
            // The figure is red although the verdict is gold: at 0 the two no longer share a
            // colour.
            QVERIFY(sheet_probe::pixelsNear(m_image, sheet_probe::sceneRect(value), kBad, 24) > 10);
            // The number follows the position and the minutes follow the phase, so the mid game
            // reads 01 with its own 10 to 30 range.
            QCOMPARE(item("phase-take-kicker", block)->property("text").toString(),
                QStringLiteral("01 \u00b7 10 \u2014 30 min"));
            // The tour's first phase anchor must land on the block in the first position even when
            // that block holds the mid game.
            QCOMPARE(TourAnchorRegistry::instance().itemFor(PgaTour::earlyGame()), block);
            // Two takes fill two positions, so the third name must be absent. This calls the probe
            // directly because item() would end the program on a missing name.
            QCOMPARE(sheet_probe::findItem(m_view->rootObject(), QStringLiteral("debrief_lategame")), nullptr);
        }
        // Every ring colour stays inside the ring's own square.
        QVERIFY(ringArea.width() == 112 && ringArea.height() == 112);
    }

    void ringRepaintsOnlyForAnotherRingAtItsOnScreenPixels()
    {
        test::runUntilDone(m_provider->loadPGADetails(QStringLiteral("7712300001"), m_provider->steamId()));
        show(QStringLiteral("7712300001"), QSize(1440, 900), 1296);
        scrollTo("debrief_laning");
        QQuickItem *ring = item("phase-score-ring", item("debrief_laning"));
        // Painting happens some time after the item appears, so the count is polled before it is
        // used as a baseline.
        QTRY_VERIFY(ring->property("paintCount").toInt() > 0);
        QCOMPARE(ring->property("textureSize").toSize(), QSize(112, 112));
        const int paints = ring->property("paintCount").toInt();
        // Another score with the same ring, then the same score: no paint.
        ring->setProperty("score", 7.0);
        ring->setProperty("score", 7.0);
        m_view->update();
        // That something does not happen cannot be polled for, so this waits a fixed time after
        // asking for a frame, long enough for a wrong repaint to be counted.
        QTest::qWait(150);
        QCOMPARE(ring->property("paintCount").toInt(), paints);
        // 9.5 sweeps further than 7.0 and must cost exactly one paint; a second one would mean the
        // ring redraws for more than its score.
        ring->setProperty("score", 9.5);
        QTRY_COMPARE(ring->property("paintCount").toInt(), paints + 1);
        // The interface zoom scales the page: the ring follows with its
        // texture, so its stroke is drawn at the pixels it covers.
        m_view->rootObject()->setScale(1.25);
        // 112 px times 1.25 is 140. A texture left at 112 would be stretched and the stroke would
        // look soft.
        QTRY_COMPARE(ring->property("textureSize").toSize(), QSize(140, 140));
        QTRY_VERIFY(ring->property("paintCount").toInt() > paints + 1);
        shoot(QStringLiteral("pga_phase_zoom_1.25"));
    }

    void hostileReviewDrawsWithoutABindingLoop()
    {
        // Starts capturing before the load and the opening, since binding loops are reported while
        // the items are being created.
        test::LogCapture log;
        test::runUntilDone(m_provider->loadPGADetails(QStringLiteral("7712300003"), m_provider->steamId()));
        QElapsedTimer clock;
        // Started after the load, so the time covers opening, scrolling and the shot, including
        // the fixed waits in between. It is logged and not checked, so a slow machine does not
        // fail the test.
        clock.start();
        show(QStringLiteral("7712300003"), QSize(1440, 900), 1296);
        scrollTo("debrief_laning");
        shoot(QStringLiteral("pga_phase_hostile"));
        qInfo("hostile review drawn in %lld ms", qint64(clock.elapsed()));
        QQuickItem *laning = item("debrief_laning");
        QCOMPARE(item("phase-take-verdict-text", laning)->property("text").toString(), QStringLiteral("KEEP DOING"));
        // 1e300 fills the ring green; -1e300 and NaN leave the track alone.
        QVERIFY(sheet_probe::pixelsNear(m_image, arcStart(laning), kGood, 16) > 10);
        QCOMPARE(item("phase-score-ring", item("debrief_midgame"))->property("fraction").toReal(), 0.0);
        QCOMPARE(
            item("phase-score-value", item("debrief_lategame"))->property("text").toString(), QStringLiteral("0.0"));
        // Taller than the 900 px window, which shows that the long content was really laid out and
        // not dropped.
        QVERIFY(item("debrief_laning")->height() > 900);
        // Qt reports a binding loop as a logged warning and carries on, so the log is where it can
        // be noticed.
        const QStringList loops = log.lines().filter(QStringLiteral("Binding loop"));
        QVERIFY2(loops.isEmpty(), qPrintable(loops.join(u'\n')));
    }
};

// The class with Q_OBJECT is declared in this source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(TestPgaPhaseUi)
#include "tst_pga_phase_ui.moc"
