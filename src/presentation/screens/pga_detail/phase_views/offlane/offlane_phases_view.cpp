/*
 * Lays out the three phase panels of an offlane player and builds the blocks only this view uses:
 * the comparison with the enemy carry, the crowd control split and the damage taken. build passes
 * the panel functions to PhaseFrame::build; each turns its stats into blocks and wraps them in a
 * shell. The view's own blocks carry finished texts, colour names and whole-number weights. Their
 * "none" flag, where they have one, chooses between two different sets of fields. Nothing is kept
 * between calls.
 */
#include "presentation/screens/pga_detail/phase_views/offlane/offlane_phases_view.h"

#include "core/utils/number_text.h"
#include "presentation/screens/pga_detail/phase_views/phase_blocks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvalis {

namespace {

// The suppression bar's left fill when the player is behind, and the right
// one when ahead: the theme's raised surface, which no state colour names.
const QString kRaisedFill = QStringLiteral("raised");

QString color(PhaseColor role)
{
    return phaseColorName(role);
}

// Has the same signature as fmtN, so suppressionRow can take either one as its format pointer.
QString plain(qint64 n)
{
    return QString::number(n);
}

// Hostile counts reach int64's ends; the difference stops there.
qint64 saturatedDifference(qint64 a, qint64 b)
{
    // The builtin reports overflow through its result, where a plain signed subtraction would be
    // undefined behaviour.
    qint64 difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    // Subtraction can only overflow upwards when b is negative and downwards when it is not, so
    // b's sign alone picks the end. With a = 10 and b the lowest int64, the result is the highest.
    return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// A share of the bar in whole percent, kept between `low` and `high`.
qint64 weight(double fraction, qint64 low, qint64 high)
{
    // The callers pass a `low` of 1, so even a tiny share keeps a visible strip: 0.002 becomes 1,
    // not 0.
    return std::clamp(roundSaturated(fraction * 100.0), low, high);
}

double finiteOr0(double value)
{
    // _ccBlock relies on this before it adds and divides, as one NaN would spread to the total and
    // the weights.
    return std::isfinite(value) ? value : 0.0;
}

QVariantMap suppressionRow(const QString &label, qint64 you, qint64 enemy, QString (*format)(qint64))
{
    // A tie counts as ahead, so equal figures get the good colour on the left and on the
    // difference.
    const qint64 difference = saturatedDifference(you, enemy);
    const bool ahead = difference >= 0;
    // Added as doubles because two large int64 counts could overflow.
    const double sum = double(you) + double(enemy);
    // For 60 against 40 the share is 0.6, the weights are 60 and 40 and the difference reads
    // "+20". When the sum is not positive there is nothing to divide by, so the player's own count
    // stands in and the limits of 1 and 99 hold the result.
    const double share = sum > 0 ? double(you) / sum : double(you);
    const QString diffText = format(difference);
    // The two sides mirror each other: the leading side gets the state colour with dark text and
    // the other the raised fill with light text. Only a difference of 1 or more gets a plus sign,
    // so a tie reads without one.
    return {
        { QStringLiteral("label"), label.toUpper() },
        { QStringLiteral("you"), format(you) },
        { QStringLiteral("enemy"), format(enemy) },
        { QStringLiteral("leftWeight"), weight(share, 1, 99) },
        { QStringLiteral("rightWeight"), weight(1.0 - share, 1, 99) },
        { QStringLiteral("ahead"), ahead },
        { QStringLiteral("leftFill"), ahead ? color(PhaseColor::good) : kRaisedFill },
        { QStringLiteral("leftTextColor"), color(ahead ? PhaseColor::deepBackground : PhaseColor::primary) },
        { QStringLiteral("rightFill"), ahead ? kRaisedFill : color(PhaseColor::bad) },
        { QStringLiteral("rightTextColor"), color(ahead ? PhaseColor::primary : PhaseColor::deepBackground) },
        { QStringLiteral("difference"), difference >= 1 ? u'+' + diffText : diffText },
        { QStringLiteral("differenceColor"), color(ahead ? PhaseColor::good : PhaseColor::bad) },
    };
}

PhaseChip chip(const QString &label, const QString &value, PhaseChipVariant variant)
{
    // Takes the label first, but PhaseChip holds the value first; the swap here keeps the calls
    // below readable.
    return { value, label, std::nullopt, variant };
}

PhaseChipVariant mutedUnlessPositive(qint64 value)
{
    // Zero and negative counts are both muted, which covers a missing figure too, as the callers
    // read it as 0.
    return value <= 0 ? PhaseChipVariant::muted : PhaseChipVariant::flat;
}

} // namespace

PhaseViewSpec OfflanePhasesView::build(const PGADetailsModel &document)
{
    // The three functions are static and passed by address, in the order laning, mid, late. Only
    // _late also takes the match duration.
    return PhaseFrame::build<OfflanePhaseStats>(document, QStringLiteral("offlane"), &OfflanePhasesView::_laning,
        &OfflanePhasesView::_mid, &OfflanePhasesView::_late);
}

PhasePanel OfflanePhasesView::_laning(const OfflanePhaseStats &stats)
{
    // Lower case is needed before the comparisons, which are exact. A word other than won or lost
    // is still shown in capitals, but in the flat tone.
    const QString laneResult = stats.lane_result.value_or(QString()).toLower();
    const PhaseTone tone = laneResult == QStringLiteral("won") ? PhaseTone::up
        : laneResult == QStringLiteral("lost")                 ? PhaseTone::down
                                                               : PhaseTone::flat;
    const QString verdict = laneResult.isEmpty() ? kMissingFigure.toString() : laneResult.toUpper();
    const PhaseBlock verdictCard = PhaseBlocks::verdictCard(QStringLiteral("Lane Result"), verdict, tone,
        {
            { QStringLiteral("LH @10"), plain(stats.last_hits_at_10.value_or(0)) },
            { QStringLiteral("DN @10"), plain(stats.denies_at_10.value_or(0)) },
            { QStringLiteral("Hero Dmg"), fmtN(stats.hero_damage_0_10.value_or(0)) },
        });
    const std::optional<LevelAtTen> &level = stats.level_at_10;
    // A missing level record goes on as three missing values, so it is not presented as level 0.
    PhaseBlock levelBlock = level
        ? PhaseBlocks::levelBlock(level->level_gained, level->current_xp, level->xp_progress_to_next_level)
        : PhaseBlocks::levelBlock(std::nullopt, std::nullopt, std::nullopt);

    // Built step by step, unlike the mid panel, because the suppression block may be left out.
    QList<PhaseBlock> children { PhaseFrame::row2Hero(verdictCard, std::move(levelBlock)) };
    // One enemy figure is enough to show the comparison; the one that is missing is then read as
    // 0. With neither, there is nothing to compare against.
    if (stats.enemy_carry_cs_at_10 || stats.enemy_carry_nw_at_10) {
        children.append(PhaseFrame::gap(12));
        children.append(_carrySuppression(stats.last_hits_at_10.value_or(0), stats.networth_0_10.value_or(0),
            stats.enemy_carry_cs_at_10.value_or(0), stats.enemy_carry_nw_at_10.value_or(0)));
    }
    // Each optional block brings its own gap in front, so this one separates the last card
    // correctly whether or not the suppression block was added.
    children.append(PhaseFrame::gap(12));
    children.append(PhaseBlocks::kdaCard(QStringLiteral("Early Fights"), stats.kills_at_10.value_or(0),
        stats.deaths_at_10.value_or(0), stats.assists_0_10.value_or(0)));
    return PhaseFrame::shell(QString::fromUtf8(PhaseFrame::kLaningKicker),
        QString::fromUtf8("Laning \u00B7 Contest the carry"), std::move(children));
}

PhasePanel OfflanePhasesView::_mid(const OfflanePhaseStats &stats)
{
    // Read once because each figure supplies both a chip's text and the test for its variant.
    const qint64 lastHits = stats.last_hits_10_30.value_or(0);
    const qint64 netWorth = stats.networth_10_30.value_or(0);
    const qint64 towerDamage = stats.tower_damage_10_30.value_or(0);
    // The crowd control and damage figures are passed as optionals, so their blocks can state that
    // nothing was recorded. Tower damage turns good only above 500: 500 is flat and 501 is good.
    // At 0 it stays flat, while the last hits and net worth chips turn muted.
    QList<PhaseBlock> children {
        PhaseFrame::row2Hero(PhaseBlocks::kpCard(stats.kill_participation, stats.kills_10_30.value_or(0),
                                 stats.deaths_10_30.value_or(0), stats.assists_10_30.value_or(0)),
            PhaseBlocks::tfCard(QStringLiteral("Teamfight Presence"), stats.teamfight_participation_mid_game,
                QStringLiteral("Fights attended"))),
        PhaseFrame::gap(12),
        PhaseFrame::row2Even(
            PhaseFrame::subBlock(QStringLiteral("Crowd Control Applied"), _ccBlock(stats.cc_duration_dealt_mid_game)),
            PhaseFrame::subBlock(QStringLiteral("Frontline Absorption"),
                _damageTaken(stats.damage_taken_10_30, stats.hero_damage_10_30))),
        PhaseFrame::gap(12),
        PhaseFrame::subBlock(QStringLiteral("Pressure & Farm"),
            PhaseBlocks::chipRow({
                chip(QStringLiteral("Last Hits"), plain(lastHits), mutedUnlessPositive(lastHits)),
                chip(QStringLiteral("Net Worth"), fmtN(netWorth), mutedUnlessPositive(netWorth)),
                chip(QStringLiteral("Tower Damage"), fmtN(towerDamage),
                    towerDamage > 500 ? PhaseChipVariant::good : PhaseChipVariant::flat),
            })),
    };
    return PhaseFrame::shell(QString::fromUtf8(PhaseFrame::kMidKicker),
        QString::fromUtf8("Mid game \u00B7 Frontline & control"), std::move(children));
}

PhasePanel OfflanePhasesView::_late(const OfflanePhaseStats &stats, qint64 durationSeconds)
{
    const qint64 towerDamage = stats.tower_damage_30_plus.value_or(0);
    const qint64 lastHits = stats.last_hits_30_plus.value_or(0);
    // The late limit is higher and has a third step: 3001 is good, 3000 is flat, and 0 or less is
    // muted.
    const PhaseChipVariant towerVariant = towerDamage > 3000 ? PhaseChipVariant::good
        : towerDamage > 0                                    ? PhaseChipVariant::flat
                                                             : PhaseChipVariant::muted;
    QList<PhaseBlock> children {
        PhaseFrame::row2Hero(PhaseFrame::subBlock(QStringLiteral("Late Frontline Absorption"),
                                 _damageTaken(stats.damage_taken_30_plus, stats.hero_damage_30_plus)),
            PhaseBlocks::kdaCard(QStringLiteral("Fight Impact"), stats.kills_30_plus.value_or(0),
                stats.deaths_30_plus.value_or(0), stats.assists_30_plus.value_or(0))),
        PhaseFrame::gap(12),
        PhaseFrame::row2Even(
            PhaseFrame::subBlock(QStringLiteral("Late-Game CC Applied"), _ccBlock(stats.cc_duration_dealt_late_game)),
            PhaseFrame::subBlock(QStringLiteral("Objective Pressure"),
                PhaseBlocks::chipRow({
                    chip(QStringLiteral("Tower Damage"), fmtN(towerDamage), towerVariant),
                    chip(QStringLiteral("Last Hits"), plain(lastHits), mutedUnlessPositive(lastHits)),
                }))),
    };
    // The order of the tests matters: the record has to be known to exist before its death log is
    // read. An empty log leaves out both the block and its gap.
    if (stats.buyback_readiness && !stats.buyback_readiness->death_logs.empty()) {
        children.append(PhaseFrame::gap(12));
        // The duration is used from 1 up, even when it is below 1800; 0 or less is replaced by
        // 3600.
        children.append(PhaseBlocks::buybackReadiness(PhaseBlocks::deathsOf(stats.buyback_readiness->death_logs), 1800,
            durationSeconds >= 1 ? durationSeconds : 3600));
    }
    return PhaseFrame::shell(QString::fromUtf8(PhaseFrame::kLateKicker),
        QString::fromUtf8("Late game \u00B7 Frontline anchor"), std::move(children));
}

PhaseBlock OfflanePhasesView::_carrySuppression(
    qint64 yourLastHits, qint64 yourNetWorth, qint64 enemyCs, qint64 enemyNetWorth)
{
    // Last hits are written out in full with plain, while net worth goes through fmtN; each
    // formatter serves both sides and the difference of its row.
    const QVariantList rows {
        suppressionRow(QStringLiteral("Last Hits"), yourLastHits, enemyCs, &plain),
        suppressionRow(QStringLiteral("Net Worth"), yourNetWorth, enemyNetWorth, &fmtN),
    };
    return { QStringLiteral("offlane.suppression"), QStringLiteral("offlane-suppression"),
        {
            { QStringLiteral("title"), QStringLiteral("CARRY SUPPRESSION @ 10 MIN") },
            { QStringLiteral("caption"), QStringLiteral("YOUR LANE vs ENEMY SAFELANE") },
            { QStringLiteral("rows"), rows },
        },
        {} };
}

PhaseBlock OfflanePhasesView::_ccBlock(const std::optional<CcDurationDealt> &cc)
{
    // A reading that is not a finite number counts as none.
    const double stun = cc ? finiteOr0(cc->stun) : 0.0;
    // Without a record both parts are 0, so their sum below is 0 as well and the block takes the
    // "none" form.
    const double slow = cc ? finiteOr0(cc->slow) : 0.0;
    // With a record the reported total is used, not the sum of the parts, so the segments need not
    // fill the bar: a total of 20 with stun 5 and slow 10 gives weights 25 and 50.
    const double total = cc ? finiteOr0(cc->total) : stun + slow;
    // This also guards the division in the segment lambda, which needs a positive total. The short
    // form has only the flag and its text, so a reader has to check "none" before using the other
    // fields.
    if (!(total > 0))
        return { QStringLiteral("offlane.cc"), QStringLiteral("offlane-cc"),
            {
                { QStringLiteral("none"), true },
                { QStringLiteral("noneText"), QStringLiteral("No CC applied in this phase") },
            },
            {} };
    QVariantList segments;
    // Appends to segments and reads total by reference, so the calls must come after the total has
    // been settled and before segments is copied into the block.
    const auto segment = [&](double seconds, int decimals, const QString &suffix, PhaseColor fill, int gapBefore) {
        // A part of zero or less gets no segment, as the lower limit of 1 on the weight would
        // otherwise draw one. The clamp on the share covers a part that is larger than the
        // reported total.
        if (!(seconds > 0))
            return;
        segments.append(QVariantMap {
            { QStringLiteral("weight"), weight(std::clamp(seconds / total, 0.0, 1.0), 1, 100) },
            { QStringLiteral("gapBefore"), gapBefore },
            { QStringLiteral("text"), formatFixed(seconds, decimals) + suffix },
            { QStringLiteral("fill"), color(fill) },
            { QStringLiteral("textColor"), color(PhaseColor::deepBackground) },
        });
    };
    // The order of the calls is the order in the bar. Stun keeps one decimal and slow none, the
    // same as in the figures below.
    segment(stun, 1, QStringLiteral("s STUN"), PhaseColor::primary, 0);
    segment(slow, 0, QStringLiteral("s SLOW"), PhaseColor::muted, 2);
    // Both figures are listed even at 0, so a part that has no segment can still be read here.
    const QVariantList figures {
        QVariantMap { { QStringLiteral("value"), formatFixed(stun, 1) + u's' },
            { QStringLiteral("label"), QStringLiteral("STUN DURATION") } },
        QVariantMap { { QStringLiteral("value"), formatFixed(slow, 0) + u's' },
            { QStringLiteral("label"), QStringLiteral("SLOW DURATION") } },
    };
    return { QStringLiteral("offlane.cc"), QStringLiteral("offlane-cc"),
        {
            { QStringLiteral("none"), false },
            { QStringLiteral("total"), formatFixed(total, 1) + QStringLiteral("s total") },
            { QStringLiteral("segments"), segments },
            { QStringLiteral("figures"), figures },
        },
        {} };
}

PhaseBlock OfflanePhasesView::_damageTaken(std::optional<qint64> taken, std::optional<qint64> dealt)
{
    // A missing figure and a recorded 0 give the same message, and the return comes before `taken`
    // is dereferenced further down.
    if (!taken || *taken == 0)
        return { QStringLiteral("offlane.damageTaken"), QStringLiteral("offlane-damage-taken"),
            {
                { QStringLiteral("none"), true },
                { QStringLiteral("noneText"), QStringLiteral("No damage taken recorded") },
            },
            {} };
    // At least 1 is required because `dealt` is the divisor of the soak ratio. A recorded 0 still
    // shows the dealt figure, just without a ratio.
    const bool soaked = dealt && *dealt >= 1;
    // Taking 30000 while dealing 12000 gives "· soaked 2.5× your output". The kind and key match
    // those of the "none" form, so the block is found by the same name in both cases.
    return { QStringLiteral("offlane.damageTaken"), QStringLiteral("offlane-damage-taken"),
        {
            { QStringLiteral("none"), false },
            { QStringLiteral("taken"), fmtN(*taken) },
            { QStringLiteral("takenLabel"), QStringLiteral("DAMAGE TAKEN") },
            { QStringLiteral("showDealt"), dealt.has_value() },
            { QStringLiteral("dealtLabel"), QStringLiteral("DEALT") },
            { QStringLiteral("dealt"), dealt ? fmtN(*dealt) : QString() },
            { QStringLiteral("showSoak"), soaked },
            { QStringLiteral("soak"),
                soaked ? QStringLiteral("\u00B7 soaked ") + formatFixed(double(*taken) / double(*dealt), 1)
                        + QStringLiteral("\u00D7 your output")
                       : QString() },
        },
        {} };
}

} // namespace quorvalis
