/*
 * Exercises the performance wheel from grouping to pixels: stats go into groups, groups become a
 * shared read-only wheel of spokes, and the wheel feeds hover-card texts, hit targets and two
 * painted layers. The radar tests set up a painter through the Layer helper, render it into a
 * transparent image and read pixels at places worked out from the wheel's own geometry. Several of
 * them use the same fixed wheel from sixSpokes, whose spoke numbers they rely on. Each slot builds
 * the objects it needs, so the slots share no state beyond the fonts registered at the start.
 */
#include "core/theme/font_registry.h"
#include "presentation/screens/performance/role_insights/perf_view/ri_backdrop_painter.h"
#include "presentation/screens/performance/role_insights/perf_view/ri_perf_radar_painter.h"
#include "presentation/screens/performance/role_insights/perf_view/ri_perf_view_model.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace quorvalis;

namespace {

// Compares unequal to everything, itself included, so a plain range clamp can let it through; it
// serves below as a score and as a label scale.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The label repeats the key, so a card title has to come from the key's own texts or from a label
// set later. The count of 12 for a stat with data is what the card footer shows as "12 GAMES
// JUDGED"; without data it is 0. The verdict is not set here and keeps the type's default.
RiStat stat(const QString &key, double score, bool hasData = true, const QString &shortLabel = QString())
{
    RiStat s;
    s.key = key;
    s.label = key;
    s.shortLabel = shortLabel;
    s.score = score;
    s.hasData = hasData;
    s.n = hasData ? 12 : 0;
    return s;
}

// Leaves the group's third member empty. The colours sixSpokes passes are near-black markers that
// differ from the sector hues expected further down, so a match there shows that the group's name
// chose the hue and not this colour.
RiPerfGroup group(const QString &name, QRgb color)
{
    return { name, QColor::fromRgba(color), {} };
}

// Three sectors of two spokes each, labels blank unless asked, so probes
// see only the layer's own marks.
std::shared_ptr<const RiPerfWheel> sixSpokes(bool labels = false)
{
    const auto label = [labels](const char *text) { return labels ? QString::fromLatin1(text) : QString(); };
    // Spoke numbers run on through the groups: 0 net_worth and 1 last_hits, 2 deaths and 3
    // death_type, 4 kills and 5 assists. Tests address spokes by these numbers, so inserting or
    // reordering a stat shifts their probes.
    RiPerfGroupedStats groups;
    groups.emplace_back(group(QStringLiteral("Economy"), 0xFF000001),
        RiStatVector { stat(QStringLiteral("net_worth"), 8, true, label("NW")),
            stat(QStringLiteral("last_hits"), 4, true, label("LH")) });
    // deaths is the one spoke without data, the case for the dark dot; its neighbour has the top
    // score of 10.
    groups.emplace_back(group(QStringLiteral("Survival"), 0xFF000002),
        RiStatVector { stat(QStringLiteral("deaths"), 0, false, label("DTH")),
            stat(QStringLiteral("death_type"), 10, true, label("DT")) });
    groups.emplace_back(group(QStringLiteral("Hero Impact"), 0xFF000003),
        RiStatVector {
            stat(QStringLiteral("kills"), 6, true, label("K")), stat(QStringLiteral("assists"), 2, true, label("A")) });
    return RiPerfWheel::ofGroups(RiRole::carry, std::move(groups));
}

// One pixel stands for one unit, so a geometry point can be used as a pixel position as long as
// side equals the painter's size. The painter comes in by reference, which lets a test render it
// twice and see what it kept between the calls.
QImage render(RiPerfRadarPainter &painter, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; clearing it makes alpha 0 mean that nothing was
    // painted there.
    image.fill(Qt::transparent);
    QPainter p(&image);
    painter.paintInto(p);
    return image;
}

// Holds one configured painter, which tests may go on changing between renders. The wheel may be
// null. An empty focus key leaves every dot at full strength, unlike a key no stat has, which dims
// them. The layer parameter's type is written out in full because plain Layer inside this struct
// names the struct itself.
struct Layer
{
    RiPerfRadarPainter painter;

    Layer(std::shared_ptr<const RiPerfWheel> wheel, RiPerfRadarPainter::Layer layer, double size, double scale,
        const QString &focus = QString())
    {
        painter.setWheel(RiPerfWheelHandle(std::move(wheel)));
        painter.setLayer(layer);
        painter.setSize(size);
        painter.setLabelScale(scale);
        painter.setFocusKey(focus);
    }
};

// Returns the strongest alpha inside the rect. Glyphs cover only part of a label's box, so the
// maximum finds their solid core wherever it falls. A rect wholly outside the image is clipped to
// an empty one; the loops then do not run and the result is 0.
int maxAlphaIn(const QImage &image, const QRect &rect)
{
    int best = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best, qAlpha(image.pixel(x, y)));
    return best;
}

// Ignores alpha, so callers that care about opacity check it separately. Colours read back from a
// premultiplied image are rounded, and more coarsely at low alpha: at alpha 18 one stored step is
// worth about 255 / 18 = 14 in the colour.
bool near(const QColor &a, QRgb b, int tolerance)
{
    const QColor c = QColor::fromRgba(b);
    return std::abs(a.red() - c.red()) <= tolerance && std::abs(a.green() - c.green()) <= tolerance
        && std::abs(a.blue() - c.blue()) <= tolerance;
}

} // namespace

class TestRiPerfWheel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot first. A failed registration ends the run here, before any label is
    // measured or drawn with the wrong font.
    void initTestCase() { QVERIFY(FontRegistry::registerAppFonts()); }

    // The input order is deaths, kills, net_worth, but spokes are ordered by group, so the test
    // checks membership and runs and not fixed positions. unknown_key belongs to none of the
    // role's groups, which leaves three spokes from four stats.
    void wheelKeepsTheGroupsThatFoundStats()
    {
        // The role's own groups: economy, hero impact and survival find
        // stats; the lane group finds none and is absent.
        const RiStatVector stats { stat(QStringLiteral("deaths"), 3), stat(QStringLiteral("kills"), 7),
            stat(QStringLiteral("net_worth"), 5), stat(QStringLiteral("unknown_key"), 9) };
        const auto wheel = RiPerfWheel::of(RiRole::carry, stats);
        QStringList keys;
        for (const RiStat &s : wheel->spokes)
            keys.append(s.key);
        QStringList names;
        for (const auto &[g, groupStats] : wheel->groups)
            names.append(g.name);
        // Has to hold before front() is called below: with as many sizes as names, a filled name
        // list means groupSizes is not empty either.
        QVERIFY(!names.isEmpty());
        QCOMPARE(int(wheel->groupSizes.size()), names.size());
        QVERIFY(!keys.contains(QStringLiteral("unknown_key")));
        QCOMPARE(keys.size(), 3);
        QCOMPARE(wheel->firstGroupCount(), wheel->groupSizes.front());
        // The spokes follow the groups: each group's stats lie in one run.
        int at = 0;
        // One running index walks the spokes while the loops walk the groups, so a spoke out of
        // place or a group split in two makes the keys differ.
        for (size_t g = 0; g < wheel->groups.size(); ++g)
            for (const RiStat &s : wheel->groups[g].second)
                QCOMPARE(wheel->spokes[size_t(at++)].key, s.key);

        // Groups without stats are dropped; no groups at all still give a
        // one-spoke geometry.
        RiPerfGroupedStats byHand;
        byHand.emplace_back(group(QStringLiteral("Economy"), 0xFF000001), RiStatVector {});
        const auto empty = RiPerfWheel::ofGroups(RiRole::mid, std::move(byHand));
        QVERIFY(empty->groups.empty() && empty->spokes.empty());
        // The fallback to 1 keeps the step angle finite, as a full turn cannot be divided by a
        // spoke count of 0.
        QCOMPARE(empty->firstGroupCount(), 1);
        QCOMPARE(empty->geometry(400).count, 1);
    }

    // Lookups by key and by index both report a miss as -1. With two spokes to a group, spoke 3
    // falls in group 3 / 2 = 1, while 6 is one past the last spoke. The empty key, which stands
    // for no focus, must not match a stat.
    void focusFindsTheFirstSpokeAndItsGroup()
    {
        const auto wheel = sixSpokes();
        QCOMPARE(wheel->spokeIndexOf(QStringLiteral("death_type")), 3);
        QCOMPARE(wheel->spokeIndexOf(QStringLiteral("nope")), -1);
        QCOMPARE(wheel->spokeIndexOf(QString()), -1);
        QCOMPARE(wheel->groupIndexOfSpoke(3), 1);
        QCOMPARE(wheel->groupIndexOfSpoke(6), -1);
        QCOMPARE(wheel->groupIndexOfSpoke(-1), -1);
        // The hue goes with the name Hero Impact and not with the 0xFF000003 the group was given;
        // a key no stat has falls back to a fixed blue.
        QCOMPARE(wheel->groupColorOf(QStringLiteral("kills")).rgba(), 0xFF3FBFD6u);
        QCOMPARE(wheel->groupColorOf(QStringLiteral("nope")).rgba(), 0xFF277CFFu);
    }

    // Spoke indices run across both groups: 0 and 1 are the timing and rune stats, 2 and 3 the two
    // without data. A card is made from the wheel, a spoke index and the pinned key, and an index
    // outside 0 to 3 gives an empty optional.
    void hoverCardTexts()
    {
        RiPerfGroupedStats groups;
        RiStat timing = stat(QStringLiteral("first_item_timing"), 7.25);
        timing.label = QStringLiteral("First item timing");
        RiStat runes = stat(QStringLiteral("runes_secured_pct"), 3);
        runes.label = QStringLiteral("Runes secured %");
        groups.emplace_back(group(QStringLiteral("Lane Impact"), 0xFFEC5F87), RiStatVector { timing, runes });
        groups.emplace_back(group(QStringLiteral("Objective\nImpact"), 0xFFF5A623),
            RiStatVector {
                stat(QStringLiteral("building_damage"), 0, false), stat(QStringLiteral("no_rubric_key"), 0, false) });
        // Passed without a move, unlike in sixSpokes, because the same groups are built into
        // wheels for other roles below.
        const auto carry = RiPerfWheel::ofGroups(RiRole::carry, groups);

        const RiPerfCard first = *riPerfCardFor(*carry, 0, QStringLiteral("first_item_timing"));
        QCOMPARE(first.title, QStringLiteral("FIRST KEY ITEM TIMING"));
        QCOMPARE(first.groupName, QStringLiteral("LANE IMPACT"));
        // (7.25 + 3) / 2 = 5.125, shown with one decimal.
        QCOMPARE(first.groupAverage, QStringLiteral("5.1"));
        // 7.25 is exact in binary, so this is a true tie, and it has to go up to 7.3 rather than
        // to the even digit in 7.2.
        QCOMPARE(first.score, QStringLiteral("7.3"));
        QCOMPARE(first.footer, QStringLiteral("12 GAMES JUDGED"));
        // The pinned key equals this spoke's own key; the blank card below is given a different
        // one and is not pinned.
        QVERIFY(first.pinned);
        QCOMPARE(first.scoreColor.rgba(), 0xFFCBD5E1u);

        // A stat without data in a group without data.
        const RiPerfCard blank = *riPerfCardFor(*carry, 3, QStringLiteral("kills"));
        QCOMPARE(blank.groupName, QStringLiteral("OBJECTIVE IMPACT"));
        // With no judged stat there is nothing to average, so a dash is shown; 0.0 would read as a
        // very poor result.
        QCOMPARE(blank.groupAverage, QStringLiteral("\u2014"));
        QCOMPARE(blank.score, QStringLiteral("\u2014"));
        QCOMPARE(blank.footer, QStringLiteral("NOT JUDGED IN THIS WINDOW"));
        QCOMPARE(blank.description, QStringLiteral("No description for this metric yet."));
        QVERIFY(blank.judging.isEmpty());
        QVERIFY(!blank.pinned);
        QCOMPARE(blank.scoreColor.rgba(), 0xFF64748Bu);
        QVERIFY(!riPerfCardFor(*carry, 4, QString()));
        QVERIFY(!riPerfCardFor(*carry, -1, QString()));

        // The rune stat reads differently per role.
        const struct
        {
            RiRole role;
            const char *title;
        } runeTitles[] = { { RiRole::carry, "RUNES SECURED %" }, { RiRole::mid, "POWER RUNES SECURED %" },
            { RiRole::softSupport, "RUNES CONTESTED %" }, { RiRole::hardSupport, "RUNES CONTESTED %" },
            { RiRole::offlane, "RUNES SECURED %" } };
        // Index 1 is the rune stat in each of these wheels, since groups made by hand keep their
        // given order whatever the role.
        for (const auto &row : runeTitles) {
            const auto wheel = RiPerfWheel::ofGroups(row.role, groups);
            QCOMPARE(riPerfCardFor(*wheel, 1, QString())->title, QString::fromLatin1(row.title));
        }
        // Only the carry renames the first item.
        QCOMPARE(riPerfCardFor(*RiPerfWheel::ofGroups(RiRole::offlane, groups), 0, QString())->title,
            QStringLiteral("FIRST ITEM TIMING"));
    }

    // Counts wheelChanged to show which setters rebuild the wheel. Focus and pin only pick a card
    // on the wheel that is there, and handing in the same list again is no change, so the count
    // stays at 1 until a valid new role arrives.
    void modelKeepsItsWheelWhileOnlyTheFocusMoves()
    {
        RiPerfViewModel model;
        QSignalSpy wheelSpy(&model, &RiPerfViewModel::wheelChanged);
        // Kept in one shared pointer so that the second setStatsValue passes the very same list
        // and not an equal copy.
        const auto stats = std::make_shared<const RiStatVector>(
            RiStatVector { stat(QStringLiteral("kills"), 7), stat(QStringLiteral("deaths"), 2) });
        model.setStatsValue(QVariant::fromValue(RiStatList(stats)));
        QCOMPARE(wheelSpy.count(), 1);
        const RiPerfWheelHandle wheel = model.wheel();
        QCOMPARE(wheel.count(), 2);

        model.setFocusKey(QStringLiteral("deaths"));
        model.setPinnedKey(QStringLiteral("deaths"));
        model.setStatsValue(QVariant::fromValue(RiStatList(stats)));
        QCOMPARE(wheelSpy.count(), 1);
        QVERIFY(model.wheel() == wheel);
        QVERIFY(model.hoveredIndex() >= 0);
        // Focus and pin are on the same key, so the card shown is the pinned one.
        QCOMPARE(model.card().value(QStringLiteral("pinned")).toBool(), true);

        // A focus that no spoke carries empties the card without touching the wheel.
        model.setFocusKey(QStringLiteral("not_a_stat"));
        QCOMPARE(model.hoveredIndex(), -1);
        QVERIFY(model.card().isEmpty());

        // A role outside the declared ones is ignored; a new role rebuilds.
        model.setRole(99);
        model.setRole(-1);
        QCOMPARE(wheelSpy.count(), 1);
        // Grouping depends on the role, so the same stats are laid out again and the signal fires
        // a second time.
        model.setRole(int(RiRole::mid));
        QCOMPARE(wheelSpy.count(), 2);

        // Anything that is not a stat list counts as none.
        model.setStatsValue(QStringLiteral("garbage"));
        // With no spokes there is nothing to hover and no place for a card, even though a wheel's
        // geometry still falls back to one spoke.
        QCOMPARE(model.spokeCount(), 0);
        QVERIFY(model.targets(400, 1).isEmpty());
        QVERIFY(model.sectors(400, 1).isEmpty());
        QVERIFY(model.soloCardPlace(900, 400, 1).isEmpty());
    }

    // Each spoke offers two hit areas. The one about the tip is 24 by 24; the one about the label
    // is the text's own box grown by 5 on each side, so short labels such as K are easier to hit.
    void targetsSitOnTipsAndLabels()
    {
        RiPerfViewModel model;
        model.setStatsValue(QVariant::fromValue(RiStatList(std::make_shared<const RiStatVector>(
            RiStatVector { stat(QStringLiteral("kills"), 7, true, QStringLiteral("K")),
                stat(QStringLiteral("deaths"), 2, true, QStringLiteral("DTH")) }))));
        const QVariantList targets = model.targets(600, 1.3);
        QCOMPARE(targets.size(), 2);
        const RiRadarGeometry g = model.wheel().wheel()->geometry(600);
        for (int i = 0; i < 2; ++i) {
            const QVariantMap t = targets[i].toMap();
            // Targets come in spoke order, which follows the role's groups and may differ from the
            // order the stats were given in, hence the comparison with the wheel and not with the
            // input.
            const RiStat &s = model.wheel().wheel()->spokes[size_t(i)];
            QCOMPARE(t.value(QStringLiteral("key")).toString(), s.key);
            const QRectF tip = t.value(QStringLiteral("tip")).toRectF();
            QCOMPARE(tip.size(), QSizeF(24, 24));
            QCOMPARE(tip.center(), perfTip(g, i, s));
            QCOMPARE(t.value(QStringLiteral("label")).toRectF(),
                perfBandLabelRect(g, i, s.shortLabel, 1.3).adjusted(-5, -5, 5, 5));
        }
        const QVariantList sectors = model.sectors(600, 1.3);
        QVERIFY(!sectors.isEmpty());
        for (const QVariant &sector : sectors) {
            const QString key = sector.toMap().value(QStringLiteral("key")).toString();
            QVERIFY(key.startsWith(QStringLiteral("web-sector-")));
            // A group name can hold a line break, as Objective Impact does in hoverCardTexts; the
            // name handed out here has to be a single line.
            QVERIFY(!sector.toMap().value(QStringLiteral("name")).toString().contains(u'\n'));
        }
    }

    // Renders the player layer with no focus, with focus on the stat without data and with an
    // unknown key, then compares the same pixels across the three images. One geometry serves them
    // all because wheel and size stay the same.
    void playerDotsShowDataAndFocus()
    {
        const auto wheel = sixSpokes();
        const double size = 600;
        const RiRadarGeometry g = wheel->geometry(size);
        const auto dotAt = [&](const QImage &image, int i) {
            return image.pixelColor(perfTip(g, i, wheel->spokes[size_t(i)]).toPoint());
        };

        Layer plain(wheel, RiPerfRadarPainter::Layer::Player, size, 1.0);
        const QImage unfocused = render(plain.painter, 600);
        // Spoke 0 has data and shows the light dot; spoke 2 has none and shows the dark one.
        QVERIFY(near(dotAt(unfocused, 0), 0xFFE6F1FF, 2));
        QCOMPARE(dotAt(unfocused, 0).alpha(), 255);
        QVERIFY(near(dotAt(unfocused, 2), 0xFF3D4C63, 2));

        // Focus on the stat without data: its dot stays dark and opaque,
        // grows and gets a ring; every other dot dims to 0.35.
        Layer focus(wheel, RiPerfRadarPainter::Layer::Player, size, 1.0, QStringLiteral("deaths"));
        const QImage focused = render(focus.painter, 600);
        QVERIFY(near(dotAt(focused, 2), 0xFF3D4C63, 2));
        QCOMPARE(dotAt(focused, 2).alpha(), 255);
        const QPointF tip2 = perfTip(g, 2, wheel->spokes[2]);
        // Inside the enlarged dot (4.48) but outside the plain one (3.2).
        const QPoint edge = (tip2 + QPointF(0, 4.0)).toPoint();
        // The probe lies between the two radii, so a higher alpha here shows that the dot has
        // grown.
        QVERIFY(qAlpha(focused.pixel(edge)) > qAlpha(unfocused.pixel(edge)));
        // The ring at 4.48 + 3.5 about the tip.
        QVERIFY(qAlpha(focused.pixel((tip2 + QPointF(7.98, 0)).toPoint())) > 150);
        // Off the polygon's line, inside the dot: outward along the spoke.
        const auto offLine = [&](int i) {
            // Steps 2.4 outward from the tip along the spoke's unit vector, which is still inside
            // the plain dot of radius 3.2. At the tip itself the polygon's line lies under the
            // dot, and the two together would read as more opaque than the dimmed dot alone.
            const QPointF tip = perfTip(g, i, wheel->spokes[size_t(i)]);
            const QPointF out = tip - g.center();
            return (tip + out / std::hypot(out.x(), out.y()) * 2.4).toPoint();
        };
        // A dimmed dot alone gives about 0.35 x 255 = 89; the limit of 191 leaves room for
        // whatever else is painted beneath it.
        for (const int i : { 0, 4 }) {
            const int full = qAlpha(unfocused.pixel(offLine(i)));
            const int dim = qAlpha(focused.pixel(offLine(i)));
            QVERIFY2(full > 240 && dim < 0.75 * 255, qPrintable(QStringLiteral("%1 %2").arg(full).arg(dim)));
        }

        // A focus key no stat has dims every dot.
        Layer stray(wheel, RiPerfRadarPainter::Layer::Player, size, 1.0, QStringLiteral("not_a_stat"));
        const QImage strayImage = render(stray.painter, 600);
        for (int i = 0; i < 6; ++i)
            QVERIFY(qAlpha(strayImage.pixel(offLine(i))) < 0.75 * 255);
    }

    // glowRenders counts the blur passes. A repeated render with nothing changed must reuse the
    // stored glow, while a change of focus, label scale or wheel adds exactly one pass. The count
    // runs on from step to step, so the expected numbers depend on their order.
    void glowIsBlurredOncePerWheelFocusAndScale()
    {
        const auto wheel = sixSpokes();
        Layer player(wheel, RiPerfRadarPainter::Layer::Player, 600, 1.0);
        render(player.painter, 600);
        render(player.painter, 600);
        QCOMPARE(player.painter.glowRenders(), 1);
        player.painter.setFocusKey(QStringLiteral("kills"));
        render(player.painter, 600);
        render(player.painter, 600);
        QCOMPARE(player.painter.glowRenders(), 2);
        player.painter.setLabelScale(1.2);
        render(player.painter, 600);
        QCOMPARE(player.painter.glowRenders(), 3);
        // Equal stats in a new list are a new wheel.
        player.painter.setWheel(RiPerfWheelHandle(sixSpokes()));
        render(player.painter, 600);
        QCOMPARE(player.painter.glowRenders(), 4);

        // The glow reaches past the line: a soft halo beside the polygon.
        const RiRadarGeometry g = wheel->geometry(600);
        // The painter now holds another wheel with equal contents, so tips taken from the first
        // wheel still match what it draws.
        const QPointF a = perfTip(g, 0, wheel->spokes[0]);
        const QPointF b = perfTip(g, 1, wheel->spokes[1]);
        // The probe starts at the middle of the edge between tips 0 and 1 and moves 6 units away
        // from the wheel's centre. The upper bound of 200 rules out the line itself, the lower
        // bound of 5 a missing glow.
        const QPointF mid = (a + b) / 2;
        const QPointF out = mid - g.center();
        const double len = std::hypot(out.x(), out.y());
        const QImage image = render(player.painter, 600);
        const int halo = qAlpha(image.pixel((mid + out / len * 6).toPoint()));
        QVERIFY2(halo > 5 && halo < 200, qPrintable(QString::number(halo)));

        // The wheel layer blurs nothing.
        Layer wheelLayer(wheel, RiPerfRadarPainter::Layer::Wheel, 600, 1.0);
        render(wheelLayer.painter, 600);
        QCOMPARE(wheelLayer.painter.glowRenders(), 0);
    }

    // Blank labels keep the colour probes clear of text; the second wheel has labels for the
    // dimming check. Both have the same group sizes, so one geometry serves for both.
    void sectorsTakeTheirHueAndLabelsDimOutOfFocus()
    {
        const double size = 600;
        const auto blank = sixSpokes(false);
        const RiRadarGeometry g = blank->geometry(size);
        const std::vector<RiWebSpan> spans = riWebGroupSpans(g, blank->groupSizes);
        Layer wheelLayer(blank, RiPerfRadarPainter::Layer::Wheel, size, 1.0);
        const QImage image = render(wheelLayer.painter, 600);
        // In group order: Economy, Survival, Hero Impact.
        const QRgb hues[] = { 0xFFD9AD4A, 0xFF8F82D9, 0xFF3FBFD6 };
        for (size_t k = 0; k < spans.size(); ++k) {
            const double mid = spans[k].middle();
            // Between the outer score ring and the rim, half way round the
            // sector: only the fill lies there.
            const QPointF at = g.center() + 1.2 * g.radius() * QPointF(std::cos(mid), std::sin(mid));
            const QColor fill = image.pixelColor(at.toPoint());
            // A fill of 0.07 comes to 0.07 x 255 = 17.85, which is stored as 18.
            QVERIFY2(std::abs(fill.alpha() - 18) <= 2, qPrintable(QString::number(fill.alpha())));
            // The wide tolerance of 16 allows for the coarse colour steps at so low an alpha; the
            // nearly opaque rim gets by with 8.
            QVERIFY2(near(fill, hues[k], 16), qPrintable(fill.name()));
            // The rim in the full hue.
            const QPointF rim = g.center() + 1.38 * g.radius() * QPointF(std::cos(mid), std::sin(mid));
            const QColor rimColour = image.pixelColor(rim.toPoint());
            QVERIFY(rimColour.alpha() > 200);
            QVERIFY2(near(rimColour, hues[k], 8), qPrintable(rimColour.name()));
        }

        const auto labelled = sixSpokes(true);
        Layer focus(labelled, RiPerfRadarPainter::Layer::Wheel, size, 1.0, QStringLiteral("kills"));
        const QImage focused = render(focus.painter, 600);
        const QRect kills = perfBandLabelRect(g, 4, QStringLiteral("K"), 1.0).toAlignedRect();
        QVERIFY(maxAlphaIn(focused, kills) > 240);
        const QRect lastHits = perfBandLabelRect(g, 1, QStringLiteral("LH"), 1.0).toAlignedRect();
        // The solid part of a dimmed glyph should come to 0.35 + (1 - 0.35) x 0.07 = 0.3955, about
        // 101 of 255.
        const int dimmed = maxAlphaIn(focused, lastHits);
        // 0.35 over the sector's 0.07 fill.
        QVERIFY2(dimmed > 80 && dimmed < 115, qPrintable(QString::number(dimmed)));
        // Without focus the same label reaches full strength, so the low alpha above comes from
        // the focus and not from thin glyphs.
        Layer unfocused(labelled, RiPerfRadarPainter::Layer::Wheel, size, 1.0);
        QVERIFY(maxAlphaIn(render(unfocused.painter, 600), lastHits) > 240);
    }

    // Covers a wheel with no groups and a handle with no wheel at all. The empty wheel still
    // reports a one-spoke geometry, so the painter has to go by the spokes, not by the geometry's
    // count, to leave the image clear.
    void nothingIsDrawnWithoutSpokes()
    {
        for (const auto layer : { RiPerfRadarPainter::Layer::Wheel, RiPerfRadarPainter::Layer::Player }) {
            Layer empty(RiPerfWheel::ofGroups(RiRole::carry, {}), layer, 600, 1.0);
            const QImage image = render(empty.painter, 600);
            QCOMPARE(maxAlphaIn(image, image.rect()), 0);
            Layer none(nullptr, layer, 600, 1.0);
            QCOMPARE(maxAlphaIn(render(none.painter, 600), image.rect()), 0);
        }
    }

    // Puts extreme input through the layout and both layers: 10000 spokes in one group, huge and
    // NaN scores, long labels and a very long group name. The first render of each layer only has
    // to finish; its pixels are not checked.
    void hostileStatsDrawInsideTheWheel()
    {
        RiStatVector many;
        for (int i = 0; i < 10000; ++i) {
            // Cycles through far too high, not a number and far too low. Data exists only on even
            // numbers, so each kind of score occurs both with and without it.
            const double score = i % 3 == 0 ? 1e300 : i % 3 == 1 ? kNaN : -1e300;
            many.push_back(stat(QStringLiteral("k%1").arg(i), score, i % 2 == 0, QString(100, u'W')));
        }
        RiPerfGroupedStats groups;
        groups.emplace_back(group(QString(100000, u'x'), 0xFF123456), std::move(many));
        const auto wheel = RiPerfWheel::ofGroups(RiRole::carry, std::move(groups));
        const RiRadarGeometry g = wheel->geometry(680);
        // 997 leaves 1 when divided by 2 and by 3, so the 11 spokes sampled still meet all six
        // mixes of score and data.
        for (int i = 0; i < 10000; i += 997) {
            const QPointF tip = perfTip(g, i, wheel->spokes[size_t(i)]);
            QVERIFY(QRectF(0, 0, 680, 680).contains(tip));
        }
        for (const auto layer : { RiPerfRadarPainter::Layer::Wheel, RiPerfRadarPainter::Layer::Player }) {
            Layer painter(wheel, layer, 680, kNaN, QStringLiteral("k3"));
            // A NaN scale is stored as 0, so sizes worked out from it remain numbers.
            QCOMPARE(painter.painter.labelScale(), 0.0);
            render(painter.painter, 680);
            painter.painter.setLabelScale(1e300);
            // A negative size leaves no area to draw in, and the huge label scale must not bring
            // anything back onto the image.
            painter.painter.setSize(-1e300);
            const QImage image = render(painter.painter, 680);
            QCOMPARE(maxAlphaIn(image, image.rect()), 0);
        }
    }

    // Paints the gradient straight into an image of the backdrop's own size, so the gradient's
    // coordinates are pixel positions.
    void backdropGlowsFromAboveTheTop()
    {
        const QSize size(1000, 600);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.fillRect(image.rect(), riBackdropGradient(size));
        p.end();
        // The glow's centre lies 110.4 above the top edge with a radius of
        // 384 fading out by 0.6 of it: 0.14 x (1 - 0.2875 / 0.6) at the top
        // centre, nothing 150 down nor in the corners.
        const int top = qAlpha(image.pixel(500, 0));
        // 110.4 / 384 = 0.2875, so the top centre should read 35.7 x 0.521 = 18.6. The fade ends
        // 0.6 x 384 = 230.4 from the glow's centre, which is 120 below the top edge: the probe at
        // 60 is inside the glow, the one at 150 outside.
        QVERIFY2(std::abs(top - 0.14 * 255 * (1 - 0.2875 / 0.6)) <= 2, qPrintable(QString::number(top)));
        QVERIFY(qAlpha(image.pixel(500, 60)) < top);
        QCOMPARE(qAlpha(image.pixel(500, 150)), 0);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(999, 599)), 0);
        QVERIFY(near(image.pixelColor(500, 0), 0xFF3D8BFF, 20));
    }
};

// The macro's main creates the application object that fonts need before it runs the slots. The
// moc file has to be included after the class because a Q_OBJECT class defined in a .cpp file gets
// its meta-object code that way.
QTEST_MAIN(TestRiPerfWheel)
#include "tst_ri_perf_wheel.moc"
