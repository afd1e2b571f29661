/*
 * Derives what each phase take shows from the analysis document. The takes come from the data
 * adapter in order, and each one is given its texts, score, verdict and proof rows. A take's id
 * selects the phase whose stats stand in when the review names no key stat or concern. Proof rows
 * are chosen first and cut to length afterwards, so review texts and fallback figures go through
 * the same limits.
 */
#include "presentation/screens/pga_detail/phase_takes/pga_phase_take_rules.h"

#include "core/utils/number_text.h"
#include "presentation/widgets/pga_v3/pga_v3_format.h"
#include "presentation/widgets/pga_v3/phase/pga_v3_phase_score.h"

#include <cmath>

namespace quorvalis {

namespace {

// An id that matches no phase becomes `other`: it gets no fallback proof rows, while the lookups
// of phase data and deaths treat it as the late game.
enum class TakePhase { laning, midGame, lateGame, other };

TakePhase phaseOf(const QString &takeId)
{
    if (takeId == u"0_10_min")
        return TakePhase::laning;
    if (takeId == u"10_30_min")
        return TakePhase::midGame;
    if (takeId == u"30_plus_min")
        return TakePhase::lateGame;
    return TakePhase::other;
}

QString spaced(const QString &name)
{
    QString out = name;
    return out.replace(u'_', u' ');
}

QStringList listOf(const std::vector<QString> &texts)
{
    QStringList out;
    for (const QString &text : texts) {
        // Tested before each append, so the list stops at 20 points and the rest is never cut or
        // copied.
        if (out.size() == PgaPhaseTakeRules::kInsightLimit)
            break;
        out.append(PgaPhaseTakeRules::shownText(text, PgaPhaseTakeRules::kSentenceLimit));
    }
    return out;
}

std::optional<PgaPhaseProofRow> shownRow(std::optional<PgaPhaseProofRow> row)
{
    // A missing row stays missing, so the card can tell "nothing to show" from an empty text.
    if (row) {
        row->label = PgaPhaseTakeRules::shownText(row->label, PgaPhaseTakeRules::kStatNameLimit);
        row->value = PgaPhaseTakeRules::shownText(row->value, PgaPhaseTakeRules::kStatValueLimit);
    }
    return row;
}

// Deaths by the column of the take's phase; another id reads the late game.
template<typename Stats>
qint64 coreDeaths(const Stats &stats, const std::optional<qint64> &laning, const QString &takeId)
{
    // The laning count is passed in because the stat types name that field differently,
    // `deaths_10` or `deaths_at_10`, while the two later columns share their names. A missing
    // count reads as 0.
    switch (phaseOf(takeId)) {
    case TakePhase::laning:
        return laning.value_or(0);
    case TakePhase::midGame:
        return stats.deaths_10_30.value_or(0);
    default:
        return stats.deaths_30_plus.value_or(0);
    }
}

// The GPM gap against the lane opponent: a carry's of its phase, a mid's;
// no other role has one.
std::optional<double> gpmGap(const PhaseStats *stats, const QString &takeId)
{
    if (!stats)
        return std::nullopt;
    if (const auto *carry = std::get_if<CarryPhaseStats>(stats)) {
        // The gap is read from the field of the take's own phase; a late game or unknown id has
        // none, so no GPM row can come of it.
        switch (phaseOf(takeId)) {
        case TakePhase::laning:
            return carry->gpm_diff_laning;
        case TakePhase::midGame:
            return carry->gpm_diff_mid_game;
        default:
            return std::nullopt;
        }
    }
    // The mid's stats hold one gap, used whatever phase the take's id names.
    if (const auto *mid = std::get_if<MidPhaseStats>(stats))
        return mid->gpm_diff_vs_opponent;
    return std::nullopt;
}

bool below(const std::optional<double> &value, double limit)
{
    // A missing value, NaN or an infinity is not below anything; without the finite test, minus
    // infinity would pass and be shown as a deficit.
    return value && std::isfinite(*value) && *value < limit;
}

std::optional<PgaPhaseProofRow> fallbackStrength(
    const QString &takeId, const HeroSpecificInfo &hero, const PhaseStats *laningStats)
{
    switch (phaseOf(takeId)) {
    case TakePhase::laning:
        // The hero's own count is used from 1 up. At 0 or less the carry's laning count takes its
        // place, which for another role or a missing count is the dash.
        return PgaPhaseProofRow { QStringLiteral("Last hits @ 10"),
            hero.last_hits_at_10 >= 1 ? QString::number(hero.last_hits_at_10)
                                      : PgaPhaseTakeRules::_carryLh(laningStats) };
    case TakePhase::midGame:
        return PgaPhaseProofRow { QStringLiteral("GPM"), QString::number(hero.GPM) };
    case TakePhase::lateGame:
        return PgaPhaseProofRow { QStringLiteral("Hero damage"), PgaV3Format::fmtK(double(hero.hero_damage)) };
    case TakePhase::other:
        break;
    }
    return std::nullopt;
}

std::optional<PgaPhaseProofRow> fallbackConcern(
    const QString &takeId, const HeroSpecificInfo &hero, const PhaseStats *stats)
{
    // The checks below run in a fixed order and the first that holds is returned. In the mid game
    // with 1 death, a GPM gap of -45 and a teamfight share of 0.4, the deaths stay under 2, so the
    // GPM deficit is shown and the share is not looked at.
    const qint64 deaths = PgaPhaseTakeRules::_deathsForPhase(stats, takeId);
    const std::optional<double> gap = gpmGap(stats, takeId);
    const auto deathsRow = [deaths] { return PgaPhaseProofRow { QStringLiteral("Deaths"), QString::number(deaths) }; };
    // Dereferences the gap, so it may only be called once `below` has confirmed that there is a
    // value.
    const auto gapRow = [&gap] {
        return PgaPhaseProofRow { QStringLiteral("GPM deficit"), PgaV3Format::fmtDelta(*gap) };
    };
    switch (phaseOf(takeId)) {
    case TakePhase::laning:
        if (hero.net_worth_difference_at_10 < 0) {
            return PgaPhaseProofRow { QStringLiteral("NW deficit @ 10"),
                PgaV3Format::fmtDelta(double(hero.net_worth_difference_at_10)) };
        }
        if (deaths >= 1)
            return deathsRow();
        if (below(gap, 0))
            return gapRow();
        break;
    case TakePhase::midGame: {
        // The mid game needs two deaths before they count as the concern; in the laning phase and
        // the late game one is enough.
        if (deaths >= 2)
            return deathsRow();
        if (below(gap, 0))
            return gapRow();
        const double share = hero.teamfight_participation;
        // The share is a fraction, so 0.42 is shown as "42%". A share of exactly 0 gives no row,
        // and neither does 0.5 or more.
        if (share > 0 && share < 0.5)
            return PgaPhaseProofRow { QStringLiteral("Teamfight %"), formatFixed(share * 100, 0) + u'%' };
        break;
    }
    case TakePhase::lateGame:
        if (deaths >= 1)
            return deathsRow();
        // Without stats, or for another role, this is null and a late game without deaths ends
        // with no concern.
        if (const auto *carry = stats ? std::get_if<CarryPhaseStats>(stats) : nullptr) {
            if (below(carry->teamfight_impact, 50))
                return PgaPhaseProofRow { QStringLiteral("Teamfight impact"),
                    formatFixed(*carry->teamfight_impact, 0) };
        }
        break;
    case TakePhase::other:
        break;
    }
    return std::nullopt;
}

const PhaseStats *statsOf(const PhaseData &phase)
{
    // Points into the phase data without copying it, so the result is valid only as long as the
    // document is.
    return phase.stats ? &*phase.stats : nullptr;
}

} // namespace

QString PgaPhaseTakeRules::shownText(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // Within the last tenth of the limit a word end is a better place to cut.
    qsizetype cut = qMax<qsizetype>(limit - 1, 0);
    // The cut starts one below the limit to leave room for the ellipsis. With a limit of 40 it
    // starts at 39, and positions 39 down to 36 are searched for a space; one at 37 keeps the
    // first 37 characters, and none at all leaves the cut at 39. The bound `at > 0` keeps a very
    // small limit from emptying the text at its first character.
    for (qsizetype at = cut; at > cut - limit / 10 && at > 0; --at) {
        if (text.at(at).isSpace()) {
            cut = at;
            break;
        }
    }
    // Never half of a character outside the basic plane.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    // Trimming after the cut lets the ellipsis follow the last word directly, and can only make
    // the text shorter than the limit.
    return QStringView(text).left(cut).trimmed().toString() + u'\u2026';
}

QString PgaPhaseTakeRules::kicker(int index, const QString &range)
{
    // The index counts from 0 and the label from 1, so index 0 gives "01" and index 9 gives "10".
    // The range is filled in last, so a percent sign and digit inside it would not be taken for a
    // placeholder.
    return QStringLiteral("%1 \u00b7 %2").arg(index + 1, 2, 10, QLatin1Char('0')).arg(range);
}

QString PgaPhaseTakeRules::proofKicker(const PgaV3PhaseTake &take)
{
    return take.range + QStringLiteral(" \u00b7 ") + take.title.toUpper();
}

QString PgaPhaseTakeRules::headline(const PgaV3PhaseTake &take)
{
    // Trimmed before the test, so a justification of nothing but white space falls through to the
    // built sentence.
    const QString justification = take.phase.score_justification.trimmed();
    if (!justification.isEmpty())
        return shownText(justification, kSentenceLimit);
    // The score is made finite before it is formatted and compared, so NaN reads as 0 and ends
    // with "room to grow". The comparison uses the unrounded score, and exactly 7 already counts
    // as the strongest stretch.
    const double s = PgaV3PhaseScore::finiteScore(take.phase.score);
    return take.title + QStringLiteral(" scored ") + formatFixed(s, 1)
        + (s >= 7 ? QStringLiteral("/10, your strongest stretch.") : QStringLiteral("/10, room to grow."));
}

QString PgaPhaseTakeRules::revealId(qint64 matchId, int index)
{
    // Match id and index together tell takes apart across matches: the first take of match 123
    // gives "debrief.items.123.0".
    return QStringLiteral("debrief.items.%1.%2").arg(matchId).arg(index);
}

std::vector<PgaPhaseInsightRow> PgaPhaseTakeRules::insightRows(const QStringList &didWell, const QStringList &toFix)
{
    std::vector<PgaPhaseInsightRow> rows;
    // Has to come before the two calls below, since each of them would add its placeholder line
    // for an empty list.
    if (didWell.isEmpty() && toFix.isEmpty())
        return rows;
    // Adds one row per text, or a single placeholder row. Two good points and nothing to fix
    // therefore give three rows: two filled ones, then the placeholder on the other side.
    const auto add = [&rows](bool good, const QStringList &texts, const char *label, const char *emptyLabel,
                         const char *emptyText) {
        if (texts.isEmpty()) {
            rows.push_back({ good, true, QString::fromLatin1(emptyLabel), QString::fromLatin1(emptyText) });
            return;
        }
        for (const QString &text : texts)
            rows.push_back({ good, false, QString::fromLatin1(label), text });
    };
    add(true, didWell, "What worked", "WHAT WORKED", "Nothing standout here.");
    add(false, toFix, "What to fix", "WHAT TO FIX", "No clear concerns this phase.");
    return rows;
}

const PhaseData &PgaPhaseTakeRules::phaseDataFor(const PGADetailsModel &document, const QString &takeId)
{
    // The reference returned points into the document, which must outlive it.
    switch (phaseOf(takeId)) {
    case TakePhase::laning:
        return document.phase_wise_stats.laning;
    case TakePhase::midGame:
        return document.phase_wise_stats.mid_game;
    default:
        return document.phase_wise_stats.late_game;
    }
}

qint64 PgaPhaseTakeRules::_deathsForPhase(const PhaseStats *stats, const QString &takeId)
{
    if (!stats)
        return 0;
    // Carry and hard support have branches of their own, and the remaining types share the last
    // one. A new role type in the variant compiles only if it has `deaths_at_10`, `deaths_10_30`
    // and `deaths_30_plus`, or gets its own branch.
    return std::visit(
        [&takeId](const auto &s) -> qint64 {
            using Stats = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<Stats, CarryPhaseStats>) {
                return coreDeaths(s, s.deaths_10, takeId);
            } else if constexpr (std::is_same_v<Stats, HardSupportPhaseStats>) {
                // The hard support's deaths sit inside a KDA record per phase; a missing record
                // counts as 0 deaths.
                const std::optional<KdaInfo> &kda = phaseOf(takeId) == TakePhase::laning ? s.KDA_info_laning
                    : phaseOf(takeId) == TakePhase::midGame                              ? s.KDA_info_mid_game
                                                                                         : s.KDA_info_late_game;
                return kda ? kda->deaths : 0;
            } else {
                return coreDeaths(s, s.deaths_at_10, takeId);
            }
        },
        *stats);
}

QString PgaPhaseTakeRules::_carryLh(const PhaseStats *stats)
{
    if (const auto *carry = stats ? std::get_if<CarryPhaseStats>(stats) : nullptr) {
        // A count of 0 that is present is shown as "0"; only a missing one becomes the dash.
        if (carry->lh_10)
            return QString::number(*carry->lh_10);
    }
    return kMissingFigure.toString();
}

PgaPhaseProofStats PgaPhaseTakeRules::_strengthAndConcern(const PgaV3PhaseTake &take, const PGADetailsModel &document)
{
    const HeroSpecificInfo &hero = document.hero_specific_info;
    PgaPhaseProofStats out;
    // The fallback gets the laning stats whatever the take's phase, because last hits at ten is
    // the one strength that reads the role's stats.
    if (take.phase.key_stat)
        out.strength = PgaPhaseProofRow { spaced(take.phase.key_stat->name), take.phase.key_stat->value };
    else
        out.strength = fallbackStrength(take.id, hero, statsOf(document.phase_wise_stats.laning));
    // A concern with an empty name counts as none. Its fallback reads the stats of the take's own
    // phase, unlike the strength above.
    if (take.phase.concern && !take.phase.concern->name.isEmpty())
        out.concern = PgaPhaseProofRow { spaced(take.phase.concern->name), take.phase.concern->value };
    else
        out.concern = fallbackConcern(take.id, hero, statsOf(phaseDataFor(document, take.id)));
    return out;
}

std::vector<PgaPhaseTakeView> PgaPhaseTakeRules::takesOf(const PGADetailsModel &document)
{
    const std::vector<PgaV3PhaseTake> takes = PgaV3DataAdapter::phaseAi(document.ai_phase_analysis);
    std::vector<PgaPhaseTakeView> views;
    views.reserve(takes.size());
    for (std::size_t i = 0; i < takes.size(); ++i) {
        const PgaV3PhaseTake &take = takes[i];
        const int index = int(i);
        const PgaV3PhaseVerdict verdict = PgaV3PhaseScore::verdict(take.phase.score);
        PgaPhaseTakeView view;
        view.index = index;
        view.id = take.id;
        view.kicker = kicker(index, take.range);
        view.rangeLabel = take.range;
        view.verdictLabel = verdict.label;
        view.verdictColour = verdict.colour;
        view.headline = headline(take);
        view.didWell = listOf(take.phase.did_well);
        view.toFix = listOf(take.phase.areas_for_improvement);
        // Built from the two lists just cut, so it must follow them; the rows then carry the same
        // shortened texts and the same limit on points.
        view.insights = insightRows(view.didWell, view.toFix);
        view.revealId = revealId(document.general_match_info.match_id, index);
        view.proofKicker = proofKicker(take);
        view.score = PgaV3PhaseScore::finiteScore(take.phase.score);
        const PgaPhaseProofStats proof = _strengthAndConcern(take, document);
        view.proof = PgaPhaseProofStats { shownRow(proof.strength), shownRow(proof.concern) };
        view.scoreLogic = shownText(take.phase.score_logic.trimmed(), kNoteLimit);
        view.isFirst = index == 0;
        // Adding to `i` rather than subtracting from the unsigned size keeps the comparison free
        // of wrap-around.
        view.isLast = i + 1 == takes.size();
        // Indices 1, 3, 5 and so on are mirrored, so neighbouring takes alternate.
        view.mirrored = index % 2 == 1;
        views.push_back(std::move(view));
    }
    return views;
}

} // namespace quorvalis
