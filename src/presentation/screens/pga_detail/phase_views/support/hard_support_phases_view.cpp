/*
 * Builds the hard support's laning, mid and late panels from its typed phase stats.
 * PhaseFrame::build calls _laning, _mid and _late only for phases that hold such stats and fills
 * the others with empty panels. Each function turns optional records into shared cards and chips,
 * set in rows with gaps between them. An absent record is replaced by a default one, so its card
 * keeps its place in the layout; the buyback block is the exception and is left out when there are
 * no deaths to show.
 */
#include "presentation/screens/pga_detail/phase_views/support/hard_support_phases_view.h"

#include "presentation/screens/pga_detail/phase_views/support/support_phase_parts.h"

namespace quorvalis {

namespace {

using namespace SupportPhaseParts;

// Shared by all three panels; the fallback record means that a phase without ward data still gets
// a bar, which keeps the row at two cells.
PhaseBlock visionBar(const std::optional<WardsInformation> &record)
{
    const WardsInformation wards = record.value_or(WardsInformation {});
    return PhaseBlocks::visionBar(wards.obs_planted, wards.sen_planted, wards.dewarded);
}

PhaseBlock kdaCard(const QString &title, const std::optional<KdaInfo> &record)
{
    const KdaInfo kda = record.value_or(KdaInfo {});
    return PhaseBlocks::kdaCard(title, kda.kills, kda.deaths, kda.assists);
}

// Fixes the two figure labels, so the mid and late cards differ only in title and data.
PhaseBlock dmgHealCard(const QString &title, const std::optional<DamageAndHealing> &record)
{
    const DamageAndHealing done = record.value_or(DamageAndHealing {});
    return PhaseBlocks::dmgHealCard(
        title, done.hero_damage, done.hero_healing, QStringLiteral("Hero Dmg"), QStringLiteral("Healing"));
}

} // namespace

PhaseViewSpec HardSupportPhasesView::build(const PGADetailsModel &document)
{
    // The stats type has to be named, since it cannot be deduced from function pointers passed as
    // std::function. It also picks the variant alternative, so stats of another role's type lead
    // to an empty panel.
    return PhaseFrame::build<HardSupportPhaseStats>(document, QStringLiteral("hard_support"),
        &HardSupportPhasesView::_laning, &HardSupportPhasesView::_mid, &HardSupportPhasesView::_late);
}

PhasePanel HardSupportPhasesView::_laning(const HardSupportPhaseStats &s)
{
    // The verdict ignores case: "Won" is compared as "won", gets the up tone and is shown as
    // "WON".
    const LaneVerdict lane = laneVerdict(s.lane_result);
    // One fallback record feeds both the damage and the healing figure, so the card lists three
    // stats whatever is absent.
    const DamageAndHealing done = s.damage_and_healing_laning.value_or(DamageAndHealing {});
    PhaseBlock verdict = PhaseBlocks::verdictCard(QStringLiteral("Lane Result"), lane.text, lane.tone,
        {
            { QStringLiteral("Hero Dmg"), fmtN(done.hero_damage) },
            { QStringLiteral("Healing"), fmtN(done.hero_healing) },
            { QStringLiteral("Stacks"), QString::number(s.camps_stacked_laning.value_or(0)) },
        });
    return PhaseFrame::shell(QString::fromUtf8(PhaseFrame::kLaningKicker), QString::fromUtf8("Laning · Protect & deny"),
        {
            PhaseFrame::row2Hero(std::move(verdict), kdaCard(QStringLiteral("Early Fights"), s.KDA_info_laning)),
            PhaseFrame::gap(12),
            PhaseFrame::row2Even(
                PhaseFrame::subBlock(QStringLiteral("Vision Backbone"), visionBar(s.wards_information_laning)),
                PhaseFrame::subBlock(QStringLiteral("Lane Supplemental"),
                    PhaseBlocks::chipRow(
                        { _lastHitsChip(s.last_hits_0_10), _shrinesChip(s.shrine_of_wisdom_time_laning) }))),
        });
}

PhasePanel HardSupportPhasesView::_mid(const HardSupportPhaseStats &s)
{
    // Teamfight participation is handed on as an optional, with no substitute value chosen here,
    // whereas the chips turn an absent count into 0.
    return PhaseFrame::shell(QString::fromUtf8(PhaseFrame::kMidKicker),
        QString::fromUtf8("Mid game · Teamfight backbone"),
        {
            PhaseFrame::row2Hero(
                PhaseBlocks::tfCard(QStringLiteral("Teamfight Presence"), s.teamfight_participation_mid_game,
                    QString::fromUtf8("Fights attended · the anchor")),
                kdaCard(QStringLiteral("Fight Impact"), s.KDA_info_mid_game)),
            PhaseFrame::gap(12),
            PhaseFrame::row2Even(dmgHealCard(QStringLiteral("Damage & Healing"), s.damage_and_healing_mid_game),
                PhaseFrame::subBlock(QStringLiteral("Vision Dominance"), visionBar(s.wards_information_mid_game))),
            PhaseFrame::gap(12),
            PhaseFrame::row2Even(
                PhaseFrame::subBlock(QStringLiteral("Farm for Cores"),
                    PhaseBlocks::chipRow({ _campsChip(s.camps_stacked_mid_game), _lastHitsChip(s.last_hits_10_30) })),
                PhaseFrame::subBlock(QStringLiteral("Shrines Secured"),
                    PhaseBlocks::chipRow({ _shrinesChip(s.shrine_of_wisdom_time_mid_game) }))),
        });
}

PhasePanel HardSupportPhasesView::_late(const HardSupportPhaseStats &s, qint64 durationSeconds)
{
    // The survival card takes plain numbers, so the record is resolved here; kdaCard gets the
    // optional itself and applies its own fallback.
    const KdaInfo kda = s.KDA_info_late_game.value_or(KdaInfo {});
    QList<PhaseBlock> children { PhaseFrame::row2Hero(PhaseBlocks::survivalCard(kda.deaths, kda.assists),
        kdaCard(QStringLiteral("Fight Impact"), s.KDA_info_late_game)) };
    // The gap is added together with the block, so leaving the block out does not put two gaps in
    // a row.
    if (s.buyback_readiness && !s.buyback_readiness->death_logs.empty()) {
        children.append(PhaseFrame::gap(12));
        // A match duration below 1 second, such as the 0 passed when the document has none, makes
        // lateAxisEnd return 3600; a duration of 2700 is used as it is.
        children.append(PhaseBlocks::buybackReadiness(
            PhaseBlocks::deathsOf(s.buyback_readiness->death_logs), 1800, lateAxisEnd(durationSeconds)));
    }
    children.append(PhaseFrame::gap(12));
    children.append(
        PhaseFrame::row2Even(dmgHealCard(QStringLiteral("Late Damage & Healing"), s.damage_and_healing_late_game),
            PhaseFrame::subBlock(QStringLiteral("Endgame Vision"), visionBar(s.wards_information_late_game))));
    children.append(PhaseFrame::gap(12));
    children.append(PhaseFrame::subBlock(QStringLiteral("Supplemental"),
        PhaseBlocks::chipRow({ _shrinesChip(s.shrine_of_wisdom_time_late_game), _lastHitsChip(s.last_hits_30_plus) })));
    return PhaseFrame::shell(
        QString::fromUtf8(PhaseFrame::kLateKicker), QString::fromUtf8("Late game · Keep cores alive"), children);
}

PhaseChip HardSupportPhasesView::_lastHitsChip(std::optional<qint64> lastHits)
{
    // Absent and 0 both show a muted "0", and from 1 up the chip is flat. Last hits never reach
    // the good variant, however many there are.
    const qint64 n = lastHits.value_or(0);
    return { QString::number(n), QStringLiteral("Last Hits"), std::nullopt,
        n < 1 ? PhaseChipVariant::muted : PhaseChipVariant::flat };
}

PhaseChip HardSupportPhasesView::_shrinesChip(const std::vector<Json> &times)
{
    // The figure counts entries, readable or not: a list of 600 and a null shows "2", "Shrines"
    // and the detail "10:00 · —". Only exactly one entry takes the singular, so an empty list
    // reads "0 Shrines", muted and without detail.
    return { QString::number(qsizetype(times.size())),
        times.size() == 1 ? QStringLiteral("Shrine") : QStringLiteral("Shrines"), timesDetail(times),
        times.empty() ? PhaseChipVariant::muted : PhaseChipVariant::good };
}

PhaseChip HardSupportPhasesView::_campsChip(std::optional<qint64> campsStacked)
{
    // Absent counts as 0. The steps are 0 muted, 1 flat and 2 or more good; a negative count is
    // muted too, but its figure is printed unchanged.
    const qint64 n = campsStacked.value_or(0);
    const PhaseChipVariant variant = n <= 0 ? PhaseChipVariant::muted
        : n == 1                            ? PhaseChipVariant::flat
                                            : PhaseChipVariant::good;
    return { QString::number(n), QStringLiteral("Camps Stacked"), std::nullopt, variant };
}

} // namespace quorvalis
