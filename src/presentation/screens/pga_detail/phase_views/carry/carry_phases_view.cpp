/*
 * Builds the carry's laning, mid game and late game panels as lists of blocks. The three panel
 * functions are handed to PhaseFrame, and each turns the carry's stats into blocks whose
 * properties are plain maps of finished texts, tones and colour names, so no figure is left to
 * format when drawing. A missing optional figure becomes a dash. Blocks that depend on data, such
 * as the death situation, buyback and post-aegis ones, are appended together with the gap before
 * them, so leaving one out leaves no hole.
 */
#include "presentation/screens/pga_detail/phase_views/carry/carry_phases_view.h"

#include "core/utils/number_text.h"
#include "presentation/screens/pga_detail/phase_takes/pga_phase_take_rules.h"
#include "presentation/screens/pga_detail/phase_views/phase_blocks.h"
#include "presentation/widgets/pga_v3/sc_verdict_engine.h"

#include <functional>
#include <limits>

namespace quorvalis {

namespace {

const QString kDash = kMissingFigure.toString();
constexpr qint64 kAxisFloor = 1860;
// Upper bound for an axis end taken from the death logs; it still fits a signed 32-bit integer.
constexpr qint64 kAxisCeiling = qint64(1) << 30;

QString colorOf(PhaseColor color)
{
    return phaseColorName(color);
}

// Backend figures are outside input: a difference or sum past int64's ends
// holds at the end it passed instead of wrapping.
qint64 saturatingSub(qint64 a, qint64 b)
{
    qint64 out = 0;
    // The sign of `b` tells which end was passed: taking away a negative number can only overflow
    // upwards, taking away a positive one only downwards. The largest value minus -1 therefore
    // stays at the largest value.
    if (__builtin_sub_overflow(a, b, &out))
        return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 out = 0;
    // A sum overflows only when both numbers have the same sign, so looking at `b` is enough to
    // know the end.
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}

QString plainRound(double value)
{
    return QString::number(roundSaturated(value));
}

PhaseColor signColor(double sign)
{
    // Zero takes the body colour, and so does NaN, for which both comparisons are false.
    return sign > 0 ? PhaseColor::good : sign < 0 ? PhaseColor::bad : PhaseColor::body;
}

// One labelled figure of a headline card. The sign and colour follow the
// figure before formatting, so 0.3 reads "+0" in the good colour.
QVariantMap diff(const QString &label, const QString &figure, PhaseColor color)
{
    return { { QStringLiteral("label"), label.toUpper() }, { QStringLiteral("figure"), figure },
        { QStringLiteral("color"), colorOf(color) } };
}

QVariantMap signedDiff(const QString &label, std::optional<double> sign, const QString &formatted)
{
    // A missing figure keeps its label and shows a muted dash, so the card has the same number of
    // entries with or without data.
    if (!sign)
        return diff(label, kDash, PhaseColor::muted);
    // Only the plus is added here. Other figures are used as formatted, so a minus has to come
    // from the formatter.
    return diff(label, *sign > 0 ? u'+' + formatted : formatted, signColor(*sign));
}

QVariantMap intDiff(const QString &label, std::optional<qint64> value)
{
    // The conversion to double serves the sign alone and cannot change it, even where a large
    // value loses digits; the text is formatted from the integer itself.
    return signedDiff(
        label, value ? std::optional<double>(double(*value)) : std::nullopt, CarryPhasesView::_fmtNum(value));
}

QVariantMap realDiff(const QString &label, std::optional<double> value, const std::function<QString(double)> &format)
{
    // The formatter is not called without a value, and the empty text passed in its place is not
    // shown because the missing sign already leads to the dash.
    return signedDiff(label, value, value ? format(*value) : QString());
}

QVariantMap textDiff(const QString &label, const QString &text)
{
    // For totals that are neither good nor bad in themselves: no plus is added and the colour
    // stays neutral.
    return diff(label, text, PhaseColor::primary);
}

PhaseBlock verdict(const QString &label, const QString &verdictText, PhaseTone tone, const QVariantList &diffs)
{
    // The edge follows the tone, so a caller chooses only the tone; a flat one gets the plain
    // outline.
    const PhaseColor edge = tone == PhaseTone::up ? PhaseColor::good
        : tone == PhaseTone::down                 ? PhaseColor::bad
                                                  : PhaseColor::outline;
    return { QStringLiteral("carry.verdict"), {},
        {
            { QStringLiteral("label"), label.toUpper() },
            { QStringLiteral("verdict"), verdictText },
            { QStringLiteral("tone"), phaseToneName(tone) },
            { QStringLiteral("edgeColor"), colorOf(edge) },
            { QStringLiteral("diffs"), diffs },
        },
        {} };
}

struct CarryStat
{
    QString label;
    QString value;
};

// Rows of `columns` cells in list order; a short last row is padded with
// empty cells so the columns line up.
QVariantList gridRows(qsizetype columns, const QList<CarryStat> &stats)
{
    QVariantList rows;
    // `columns` must be at least 1, since 0 would never advance `start`. Six stats in four columns
    // give two rows: the second holds stats 4 and 5 and then two fillers.
    for (qsizetype start = 0; start < stats.size(); start += columns) {
        QVariantList cells;
        for (qsizetype i = start; i < start + columns; ++i) {
            // Also guards the two reads below, which would go past the end of the list for a
            // padded cell.
            const bool filler = i >= stats.size();
            cells.append(QVariantMap {
                { QStringLiteral("label"), filler ? QString() : stats.at(i).label.toUpper() },
                { QStringLiteral("value"), filler ? QString() : stats.at(i).value },
                { QStringLiteral("filler"), filler },
            });
        }
        // Wrapped in a QVariant so that the row is added as one element; appending the list itself
        // would join its cells to the outer list.
        rows.append(QVariant(cells));
    }
    return rows;
}

// A titled grid: "carry.sub" without a box, "carry.subCol" inside one.
PhaseBlock titledGrid(
    const char *kind, const QString &title, qsizetype columns, bool transparentCells, const QList<CarryStat> &stats)
{
    return { QString::fromLatin1(kind), {},
        {
            { QStringLiteral("title"), title.toUpper() },
            { QStringLiteral("columns"), qint64(columns) },
            { QStringLiteral("transparentCells"), transparentCells },
            { QStringLiteral("rows"), gridRows(columns, stats) },
        },
        {} };
}

std::optional<qint64> lastOf(const std::vector<qint64> &series)
{
    // An empty series gives no value, which is shown as a dash and not as 0.
    return series.empty() ? std::nullopt : std::optional<qint64>(series.back());
}

QVariantMap readout(const QString &key, const QString &label, const QString &value, std::optional<PhaseColor> sample,
    bool dashed, PhaseColor valueColor, bool leading)
{
    return {
        { QStringLiteral("key"), key },
        { QStringLiteral("label"), label.toUpper() },
        { QStringLiteral("value"), value },
        { QStringLiteral("hasSample"), sample.has_value() },
        { QStringLiteral("sampleColor"), sample ? colorOf(*sample) : QString() },
        { QStringLiteral("sampleDashed"), dashed },
        { QStringLiteral("valueColor"), colorOf(valueColor) },
        { QStringLiteral("leading"), leading },
    };
}

PhaseBlock netWorthStrip(const std::optional<FarmingVelocity> &velocity)
{
    const std::optional<qint64> you = velocity ? lastOf(velocity->hero_networth) : std::nullopt;
    const std::optional<qint64> opponent = velocity ? lastOf(velocity->opponent_networth) : std::nullopt;
    // The gap needs both last values. With 12400 against 13100 it is -700, which gives the down
    // tone and the bad colour; with either side missing it is a dash.
    const std::optional<qint64> gap
        = you && opponent ? std::optional<qint64>(saturatingSub(*you, *opponent)) : std::nullopt;
    // A missing gap and an even one share the flat tone, and so the neutral colour; only the text
    // tells them apart.
    const PhaseTone tone = !gap || *gap == 0 ? PhaseTone::flat : *gap > 0 ? PhaseTone::up : PhaseTone::down;
    const QString gapText = !gap ? kDash
        : *gap >= 1              ? u'+' + CarryPhasesView::_fmtNum(gap)
                                 : CarryPhasesView::_fmtNum(gap);
    const PhaseColor gapColor = tone == PhaseTone::up ? PhaseColor::good
        : tone == PhaseTone::down                     ? PhaseColor::bad
                                                      : PhaseColor::primary;
    // The line samples belong to the two series, accent for the player and a dashed muted one for
    // the opponent. The gap has no line of its own, so it gets no sample.
    const QVariantList readouts = {
        readout(QStringLiteral("carry-nw-you"), QStringLiteral("You"), CarryPhasesView::_fmtNum(you),
            PhaseColor::accent, false, PhaseColor::primary, true),
        readout(QStringLiteral("carry-nw-opponent"), QStringLiteral("Opponent"), CarryPhasesView::_fmtNum(opponent),
            PhaseColor::muted, true, PhaseColor::primary, false),
        readout(QStringLiteral("carry-nw-gap"), QStringLiteral("Gap"), gapText, std::nullopt, false, gapColor, false),
    };
    return { QStringLiteral("carry.nwStrip"), {},
        {
            { QStringLiteral("title"), QStringLiteral("NET WORTH VELOCITY \u00B7 VS OPPONENT CARRY") },
            { QStringLiteral("gapTone"), phaseToneName(tone) },
            { QStringLiteral("readouts"), readouts },
        },
        {} };
}

QVariantMap segment(qint64 count, const QString &label, bool alert)
{
    return {
        { QStringLiteral("value"), QString::number(count) },
        { QStringLiteral("label"), label.toUpper() },
        { QStringLiteral("alert"), alert },
        { QStringLiteral("valueColor"), colorOf(alert ? PhaseColor::bad : PhaseColor::primary) },
        { QStringLiteral("borderColor"), colorOf(alert ? PhaseColor::bad : PhaseColor::hairline) },
    };
}

PhaseBlock deathSituation(qint64 inTeamfights, qint64 caughtOut)
{
    // The alert is fixed per segment and does not depend on the count: deaths outside teamfights
    // are drawn in the bad colour even when there are none.
    return { QStringLiteral("carry.deathSituation"), {},
        {
            { QStringLiteral("title"), QStringLiteral("DEATH SITUATION") },
            { QStringLiteral("segments"),
                QVariantList { segment(inTeamfights, QStringLiteral("In Teamfights"), false),
                    segment(caughtOut, QStringLiteral("Caught Out"), true) } },
        },
        {} };
}

// A map member of the aegis facts; anything that is not a map reads as empty.
const Json &mapAt(const Json &object, std::string_view key)
{
    // Static because a reference to it is returned; a local object would be gone by the time the
    // caller reads it.
    static const Json empty = Json::object();
    const Json &value = jsonAt(object, key);
    return value.is_object() ? value : empty;
}

bool nonZero(const Json &stats, std::string_view key)
{
    const Json &value = jsonAt(stats, key);
    // Null counts as zero, while a value of another type that is not a number, such as a text,
    // counts as present. The type test comes first so that only numbers are compared with 0.
    if (value.is_null())
        return false;
    return !value.is_number() || value != 0;
}

QVariantMap aegisRow(
    const Json &teamStats, const Json &opponentStats, std::string_view key, const QString &label, bool teamGotAegis)
{
    const qint64 team = _toInt(jsonAt(teamStats, key));
    const qint64 opponent = _toInt(jsonAt(opponentStats, key));
    // A tie counts as the player's team leading.
    const bool teamLeads = team >= opponent;
    // Leading is not enough to be emphasised, the figure must also be above 0. At 0 against 0 the
    // team leads by the tie rule, yet both sides stay in the body colour.
    const bool teamStrong = teamLeads && team > 0;
    const bool opponentStrong = !teamLeads && opponent > 0;
    // The stronger side's colour depends on who took the aegis. With 5000 against 3000 the team's
    // figure is good if the team had it and neutral if not; with 3000 against 5000 the opponent's
    // is neutral if the team had it and bad if not. The weaker side keeps the body colour.
    const PhaseColor teamColor
        = teamStrong ? (teamGotAegis ? PhaseColor::good : PhaseColor::primary) : PhaseColor::body;
    const PhaseColor opponentColor
        = opponentStrong ? (teamGotAegis ? PhaseColor::primary : PhaseColor::bad) : PhaseColor::body;
    return {
        { QStringLiteral("label"), label.toUpper() },
        { QStringLiteral("team"), CarryPhasesView::_fmtNum(std::optional<qint64>(team)) },
        { QStringLiteral("teamColor"), colorOf(teamColor) },
        { QStringLiteral("teamStrong"), teamStrong },
        { QStringLiteral("opponent"), CarryPhasesView::_fmtNum(std::optional<qint64>(opponent)) },
        { QStringLiteral("opponentColor"), colorOf(opponentColor) },
        { QStringLiteral("opponentStrong"), opponentStrong },
    };
}

std::optional<PhaseBlock> postAegis(const Json &aegis)
{
    const Json &teamStats = mapAt(aegis, "team_stats");
    const Json &opponentStats = mapAt(aegis, "opponent_stats");
    const Json &gotAegis = jsonAt(aegis, "team_got_aegis");
    // The block appears once the aegis flag is present or either side has hero damage; building or
    // tower damage alone does not bring it up.
    const bool shown
        = !gotAegis.is_null() || nonZero(teamStats, "total_hero_damage") || nonZero(opponentStats, "total_hero_damage");
    if (!shown)
        return std::nullopt;
    // The type is tested first because reading a JSON value of another type as a bool throws.
    const bool teamGotAegis = gotAegis.is_boolean() && gotAegis.get<bool>();
    const QVariantList rows = {
        aegisRow(teamStats, opponentStats, "total_hero_damage", QStringLiteral("Hero Dmg"), teamGotAegis),
        aegisRow(teamStats, opponentStats, "total_building_damage", QStringLiteral("Building Dmg"), teamGotAegis),
        aegisRow(teamStats, opponentStats, "total_tower_damage", QStringLiteral("Tower Dmg"), teamGotAegis),
    };
    return PhaseBlock { QStringLiteral("carry.postAegis"), {},
        {
            { QStringLiteral("title"), QStringLiteral("POST-AEGIS") },
            { QStringLiteral("teamGotAegis"), teamGotAegis },
            { QStringLiteral("tagText"),
                teamGotAegis ? QStringLiteral("TEAM GOT AEGIS") : QStringLiteral("OPPONENT GOT AEGIS") },
            { QStringLiteral("tagColor"), colorOf(teamGotAegis ? PhaseColor::good : PhaseColor::bad) },
            { QStringLiteral("rows"), rows },
        },
        {} };
}

} // namespace

QString CarryPhasesView::_fmtInt(std::optional<qint64> value)
{
    // Tests for presence and not for zero, so a real count of 0 is shown as a figure.
    return value ? fmtN(*value) : kDash;
}

QString CarryPhasesView::_fmtNum(std::optional<qint64> value)
{
    return value ? fmtN(*value) : kDash;
}

QString CarryPhasesView::_fmtNum(std::optional<double> value)
{
    return value ? fmtTruncated(*value) : kDash;
}

QString CarryPhasesView::_fmtSignedRound(std::optional<double> value)
{
    if (!value)
        return kDash;
    // Rounded before the sign is chosen, so 0.3 reads "0" here, without the plus that the headline
    // figures would give it.
    const qint64 rounded = roundSaturated(*value);
    return rounded >= 1 ? u'+' + QString::number(rounded) : QString::number(rounded);
}

qint64 CarryPhasesView::_buybackAxisEnd(qint64 durationSeconds, const std::vector<DeathLog> &logs)
{
    // A known duration wins. A duration of 0 or less counts as unknown, and the end is then taken
    // from the deaths.
    if (durationSeconds >= 1)
        return durationSeconds;
    // Must precede the read of the last log below, which is undefined on an empty list.
    if (logs.empty())
        return 3600;
    // Takes the last log as the latest death, so the logs are expected in time order. A last death
    // at 2400 gives 2460; one at 1200 gives 1260, which is raised to 1860. The addition saturates
    // first, so an absurd time ends at the ceiling and does not wrap to a negative one.
    return std::clamp(saturatingAdd(logs.back().death_time, 60), kAxisFloor, kAxisCeiling);
}

PhaseViewSpec CarryPhasesView::build(const PGADetailsModel &document)
{
    // The template argument names the stat type the three functions accept; of these only the late
    // game also takes the match duration.
    return PhaseFrame::build<CarryPhaseStats>(
        document, QStringLiteral("carry"), &CarryPhasesView::_laning, &CarryPhasesView::_mid, &CarryPhasesView::_late);
}

PhasePanel CarryPhasesView::_laning(const CarryPhaseStats &stats)
{
    // Lower-cased before the comparisons, so "Won" and "WON" both count as a win. Any other text
    // keeps the flat tone but is still shown in upper case, and a missing one becomes the dash.
    const QString result = stats.lane_result.value_or(QString()).toLower();
    const PhaseTone tone = result == u"won" ? PhaseTone::up : result == u"lost" ? PhaseTone::down : PhaseTone::flat;
    // Cut as the takes' stat values are: a megabyte of lane result would hold
    // the window while it is laid out.
    const QString shown = PgaPhaseTakeRules::shownText(result.toUpper(), PgaPhaseTakeRules::kStatValueLimit);
    const QVariantList diffs = {
        intDiff(QStringLiteral("Gold Diff"), stats.gold_diff),
        intDiff(QStringLiteral("NW Diff"), stats.networth_diff),
        realDiff(QStringLiteral("GPM Diff"), stats.gpm_diff_laning, plainRound),
    };
    return PhaseFrame::shell(QString::fromUtf8(PhaseFrame::kLaningKicker), QStringLiteral("Laning"),
        {
            verdict(QStringLiteral("Lane Result"), result.isEmpty() ? kDash : shown, tone, diffs),
            PhaseFrame::gap(12),
            titledGrid("carry.sub", QStringLiteral("Farm"), 4, false,
                {
                    { QStringLiteral("Last Hits @ 10"), _fmtInt(stats.lh_10) },
                    { QStringLiteral("Denies @ 10"), _fmtInt(stats.denies_10) },
                    { QStringLiteral("Net Worth @ 10"), _fmtNum(stats.networth_10) },
                    { QStringLiteral("Deaths @ 10"), _fmtInt(stats.deaths_10) },
                }),
        });
}

PhasePanel CarryPhasesView::_mid(const CarryPhaseStats &stats)
{
    // The figure is rounded and given a percent sign without scaling, so it has to arrive as a
    // percentage: 62.4 reads "62%".
    const QString teamKills
        = stats.team_kills_participation ? plainRound(*stats.team_kills_participation) + u'%' : kDash;
    QList<PhaseBlock> children = {
        netWorthStrip(stats.farming_velocity),
        PhaseFrame::gap(12),
        PhaseFrame::row2Even(titledGrid("carry.subCol", QStringLiteral("Farm"), 2, true,
                                 {
                                     { QStringLiteral("GPM Diff"), _fmtSignedRound(stats.gpm_diff_mid_game) },
                                     { QStringLiteral("Building Dmg"), _fmtNum(stats.building_damage_10_30) },
                                 }),
            titledGrid("carry.subCol", QStringLiteral("Fights"), 2, true,
                {
                    { QStringLiteral("Deaths"), _fmtInt(stats.deaths_10_30) },
                    { QStringLiteral("Team Kill %"), teamKills },
                })),
    };
    const DeathSituation situation = stats.death_situation.value_or(DeathSituation {});
    // The block is left out when the counts add up to nothing. The saturating sum keeps two huge
    // counts from wrapping to a negative number, which would hide the block.
    if (saturatingAdd(situation.deaths_in_teamfights, situation.deaths_not_in_teamfights) > 0) {
        children.append(PhaseFrame::gap(12));
        children.append(deathSituation(situation.deaths_in_teamfights, situation.deaths_not_in_teamfights));
    }
    return PhaseFrame::shell(
        QString::fromUtf8(PhaseFrame::kMidKicker), QStringLiteral("Mid game"), std::move(children));
}

PhasePanel CarryPhasesView::_late(const CarryPhaseStats &stats, qint64 durationSeconds)
{
    static const std::vector<DeathLog> noLogs;
    // Both choices are lasting objects of one type, so `logs` refers to the original list without
    // copying it; the empty one spares the code below a separate case for missing readiness.
    const std::vector<DeathLog> &logs = stats.buyback_readiness ? stats.buyback_readiness->death_logs : noLogs;
    const qint64 totalDeaths = stats.buyback_readiness ? stats.buyback_readiness->total_deaths : 0;
    const Json &focus = stats.objective_focus;
    // Read ahead of the check on `focus` further down, because the headline card shows kills and
    // tower damage whether or not the objective grid appears.
    const qint64 focusKills = _toInt(jsonAt(focus, "kills"));
    const qint64 towerDamage = _toInt(jsonAt(focus, "tower_damaged"));
    const QString impact = stats.teamfight_impact ? plainRound(*stats.teamfight_impact) : kDash;

    // The impact gets the flat tone whatever its value, so the card passes no judgement. Its kills
    // come from the objective facts and its deaths from the buyback facts, which are independent
    // of each other.
    QList<PhaseBlock> children = {
        verdict(QStringLiteral("Teamfight Impact"), impact, PhaseTone::flat,
            {
                textDiff(QStringLiteral("Hero Dmg"), _fmtNum(stats.hero_damage_dealt)),
                textDiff(QStringLiteral("Tower Dmg"), _fmtNum(std::optional<qint64>(towerDamage))),
                textDiff(QStringLiteral("Kills / Deaths"),
                    QString::number(focusKills) + QStringLiteral(" / ") + QString::number(totalDeaths)),
            }),
    };
    // An object without members is treated like a missing one; otherwise the grid would appear
    // with nothing behind its figures.
    if (focus.is_object() && !focus.empty()) {
        children.append(PhaseFrame::gap(12));
        children.append(titledGrid("carry.sub", QStringLiteral("Objective Focus"), 3, false,
            {
                { QStringLiteral("Kills"), fmtN(focusKills) },
                { QStringLiteral("Roshan"), fmtN(_toInt(jsonAt(focus, "roshan_killed"))) },
                { QStringLiteral("Tower Dmg"), _fmtNum(std::optional<qint64>(towerDamage)) },
            }));
    }
    // Without deaths there is nothing to place on the axis, so the block and its gap are both
    // skipped.
    if (!logs.empty()) {
        children.append(PhaseFrame::gap(12));
        children.append(
            PhaseBlocks::buybackReadiness(PhaseBlocks::deathsOf(logs), 1800, _buybackAxisEnd(durationSeconds, logs)));
    }
    // The block decides for itself whether it has enough to show, so the gap is added only once it
    // is known to exist.
    if (std::optional<PhaseBlock> aegis = postAegis(stats.post_aegis_objective)) {
        children.append(PhaseFrame::gap(12));
        children.append(std::move(*aegis));
    }
    return PhaseFrame::shell(
        QString::fromUtf8(PhaseFrame::kLateKicker), QStringLiteral("Late game"), std::move(children));
}

} // namespace quorvalis
