// The mid's own blocks drawn through the leaf dispatch at 1440x900 and
// 1280x800: the head-to-head bars fill from the centre in the tone's colour
// and as far as their fraction, the damage split's segments share the bar in
// the ratio of their weights, the highlighted Roshan chip has a green border,
// the rune pills and small counts are the ones the dossier names, and a
// dossier without a record shows the dash. Hostile figures draw without a
// crash or a binding loop. Screenshots go to build/screenshots.
#include "core/theme/font_registry.h"
#include "presentation/screens/pga_detail/phase_views/mid/mid_phase_blocks.h"
#include "presentation/screens/pga_detail/phase_views/mid/mid_phases_view.h"
#include "presentation/screens/pga_detail/phase_views/phase_blocks.h"
#include "presentation/screens/pga_detail/phase_views/phase_palette.h"
#include "support/log_capture.h"
#include "ui/controls/sheet_probe.h"
#include "ui/pga_detail/debrief_sheet.h"

#include <QDir>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <limits>

// Runs literal dossiers through MidPhaseStats and the panel builders, turns the resulting blocks
// into variant maps, and hands the list to a QML sheet whose items are then measured. Each test
// opens the sheet first and takes the screenshot second, because geometry is read from the live
// view but colours from the saved image. The position of an entry in its list is the index its
// leaf is looked up by, so the entry lists and the assertions have to change together. The plugin
// import links the statically built QML module into this executable.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

MidPhaseStats stats(const char *json)
{
    return MidPhaseStats::fromJson(Json::parse(json));
}

// Gold exceeds the 1500 at which the bar is full, while XP stays inside it. The lower-case "haste"
// and the "Bounty" entry must not become pills, which leaves Haste and Arcane. The wisdom total is
// left out on purpose of the assertions: its cell is still expected.
const MidPhaseStats kLaning = stats(R"({"gold_diff_vs_opponent": 2345, "xp_diff_vs_opponent": -800,
    "runes_secured_0_10": {"total_power_runes": 3, "total_bounty_runes": 2, "total_water_runes": 1,
        "rune_breakdown": {"Haste": 2, "Arcane": 1, "haste": 5, "Bounty": 3}}})");
// Has neither a rune record nor a teamfight figure, so it drives the dash and the damage card
// without a split bar.
const MidPhaseStats kMidGame = stats(R"({"gpm_diff_vs_opponent": -0.4, "hero_damage_10_30": 14200,
    "tower_damage_10_30": 1800})");
// Fights take 15000 of 20000 and the remaining 5000 is the other segment, hence 75 : 25. Building
// damage adds no third chip beside towers and Roshan.
const MidPhaseStats kLate = stats(R"({"total_hero_damage_30_plus": 20000, "teamfight_damage": 15000,
    "tower_damage_30_plus": 4000, "objective_damage": {"building_damage": 4000, "roshan_participation": 2}})");

// The first leaf of `kind` in a panel, containers opened.
std::optional<PhaseBlock> find(const QList<PhaseBlock> &blocks, const QString &kind)
{
    // Depth first, testing a block before its children, so the earliest match in drawing order
    // wins. The result is a copy and does not depend on the panel staying alive.
    for (const PhaseBlock &block : blocks) {
        if (block.kind == kind)
            return block;
        if (auto inner = find(block.children, kind))
            return inner;
    }
    return std::nullopt;
}

QVariantMap entry(const PhasePanel &panel, const char *kind, bool half = false)
{
    const std::optional<PhaseBlock> block = find(panel.children, QString::fromLatin1(kind));
    // Aborts the whole run instead of skipping the entry, since a shorter list would shift every
    // later leaf index. QVERIFY cannot be used here because it returns without a value.
    if (!block)
        qFatal("no %s", kind);
    return { { QStringLiteral("block"), block->toVariant() }, { QStringLiteral("half"), half } };
}

// For blocks made directly by a MidBlocks builder, with no panel to search. The keys must match
// the other overload's, as both kinds of entry are mixed in one list.
QVariantMap entry(const PhaseBlock &block, bool half = false)
{
    return { { QStringLiteral("block"), block.toVariant() }, { QStringLiteral("half"), half } };
}

// 0: laning duel, 1: laning runes, 2: runes of no record, 3: late damage,
// 4: mid-game damage, 5: GPM bar.
QVariantList sampleEntries()
{
    const PhasePanel laning = MidPhasesView::_laning(kLaning);
    const PhasePanel mid = MidPhasesView::_mid(kMidGame);
    const PhasePanel late = MidPhasesView::_late(kLate, 3600);
    return { entry(laning, "mid.vs"), entry(laning, "mid.runes", true), entry(mid, "mid.runes", true),
        entry(late, "mid.damage"), entry(mid, "mid.damage"), entry(mid, "mid.vs") };
}

// 0: laning duel at the integer limits, 1: GPM bar, 2: non-finite duel, 3: runes, 4 and 5: damage
// splits.
QVariantList hostileEntries()
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr qint64 low = std::numeric_limits<qint64>::min();
    constexpr qint64 high = std::numeric_limits<qint64>::max();
    // The gold figure is the lowest 64-bit value, whose negation does not fit the type, and adding
    // anything positive to the largest rune total would overflow. The breakdown names seven power
    // runes, which fixes the pill count checked later.
    const MidPhaseStats huge = stats(R"({"gold_diff_vs_opponent": -9223372036854775808,
        "xp_diff_vs_opponent": 9223372036854775807, "gpm_diff_vs_opponent": 1e300,
        "runes_secured_0_10": {"total_power_runes": 9223372036854775807, "total_bounty_runes": -9223372036854775808,
            "total_water_runes": 9223372036854775807, "total_wisdom_runes": 1,
            "rune_breakdown": {"Haste": 9223372036854775807, "Double Damage": 5000, "Invisibility": 2,
                "Regeneration": 3, "Arcane": 4, "Shield": 5, "Illusion": 6}}})");
    // JSON has no NaN or infinity, so the third entry builds its rows directly: NaN and minus
    // infinity over 1500, then 1e300 over a NaN maximum. The last damage entry uses high and high
    // - 1, which become the same number once converted to double.
    return {
        entry(MidPhasesView::_laning(huge), "mid.vs"),
        entry(MidPhasesView::_mid(huge), "mid.vs"),
        entry(MidBlocks::vsBlock(QStringLiteral("Head-to-head @ 10 min"), QStringLiteral("vs enemy mid"),
            { { QStringLiteral("Gold"), nan, 1500, &fmtTruncated }, { QStringLiteral("XP"), -inf, 1500, &fmtTruncated },
                { QStringLiteral("XP"), 1e300, nan, &fmtTruncated } })),
        entry(MidPhasesView::_laning(huge), "mid.runes", true),
        entry(MidBlocks::damageDelivery(low, high, high, low, high)),
        entry(MidBlocks::damageDelivery(high, 1, high - 1, high, 1)),
    };
}

} // namespace

class TestPgaPhaseMidUi : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests and replaced or reused by each open. Item pointers belong to its scene,
    // so look them up again after opening another sheet.
    std::unique_ptr<QQuickView> m_view;
    // The latest screenshot. Pixel checks read this and not the window, so they need a shoot after
    // every open.
    QImage m_image;

    // Searches below `in`, or from the root when it is null. Pass the leaf for names that repeat:
    // mid-vs-row-0 exists in both leaf 0 and leaf 5. To check that something is absent, call
    // findItem directly, because a miss here ends the run.
    QQuickItem *item(const QString &name, QQuickItem *in = nullptr) const
    {
        QQuickItem *found = sheet_probe::findItem(in ? in : m_view->rootObject(), name);
        if (!found)
            qFatal("no item %s", qPrintable(name));
        return found;
    }

    QQuickItem *leaf(int index) const { return item(QStringLiteral("leaf-%1").arg(index)); }

    void open(const QVariantList &entries, QSize window)
    {
        // The content width follows the window: 1440 gives 1296 and 1280 gives 1136.
        debrief_sheet::openSheet(m_view, QStringLiteral(QUORVALIS_PHASE_MID_QML_DIR "/MidBlocksSheet.qml"),
            { { QStringLiteral("entries"), entries }, { QStringLiteral("innerWidth"), window.width() - 144 } }, window);
    }

    QColor pixel(QPointF scenePoint) const { return sheet_probe::at(m_image, scenePoint); }

    // The margin of 60 keeps greys and near-neutral track colours out of both tests, and no colour
    // can pass both.
    static bool greenish(const QColor &c) { return c.green() > c.red() + 60; }
    static bool reddish(const QColor &c) { return c.red() > c.green() + 60; }

private Q_SLOTS:
    void initTestCase()
    {
        // Fonts have to be registered before the first sheet is opened, or text would be measured
        // in a fallback font. A failure here makes Qt Test skip the test functions.
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
    }

    void cleanupTestCase() { m_view.reset(); }

    void blocksDrawAtTheDesignSizes_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addRow("1440x900") << QSize(1440, 900);
        QTest::addRow("1280x800") << QSize(1280, 800);
    }

    void blocksDrawAtTheDesignSizes()
    {
        QFETCH(QSize, window);
        // Created before the sheet is opened so that warnings raised while the QML loads are
        // captured too.
        test::LogCapture log;
        open(sampleEntries(), window);
        debrief_sheet::shoot(
            *m_view, m_image, QStringLiteral("pga_phase_mid_blocks_%1x%2").arg(window.width()).arg(window.height()));

        // Gold +2,345 past its maximum: green from the centre to the right
        // end, nothing left of it. XP -800 of 1500: red left of the centre
        // over 800/1500 of the half.
        QQuickItem *gold = item(QStringLiteral("mid-vs-row-0"), leaf(0));
        QQuickItem *xp = item(QStringLiteral("mid-vs-row-1"), leaf(0));
        QCOMPARE(item(QStringLiteral("mid-diff-value"), gold)->property("text").toString(), QStringLiteral("+2,345"));
        QCOMPARE(item(QStringLiteral("mid-diff-value"), xp)->property("text").toString(), QStringLiteral("-800"));
        const QRectF goldTrack = sheet_probe::sceneRect(item(QStringLiteral("mid-diff-track"), gold));
        const qreal mid = goldTrack.center().y();
        // Three quarters across is the middle of the right half, and one quarter the middle of the
        // left half. The sample 2 px from the end shows that the fill is capped at the track and
        // reaches it.
        QVERIFY(greenish(pixel({ goldTrack.left() + goldTrack.width() * 0.75, mid })));
        QVERIFY(greenish(pixel({ goldTrack.right() - 2, mid })));
        QVERIFY(!greenish(pixel({ goldTrack.left() + goldTrack.width() * 0.25, mid })));
        const QRectF xpTrack = sheet_probe::sceneRect(item(QStringLiteral("mid-diff-track"), xp));
        const QRectF xpFill = sheet_probe::sceneRect(item(QStringLiteral("mid-diff-fill"), xp));
        QVERIFY(qAbs(xpFill.right() - xpTrack.center().x()) <= 1);
        // With a 600 px track the half is 300 px and the fill 160 px. The width is a qreal, so the
        // product and quotient are not integer arithmetic.
        QVERIFY(qAbs(xpFill.width() - xpTrack.width() / 2 * 800 / 1500) <= 1);
        // The fill covers 0.533 of the left half. The first sample lies at 0.4 of that half,
        // inside it, and the next at 0.8, beyond it.
        QVERIFY(reddish(pixel({ xpTrack.center().x() - xpTrack.width() * 0.2, xpTrack.center().y() })));
        QVERIFY(!reddish(pixel({ xpTrack.center().x() - xpTrack.width() * 0.4, xpTrack.center().y() })));
        QVERIFY(!reddish(pixel({ xpTrack.center().x() + xpTrack.width() * 0.2, xpTrack.center().y() })));
        // -0.4 GPM of 300: "-0" and a sliver left of the centre.
        QQuickItem *gpm = item(QStringLiteral("mid-vs-row-0"), leaf(5));
        QCOMPARE(item(QStringLiteral("mid-diff-value"), gpm)->property("text").toString(), QStringLiteral("-0"));
        const QRectF gpmTrack = sheet_probe::sceneRect(item(QStringLiteral("mid-diff-track"), gpm));
        const QRectF gpmFill = sheet_probe::sceneRect(item(QStringLiteral("mid-diff-fill"), gpm));
        // 0.4 / 300 is about 0.0013 of the half, which would reach 1 px only on a half-track of
        // 750 px.
        QVERIFY(gpmFill.width() < 1);
        QVERIFY(qAbs(gpmFill.right() - gpmTrack.center().x()) <= 1);

        // The dossier's two pills, the lower-case and bounty entries left
        // out, and a wisdom count only where there is a record.
        QQuickItem *runes = leaf(1);
        // Pills are numbered from 0, so finding 1 but not 2 means exactly two.
        QVERIFY(sheet_probe::findItem(runes, QStringLiteral("mid-rune-pill-1")));
        QVERIFY(!sheet_probe::findItem(runes, QStringLiteral("mid-rune-pill-2")));
        QCOMPARE(item(QStringLiteral("mid-rune-pill-count"), item(QStringLiteral("mid-rune-pill-0"), runes))
                     ->property("text")
                     .toString(),
            QString::fromUtf8("2×"));
        // A count of one is hidden, not removed: the item is still found, and only its visibility
        // is tested.
        QVERIFY(
            !item(QStringLiteral("mid-rune-pill-count"), item(QStringLiteral("mid-rune-pill-1"), runes))->isVisible());
        QCOMPARE(item(QStringLiteral("mid-rune-pill-name"), item(QStringLiteral("mid-rune-pill-1"), runes))
                     ->property("text")
                     .toString(),
            QStringLiteral("Arcane"));
        QVERIFY(!item(QStringLiteral("mid-runes-dash"), runes)->isVisible());
        // Small cell 2 is wisdom. It is drawn here although the record gives no wisdom total,
        // whereas the leaf without a record stops at cell 1.
        QVERIFY(sheet_probe::findItem(runes, QStringLiteral("mid-rune-mini-2")));
        QQuickItem *noRecord = leaf(2);
        QVERIFY(item(QStringLiteral("mid-runes-dash"), noRecord)->isVisible());
        QVERIFY(sheet_probe::findItem(noRecord, QStringLiteral("mid-rune-mini-1")));
        QVERIFY(!sheet_probe::findItem(noRecord, QStringLiteral("mid-rune-mini-2")));
        // The power cell and the small counts share the row's height; the
        // counts split it equally.
        const QRectF power = sheet_probe::sceneRect(item(QStringLiteral("mid-runes-power"), runes));
        const QRectF bounty = sheet_probe::sceneRect(item(QStringLiteral("mid-rune-mini-0"), runes));
        const QRectF wisdom = sheet_probe::sceneRect(item(QStringLiteral("mid-rune-mini-2"), runes));
        QVERIFY(qAbs(power.height() - (wisdom.bottom() - bounty.top())) <= 1);
        QVERIFY(qAbs(bounty.height() - wisdom.height()) <= 1);
        // The power cell takes 60 % of the row, with the 8 px gap counted in the other share: of
        // 600 px, 360 go to power, 8 to the gap and 232 to the counts.
        QVERIFY(qAbs(power.width() / (power.width() + 8 + bounty.width()) - 0.6) < 0.01);

        // 75 : 25 split, the fights segment in the accent colour.
        QQuickItem *late = leaf(3);
        const QRectF fights = sheet_probe::sceneRect(item(QStringLiteral("mid-damage-seg-fights"), late));
        const QRectF other = sheet_probe::sceneRect(item(QStringLiteral("mid-damage-seg-other"), late));
        QVERIFY(qAbs(fights.width() - 3 * other.width()) <= 1);
        QVERIFY(qAbs(fights.right() - other.left()) <= 1);
        QVERIFY(sheet_probe::near(pixel({ fights.left() + 4, fights.top() + 3 }), PhasePalette::color("accent"), 8));
        // Two chips: towers, and Roshan with its border in the good colour.
        QVERIFY(!sheet_probe::findItem(late, QStringLiteral("mid-damage-chip-2")));
        const QRectF roshan = sheet_probe::sceneRect(item(QStringLiteral("mid-damage-chip-1"), late));
        const QRectF tower = sheet_probe::sceneRect(item(QStringLiteral("mid-damage-chip-0"), late));
        const QColor good = PhasePalette::color("good");
        // A strip 3 px wide across the chip's left edge, at half height. The looser tolerance of
        // 24 allows for a thin border blended with its surroundings.
        QVERIFY(
            sheet_probe::pixelsNear(m_image, QRectF(roshan.left() - 1, roshan.center().y() - 2, 3, 4), good, 24) > 0);
        // The same strip on the towers chip must hold no such pixel, which proves the green marks
        // Roshan alone and is not the usual chip border.
        QCOMPARE(sheet_probe::pixelsNear(m_image, QRectF(tower.left() - 1, tower.center().y() - 2, 3, 4), good, 24), 0);
        // The mid-game card: no split bar, one chip.
        QQuickItem *midDamage = leaf(4);
        // The unused bar stays in the item tree but hidden, while a missing chip has no item at
        // all, hence the two kinds of check.
        QVERIFY(!item(QStringLiteral("mid-damage-bar"), midDamage)->isVisible());
        QVERIFY(sheet_probe::findItem(midDamage, QStringLiteral("mid-damage-chip-0")));
        QVERIFY(!sheet_probe::findItem(midDamage, QStringLiteral("mid-damage-chip-1")));

        // The bound is the number of sample entries. The minimum height catches a leaf that was
        // created but collapsed.
        for (int i = 0; i < 6; ++i)
            QVERIFY2(leaf(i)->height() > 20, qPrintable(QString::number(i)));
        QVERIFY2(log.lines().filter(QStringLiteral("Binding loop")).isEmpty(), qPrintable(log.lines().join(u'\n')));
    }

    void hostileFiguresDraw()
    {
        test::LogCapture log;
        open(hostileEntries(), QSize(1280, 800));
        debrief_sheet::shoot(*m_view, m_image, QStringLiteral("pga_phase_mid_hostile_1280x800"));
        for (int i = 0; i < 6; ++i) {
            const QRectF r = sheet_probe::sceneRect(leaf(i));
            // A NaN height fails too, since its comparisons are false. The upper bound catches a
            // block that extreme text has stretched.
            QVERIFY2(r.height() > 20 && r.height() < 400, qPrintable(QString::number(i)));
            // The right edge may reach 1257: the window less 24 px, plus 1 px for rounding.
            QVERIFY(r.right() <= 1280 - 24 + 1);
        }
        // Every power rune taken, none beyond the seven.
        QVERIFY(sheet_probe::findItem(leaf(3), QStringLiteral("mid-rune-pill-6")));
        QVERIFY(!sheet_probe::findItem(leaf(3), QStringLiteral("mid-rune-pill-7")));
        QVERIFY2(log.lines().filter(QStringLiteral("Binding loop")).isEmpty(), qPrintable(log.lines().join(u'\n')));
        // QML reports a script error as a logged warning and carries on drawing, so the sizes
        // above could pass without this check.
        QVERIFY2(log.lines().filter(QStringLiteral("TypeError")).isEmpty(), qPrintable(log.lines().join(u'\n')));
    }
};

// Supplies main and creates the application object before the slots run. The moc include below is
// needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestPgaPhaseMidUi)
#include "tst_pga_phase_mid_ui.moc"
