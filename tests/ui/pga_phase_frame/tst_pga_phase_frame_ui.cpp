// The phase panels' frame and shared cards on a real (virtual X) display:
// every frame piece and card kind over a spec built here, at the two design
// window sizes; panels 14 px apart and three empty panels with the margin
// under the last; a long title wrapping on the kicker's baseline; a row
// stretching its shorter cell; the muted chip faded as one layer, border
// included (by pixel); a hostile spec drawn without a binding loop; and the
// real scorecard ending with a carry's three phase panels. Screenshots go to
// build/screenshots.
#include "presentation/screens/pga_detail/phase_views/phase_blocks.h"
#include "support/log_capture.h"
#include "ui/controls/sheet_probe.h"
#include "ui/pga_scorecard/scorecard_sheet.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <limits>

// The module's QML types come from a statically linked plugin. Without this import nothing refers
// to the plugin, so the engine would fail to find the types when the test loads its QML.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

const QString kPlayer = QStringLiteral("76561198000000001");
// Opaque green in ARGB order, alpha byte first. The screenshot check compares the lane result's
// edge with it, allowing 8 of difference, because the card there is built with PhaseTone::up.
const QColor kGood = QColor::fromRgba(0xFF44D37A);

// The length matters: the test expects more than one line at 1440 px as well as at 1280 px. A
// title cut down to fit one header line would fail the lineCount check.
QString longTitle()
{
    return QStringLiteral(
        "Mid game \u00B7 a title long enough to wrap onto a second line of the header at any "
        "window width the page is drawn at, without pushing the kicker out of the header, however wide "
        "the window stands on the desk of the player who opened it");
}

// Every card kind: a hero row of the lane result beside a titled KDA card,
// an even row of the teamfight and survival cards, the damage card and a
// chip row with one chip of each variant; then a panel with a long title
// and an empty one.
PhaseViewSpec everyCard()
{
    // The test finds panels and chips by position, so their order here is part of its contract.
    // Panel 0 holds the cards, panel 1 the long title and panel 2 is empty; in the chip row, index
    // 2 is the flat chip and index 3 the muted one. The healing figures also differ on purpose: 0
    // in panel 0 must dim its segment, 1500 in panel 1 must not.
    PhaseViewSpec spec;
    spec.role = QStringLiteral("carry");
    spec.panels << PhaseFrame::shell(QString::fromUtf8(PhaseFrame::kLaningKicker), QStringLiteral("Laning"),
        {
            PhaseFrame::row2Hero(
                PhaseBlocks::verdictCard(QStringLiteral("Lane Result"), QStringLiteral("WON"), PhaseTone::up,
                    { { QStringLiteral("Last hits"), QStringLiteral("52") },
                        { QStringLiteral("Net worth"), QStringLiteral("+1,240") },
                        { QStringLiteral("Denies"), QStringLiteral("12") } }),
                PhaseFrame::subBlock(
                    QStringLiteral("Early fights"), PhaseBlocks::kdaCard(QStringLiteral("Early Fights"), 3, 1, 4))),
            PhaseFrame::gap(12),
            PhaseFrame::row2Even(
                PhaseBlocks::tfCard(QStringLiteral("Teamfight Presence"), 62.4, QStringLiteral("Fights attended")),
                PhaseBlocks::survivalCard(1, 4)),
            PhaseFrame::gap(12),
            PhaseBlocks::dmgHealCard(
                QStringLiteral("Output"), 25000, 0, QStringLiteral("Hero Dmg"), QStringLiteral("Healing")),
            PhaseFrame::gap(12),
            PhaseBlocks::chipRow({
                { QStringLiteral("3"), QStringLiteral("Smokes"), std::nullopt, PhaseChipVariant::good },
                { QStringLiteral("9"), QStringLiteral("Deaths with a longer label"), QStringLiteral("4 in fights"),
                    PhaseChipVariant::bad },
                { QStringLiteral("52"), QStringLiteral("Last Hits"), std::nullopt, PhaseChipVariant::flat },
                { QStringLiteral("0"), QStringLiteral("Shrines"), std::nullopt, PhaseChipVariant::muted },
            }),
        })
                << PhaseFrame::shell(QString::fromUtf8(PhaseFrame::kMidKicker), longTitle(),
                       { PhaseBlocks::dmgHealCard(QStringLiteral("Output"), 9000, 1500, QStringLiteral("Hero Dmg"),
                           QStringLiteral("Healing")) })
                << PhaseFrame::empty(QString::fromUtf8(PhaseFrame::kLateKicker), QStringLiteral("Late game"));
    return spec;
}

PhaseViewSpec threeEmpty()
{
    // With no filled panel in between, the spacing seen in this spec can only come from the empty
    // panels themselves.
    PhaseViewSpec spec;
    spec.role = QStringLiteral("mid");
    spec.panels << PhaseFrame::empty(QString::fromUtf8(PhaseFrame::kLaningKicker), QStringLiteral("Laning"))
                << PhaseFrame::empty(QString::fromUtf8(PhaseFrame::kMidKicker), QStringLiteral("Mid game"))
                << PhaseFrame::empty(QString::fromUtf8(PhaseFrame::kLateKicker), QStringLiteral("Late game"));
    return spec;
}

// Figures no game gives and megabytes of reply text, through the factories,
// and block maps no factory makes (an unknown kind, a row without cells).
QVariantList hostileSpec()
{
    // 1 << 20 is 1,048,576 characters without a space, so word wrapping finds no place to break
    // the text. It serves as title, label, value and detail alike.
    const QString huge(1 << 20, u'W');
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The smallest qint64 has no positive counterpart in the type, so negating it or taking its
    // absolute value overflows. Here it stands for kills, deaths, damage and healing at once.
    const qint64 least = std::numeric_limits<qint64>::min();
    PhaseViewSpec spec;
    spec.panels << PhaseFrame::shell(QString::fromUtf8(PhaseFrame::kLaningKicker), QStringLiteral("Laning"),
        {
            PhaseFrame::row2Hero(PhaseBlocks::verdictCard(huge, huge, PhaseTone::down, { { huge, huge } }),
                PhaseFrame::subBlock(huge, PhaseBlocks::kdaCard(huge, least, least, least))),
            PhaseFrame::gap(1e300),
            PhaseFrame::row2Even(PhaseBlocks::tfCard(huge, 1e300, huge), PhaseBlocks::survivalCard(least, least)),
            PhaseFrame::gap(nan),
            PhaseBlocks::dmgHealCard(huge, least, least, huge, huge),
            PhaseBlocks::chipRow(QList<PhaseChip>(40, PhaseChip { huge, huge, huge, PhaseChipVariant::muted })),
        });
    // The typed spec is turned into plain variant lists first, because the next panel holds maps
    // that the factories would not produce and can only be added at this level.
    QVariantList panels = spec.toVariant();
    // An ordinary shell with no blocks supplies a valid frame, and then its children are replaced
    // by the hand-made maps. The renderer therefore reaches the bad blocks through a normal panel:
    // a card lacking most of its fields, a gap of negative height, an unknown kind and a row with
    // no cells.
    QVariantMap extra = PhaseFrame::shell(QStringLiteral("K"), QStringLiteral("T"), {}).toVariant();
    extra.insert(QStringLiteral("children"),
        QVariantList {
            QVariantMap { { "kind", "tfCard" }, { "family", "card" }, { "fill", 1e300 }, { "figure", "1e300" } },
            QVariantMap { { "kind", "gap" }, { "height", -1e300 } },
            QVariantMap { { "kind", "nonsense" }, { "family", "nonsense" } },
            QVariantMap { { "kind", "row2Hero" }, { "children", QVariantList {} } },
        });
    panels << extra;
    return panels;
}

// Computes the colour that results when `over` is drawn at opacity `share` on an opaque `under`,
// channel by channel. With a share of 0.55, a channel of 200 over 100 gives 200 * 0.55 + 100 *
// 0.45 = 155. The result is opaque, which suits a comparison with screenshot pixels.
QColor mix(const QColor &over, const QColor &under, double share)
{
    return QColor::fromRgbF(float(over.redF() * share + under.redF() * (1 - share)),
        float(over.greenF() * share + under.greenF() * (1 - share)),
        float(over.blueF() * share + under.blueF() * (1 - share)));
}

} // namespace

// Each test builds its own view through showSpec() or scorecard_sheet::show() and reads it in two
// ways: item geometry and properties from the live tree, and colours from the saved screenshot.
// The backend is shared by the whole run, the view lasts for one test function or data row.
class TestPgaPhaseFrameUi : public QObject
{
    Q_OBJECT

private:
    // Declared before the view so that, if both are still alive at destruction, the view goes
    // first: members are destroyed in reverse order.
    std::unique_ptr<scorecard_sheet::Backend> m_backend;
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *root() const { return m_view->rootObject(); }

    // Aborts the run when the name is missing, since callers dereference the result at once and
    // QVERIFY cannot be used in a function that returns a value. Pass `in` for names that occur in
    // several panels, such as phase-shell or phase-heal-segment; a search from the root could meet
    // another panel's item. Use sheet_probe::findItem directly where absence is allowed.
    QQuickItem *item(const QString &name, QQuickItem *in = nullptr) const
    {
        QQuickItem *found = sheet_probe::findItem(in ? in : root(), name);
        if (!found)
            qFatal("no item %s", qPrintable(name));
        return found;
    }

    // Loads FrameSheet.qml in a fresh view with the spec as an initial property. The inner width
    // is the window's less 48, so 1440 gives 1392 and 1280 gives 1232.
    void showSpec(QSize window, const QVariantList &spec)
    {
        QString error;
        m_view = scorecard_sheet::showFile(QStringLiteral(QUORVALIS_FRAME_QML_DIR "/FrameSheet.qml"), window,
            { { QStringLiteral("innerWidth"), qreal(window.width() - 48) }, { QStringLiteral("spec"), spec } }, &error);
        QVERIFY2(m_view, qPrintable(error));
        // The layout may settle some time after the view is shown, so the geometry is not read
        // until the renderer reports a height above zero.
        QTRY_VERIFY(item(QStringLiteral("renderer"))->implicitHeight() > 0);
    }

    // A screenshot that could not be saved ends the run, so the pixel checks that follow never
    // read a null image.
    QImage shoot(const QString &name)
    {
        const QImage image = scorecard_sheet::shoot(*m_view, name);
        if (image.isNull())
            qFatal("screenshot %s not saved", qPrintable(name));
        return image;
    }

    QRectF scene(QQuickItem *of) const { return sheet_probe::sceneRect(of); }

private Q_SLOTS:
    void initTestCase()
    {
        // A failed check in initTestCase makes Qt Test skip the test functions, so none of them
        // runs on an unprepared suite.
        QVERIFY(scorecard_sheet::prepareSuite());
        m_backend = std::make_unique<scorecard_sheet::Backend>(kPlayer);
    }

    // Qt Test calls this after each test function and each data row, so no view carries state into
    // the next one. The backend outlives the views and goes in cleanupTestCase().
    void cleanup() { m_view.reset(); }

    void cleanupTestCase() { m_backend.reset(); }

    // Qt Test pairs this with everyCardAtWindowSizes() by the _data suffix and runs that function
    // once per row. The size also goes into the screenshot's name, so the rows do not overwrite
    // each other's picture.
    void everyCardAtWindowSizes_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addRow("1440x900") << QSize(1440, 900);
        QTest::addRow("1280x800") << QSize(1280, 800);
    }
    void everyCardAtWindowSizes()
    {
        QFETCH(QSize, window);
        showSpec(window, everyCard().toVariant());
        const QImage image = shoot(QStringLiteral("pga_phase_frame_%1x%2").arg(window.width()).arg(window.height()));

        // Filled panels are followed by 14 px; the empty last one brings its
        // own margin.
        QQuickItem *first = item(QStringLiteral("phase-panel-0"));
        QQuickItem *second = item(QStringLiteral("phase-panel-1"));
        QQuickItem *third = item(QStringLiteral("phase-panel-2"));
        QQuickItem *firstShell = item(QStringLiteral("phase-shell"), first);
        // The distance is taken from the height of the shell inside the panel, not of the panel
        // item, so the check holds wherever the 14 px are kept.
        QCOMPARE(second->y(), first->y() + firstShell->height() + 14);
        QCOMPARE(third->y(), second->y() + item(QStringLiteral("phase-shell"), second)->height() + 14);
        QQuickItem *emptyBox = item(QStringLiteral("phase-empty-box"), third);
        QCOMPARE(item(QStringLiteral("renderer"))->height(), third->y() + emptyBox->height() + 14);
        QCOMPARE(item(QStringLiteral("phase-empty-line"), third)->property("text").toString(),
            QStringLiteral("Late game \u00B7 Match ended before this phase"));

        // The header: kicker and title on one baseline, the rule 10 below,
        // the blocks 14 below the rule.
        QQuickItem *kicker = item(QStringLiteral("phase-shell-kicker"), first);
        QQuickItem *title = item(QStringLiteral("phase-shell-title"), first);
        QCOMPARE(scene(kicker).y() + kicker->baselineOffset(), scene(title).y() + title->baselineOffset());
        QCOMPARE(title->x(), kicker->width() + 12);
        QQuickItem *rule = item(QStringLiteral("phase-shell-rule"), first);
        // The header is found as the first child of the rule's parent, so putting another item
        // before it in the QML would break this line even with an unchanged picture.
        QCOMPARE(rule->y(), rule->parentItem()->childItems().first()->height() + 10);
        // The 1 is the thickness of the rule itself, and the 14 px are counted from its lower
        // edge.
        QCOMPARE(item(QStringLiteral("phase-shell-body"), first)->y(), rule->y() + 1 + 14);

        // A long title wraps inside the header on the kicker's baseline.
        QQuickItem *longKicker = item(QStringLiteral("phase-shell-kicker"), second);
        QQuickItem *wrapped = item(QStringLiteral("phase-shell-title"), second);
        QVERIFY(wrapped->property("lineCount").toInt() > 1);
        QCOMPARE(longKicker->x(), 0.0);
        // The kicker must keep its natural width; only the title gives way. Otherwise a long title
        // could squeeze the kicker and still pass the baseline check below.
        QCOMPARE(longKicker->width(), longKicker->implicitWidth());
        QVERIFY(wrapped->x() + wrapped->width() <= wrapped->parentItem()->width() + 0.5);
        QCOMPARE(scene(longKicker).y() + longKicker->baselineOffset(), scene(wrapped).y() + wrapped->baselineOffset());

        // The hero row: 13 : 10 with 12 between, the shorter cell stretched.
        QQuickItem *left = item(QStringLiteral("phase-row-left"), first);
        QQuickItem *right = item(QStringLiteral("phase-row-right"), first);
        const qreal rowWidth = left->parentItem()->width();
        // The 12 px gap is taken off before the rest is shared in 23 parts. A row of 932 px would
        // leave 920: 520 for the left cell and 400 for the right, which starts at 532.
        QCOMPARE(left->width(), (rowWidth - 12) * 13 / 23);
        QCOMPARE(right->x(), left->width() + 12);
        QCOMPARE(left->height(), right->height());
        QQuickItem *verdict = item(QStringLiteral("phase-verdict-card"), first);
        // Equal cells alone would not prove the stretch, since a card could keep its own height
        // inside a taller cell. The card itself must fill the cell.
        QCOMPARE(verdict->height(), left->height());
        // The lane result's edge in the good colour, along the stretched card.
        const QRectF edge = scene(item(QStringLiteral("phase-verdict-edge"), first));
        QCOMPARE(edge.height(), left->height());
        QVERIFY(sheet_probe::near(sheet_probe::at(image, edge.center()), kGood, 8));

        // The teamfight bar filled to 62.4 %.
        QQuickItem *track = item(QStringLiteral("phase-tf-track"), first);
        QCOMPARE(item(QStringLiteral("phase-tf-fill"), first)->width(), track->width() * 0.624);
        // The number is shown without decimals while the bar keeps the fraction: 62.4 reads "62"
        // but fills 0.624 of the track.
        QCOMPARE(item(QStringLiteral("phase-tf-number"), first)->property("text").toString(), QStringLiteral("62"));

        // No healing dims the healing segment's content, never the damage's.
        QQuickItem *heal = item(QStringLiteral("phase-heal-segment"), first);
        // The dimming is read from contentOpacity rather than from the item's opacity, because the
        // segment itself stays in place at full width, as the width comparison below confirms.
        QCOMPARE(heal->property("contentOpacity").toReal(), 0.55);
        QCOMPARE(item(QStringLiteral("phase-dmg-segment"), first)->property("contentOpacity").toReal(), 1.0);
        QCOMPARE(item(QStringLiteral("phase-heal-segment"), second)->property("contentOpacity").toReal(), 1.0);
        QCOMPARE(heal->width(), item(QStringLiteral("phase-dmg-segment"), first)->width());

        // Chips: equal cells 8 apart, equal heights though one has a detail.
        QList<QQuickItem *> chips;
        for (int i = 0; i < 4; ++i)
            chips << item(QStringLiteral("phase-chip-%1").arg(i), first);
        for (int i = 1; i < 4; ++i) {
            QCOMPARE(chips[i]->width(), chips[0]->width());
            QCOMPARE(chips[i]->height(), chips[0]->height());
            QCOMPARE(chips[i]->x(), chips[i - 1]->x() + chips[i - 1]->width() + 8);
        }
        // Four equal chips and three gaps of 8 px, 24 in total, use up the row exactly, so nothing
        // is left over at either end.
        QCOMPARE(chips[0]->width() * 4 + 24, chips[0]->parentItem()->width());

        // The muted chip is one layer at 55 %: its border pixel is the flat
        // chip's border pixel faded over the panel, not a doubled edge.
        QCOMPARE(chips[3]->opacity(), 0.55);
        // The flat chip is the reference for the muted one: the expected faded colours are worked
        // out from its pixels instead of being written down here.
        const QRectF flat = scene(chips[2]);
        const QRectF muted = scene(chips[3]);
        const qreal probeY = flat.top() + flat.height() / 2;
        // Half a pixel in from the left edge is the middle of the border's pixel column, and half
        // the height keeps the probe away from the rounded corners.
        const QColor flatBorder = sheet_probe::at(image, QPointF(flat.left() + 0.5, probeY));
        const QColor mutedBorder = sheet_probe::at(image, QPointF(muted.left() + 0.5, probeY));
        // Four px to the left of the muted chip is the middle of the 8 px gap, where the panel's
        // own background shows. That is the colour the chip is blended with.
        const QColor panel = sheet_probe::at(image, QPointF(muted.left() - 4, probeY));
        QVERIFY2(sheet_probe::near(mutedBorder, mix(flatBorder, panel, 0.55), 3),
            qPrintable(QStringLiteral("muted border %1, flat %2, panel %3")
                           .arg(mutedBorder.name(), flatBorder.name(), panel.name())));
        // Its fill is faded the same way.
        const QColor flatFill = sheet_probe::at(image, QPointF(flat.right() - 4, flat.bottom() - 4));
        // Taken 4 px in from the lower right corner, inside the border, at the same place in both
        // chips so that the two fills are comparable.
        const QColor mutedFill = sheet_probe::at(image, QPointF(muted.right() - 4, muted.bottom() - 4));
        QVERIFY(sheet_probe::near(mutedFill, mix(flatFill, panel, 0.55), 3));
    }

    void threeEmptyPanelsStand14Apart()
    {
        showSpec(QSize(1440, 900), threeEmpty().toVariant());
        shoot(QStringLiteral("pga_phase_frame_empty"));
        qreal top = 0;
        QStringList lines;
        for (int i = 0; i < 3; ++i) {
            QQuickItem *panel = item(QStringLiteral("phase-panel-%1").arg(i));
            QQuickItem *box = item(QStringLiteral("phase-empty-box"), panel);
            // `top` is where the panel should start: 0 for the first, then the sum of the boxes so
            // far plus 14 for each. With boxes of height h the panels start at 0, h + 14 and 2h +
            // 28, and the renderer must end at 3h + 42.
            QCOMPARE(panel->y(), top);
            QVERIFY(box->height() > 0);
            top += box->height() + 14;
            lines << item(QStringLiteral("phase-empty-kicker"), panel)->property("text").toString() + u'|'
                    + item(QStringLiteral("phase-empty-line"), panel)->property("text").toString();
        }
        // The same margin under the last one.
        QCOMPARE(item(QStringLiteral("renderer"))->height(), top);
        QCOMPARE(lines,
            QStringList({ "PHASE 1 \u00B7 0\u201310 MIN|Laning \u00B7 Match ended before this phase",
                "PHASE 2 \u00B7 10\u201330 MIN|Mid game \u00B7 Match ended before this phase",
                "PHASE 3 \u00B7 30+ MIN|Late game \u00B7 Match ended before this phase" }));
    }

    void hostileSpecDrawsWithoutBindingLoops()
    {
        // The capture starts before the view is made, so warnings written while the sheet loads
        // are caught as well.
        test::LogCapture log;
        showSpec(QSize(1440, 900), hostileSpec());
        shoot(QStringLiteral("pga_phase_frame_hostile"));
        QQuickItem *renderer = item(QStringLiteral("renderer"));
        // The spec contains gaps of 1e300, NaN and -1e300. One of them passed on unchecked would
        // make the height infinite, NaN or absurdly large, which this line and the limit of 20000
        // catch between them.
        QVERIFY(std::isfinite(renderer->height()));
        QVERIFY(renderer->height() < 20000);
        for (int i = 0; i < 2; ++i) {
            QQuickItem *panel = item(QStringLiteral("phase-panel-%1").arg(i));
            QVERIFY(panel->width() <= renderer->width() + 0.5);
        }
        // The chips share the row however long their texts.
        QQuickItem *chip = item(QStringLiteral("phase-chip-39"));
        // Index 39 is the last of the 40 chips, so if it ends inside the row the row has not been
        // pushed wider by the long texts. The half pixel allows for rounding.
        QVERIFY(chip->x() + chip->width() <= chip->parentItem()->width() + 0.5);
        const QStringList loops = log.lines().filter(QStringLiteral("Binding loop"));
        QVERIFY2(loops.isEmpty(), qPrintable(loops.join(u'\n')));
    }

    void scorecardEndsWithThreePhasePanels()
    {
        QFile file(QStringLiteral(QUORVALIS_PGA_DOCUMENTS_DIR "/role_carry_finished.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<Json> json = parseJson(file.readAll());
        QVERIFY(json);
        auto document = std::make_shared<PGADetailsModel>(PGADetailsModel::fromJson(*json));
        document->status = QStringLiteral("complete");
        const QString matchId = QStringLiteral("8123456001");
        // The document is handed to the backend before the page exists, so it is already there
        // when the matchId property is set and the page asks for it.
        QVERIFY(m_backend->serve(document, matchId));

        QString error;
        m_view = scorecard_sheet::show(QSize(1440, 900), 1392, &error);
        QVERIFY2(m_view, qPrintable(error));
        root()->setProperty("matchId", matchId);
        QQuickItem *section = nullptr;
        // The section is looked up again on each try, as it may not exist at first. Waiting for
        // phase-panel-2 inside it also makes sure that the third panel has been created before
        // anything is measured.
        QTRY_VERIFY((section = sheet_probe::findItem(root(), QStringLiteral("scorecard_phase_wise")))
            && sheet_probe::findItem(section, QStringLiteral("phase-panel-2")));
        // Past the sections' entrance, then the section scrolled into view.
        QTest::qWait(700);
        QQuickItem *flickable = nullptr;
        // Compared by class name, because QQuickFlickable is declared only in Qt's private headers
        // and a cast to it would need them.
        for (QQuickItem *child : root()->childItems()) {
            if (child->inherits("QQuickFlickable"))
                flickable = child;
        }
        QVERIFY(flickable);
        QQuickItem *view = item(QStringLiteral("phase-view"), section);
        // Mapped into the flickable's content item, not the scene, so the result does not depend
        // on how far the page is scrolled at this moment.
        const QPointF top = view->mapToItem(flickable->property("contentItem").value<QQuickItem *>(), QPointF());
        // Leaves 24 px of page above the panels: a view at 1500 is scrolled to 1476. For a view
        // nearer than 24 px to the top, the max keeps the position from going negative.
        flickable->setProperty("contentY", std::max(0.0, top.y() - 24));
        const QImage image = shoot(QStringLiteral("pga_phase_frame_scorecard_carry"));

        QCOMPARE(item(QStringLiteral("sc-section-description"), section)->property("text").toString(),
            QStringLiteral("Carry layout \u00B7 farm, fights, late-game closer"));
        QStringList heads;
        for (int i = 0; i < 3; ++i) {
            QQuickItem *panel = item(QStringLiteral("phase-panel-%1").arg(i), view);
            QQuickItem *shell = item(QStringLiteral("phase-shell"), panel);
            heads << item(QStringLiteral("phase-shell-kicker"), shell)->property("text").toString() + u'|'
                    + item(QStringLiteral("phase-shell-title"), shell)->property("text").toString();
            // The panel's frame is drawn: its fill inside, apart from the page.
            const QRectF frame = scene(shell);
            // A panel that reaches below the window is not fully in the screenshot, so its colours
            // are not probed. Its kicker and title are still compared, as they come from the item
            // tree.
            if (frame.bottom() < image.height()) {
                const QColor inside = sheet_probe::at(image, frame.topLeft() + QPointF(6, 6));
                // Six px to the left of the frame's top left corner lies on the page, outside the
                // panel. The two colours need to differ by more than 2 for the frame to count as
                // drawn.
                const QColor outside = sheet_probe::at(image, frame.topLeft() - QPointF(6, 0));
                QVERIFY2(!sheet_probe::near(inside, outside, 2),
                    qPrintable(QStringLiteral("panel %1: %2 on %3").arg(i).arg(inside.name(), outside.name())));
            }
        }
        QCOMPARE(heads,
            QStringList({ "PHASE 1 \u00B7 0\u201310 MIN|Laning", "PHASE 2 \u00B7 10\u201330 MIN|Mid game",
                "PHASE 3 \u00B7 30+ MIN|Late game" }));
        // The panels end the page.
        QQuickItem *last = item(QStringLiteral("phase-panel-2"), view);
        QCOMPARE(last->y() + last->height(), view->height());
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included here, after the
// class, for Qt Test to find the slots.
QTEST_MAIN(TestPgaPhaseFrameUi)
#include "tst_pga_phase_frame_ui.moc"
