/*
 * Builds the soft support's laning, mid and late panels from its typed phase stats.
 * PhaseFrame::build decides per phase whether _laning, _mid or _late runs or an empty panel is
 * used. Kills, wards and smokes arrive as separate optional numbers rather than records, so the
 * file-local helpers resolve them and assemble the rows that several panels share. The saves and
 * buyback blocks are added only when they have something to show, each with its own gap.
 */
#include "presentation/screens/pga_detail/phase_views/support/soft_support_phases_view.h"

#include "presentation/screens/pga_detail/phase_takes/pga_phase_take_rules.h"
#include "presentation/screens/pga_detail/phase_views/support/support_phase_parts.h"
#include "presentation/widgets/pga_v3/pga_v3_format.h"

namespace quorvalis {

namespace {

using namespace SupportPhaseParts;

// An absent count and a real 0 both read "0" on the verdict card.
QString count(std::optional<qint64> value)
{
    return QString::number(value.value_or(0));
}

// In lane one smoke is already a rotation; later a single one is par.
PhaseChip smokesChip(std::optional<qint64> used, bool laning)
{
    const qint64 n = used.value_or(0);
    PhaseChipVariant variant = n > 0 ? PhaseChipVariant::good : PhaseChipVariant::muted;
    // Only a count of exactly 1 outside lane is lowered from good to flat. Two smokes are good in
    // either phase, and 0 stays muted in both.
    if (!laning && n == 1)
        variant = PhaseChipVariant::flat;
    return { QString::number(n), QStringLiteral("Smokes"), std::nullopt, variant };
}

// Top row of the mid and late panels. Callers have already turned absent kills, deaths and assists
// into 0, while both participation values stay optional, so the cards are told when they are
// absent.
PhaseBlock fightRow(std::optional<double> killParticipation, qint64 kills, qint64 deaths, qint64 assists,
    std::optional<double> teamfightParticipation)
{
    return PhaseFrame::row2Hero(PhaseBlocks::kpCard(killParticipation, kills, deaths, assists),
        PhaseBlocks::tfCard(
            QStringLiteral("Teamfight Presence"), teamfightParticipation, QStringLiteral("Teamfights attended")));
}

// The three ward counts share one type, so swapped arguments would still compile; keep the order
// observers, sentries, dewards.
PhaseBlock visionAndChips(const QString &visionTitle, std::optional<qint64> observers, std::optional<qint64> sentries,
    std::optional<qint64> dewards, const QString &chipsTitle, const QList<PhaseChip> &chips)
{
    return PhaseFrame::row2Even(
        PhaseFrame::subBlock(
            visionTitle, PhaseBlocks::visionBar(observers.value_or(0), sentries.value_or(0), dewards.value_or(0))),
        PhaseFrame::subBlock(chipsTitle, PhaseBlocks::chipRow(chips)));
}

QString tagText(const SaveItemPurchased &item)
{
    // The internal name stands in when the item has no display name. The length limit applies to
    // the name alone, so a long name cannot push the time out of the tag.
    const QString name = PgaPhaseTakeRules::shownText(
        item.item.isEmpty() ? item.internal_name : item.item, PgaPhaseTakeRules::kStatNameLimit);
    // A purchase time below 1 is treated as no time and leaves the bare name; 750 adds " · 12:30".
    if (item.purchase_time < 1)
        return name;
    return name + QStringLiteral(" \u00B7 ") + PgaV3Format::fmtTime(double(item.purchase_time));
}

} // namespace

PhaseViewSpec SoftSupportPhasesView::build(const PGADetailsModel &document)
{
    // The static functions are converted to std::function here, so their signatures must fit the
    // template: the late one also takes the duration in whole seconds.
    return PhaseFrame::build<SoftSupportPhaseStats>(document, QStringLiteral("soft_support"),
        &SoftSupportPhasesView::_laning, &SoftSupportPhasesView::_mid, &SoftSupportPhasesView::_late);
}

PhasePanel SoftSupportPhasesView::_laning(const SoftSupportPhaseStats &s)
{
    const LaneVerdict lane = laneVerdict(s.lane_result);
    PhaseBlock verdict = PhaseBlocks::verdictCard(QStringLiteral("Lane Result"), lane.text, lane.tone,
        {
            { QStringLiteral("Hero Dmg"), fmtN(s.hero_damage_0_10.value_or(0)) },
            { QStringLiteral("LH @10"), count(s.last_hits_0_10) },
            { QStringLiteral("Stacks"), count(s.camps_stacked_0_10) },
        });
    // Early fights come from three separate optionals, each defaulting to 0 by itself, so one
    // absent figure does not blank the other two.
    PhaseBlock fights = PhaseBlocks::kdaCard(QStringLiteral("Early Fights"), s.kills_at_10.value_or(0),
        s.deaths_at_10.value_or(0), s.assists_at_10.value_or(0));
    return PhaseFrame::shell(QString::fromUtf8(PhaseFrame::kLaningKicker),
        QString::fromUtf8("Laning · Setup & pressure"),
        {
            PhaseFrame::row2Hero(std::move(verdict), std::move(fights)),
            PhaseFrame::gap(12),
            visionAndChips(QStringLiteral("Vision Setup"), s.obs_placed_0_10, s.sen_placed_0_10, s.dewarded_0_10,
                QStringLiteral("Rotations & Runes"),
                { smokesChip(s.smoke_used_0_10, true), _wisdomChip(s.wisdom_runes_secured_laning) }),
        });
}

PhasePanel SoftSupportPhasesView::_mid(const SoftSupportPhaseStats &s)
{
    // These three blocks are in the panel whatever the data holds; a list is used so that the
    // saves block can be appended after them.
    QList<PhaseBlock> children {
        fightRow(s.kill_participation_mid_game, s.kills_10_30.value_or(0), s.deaths_10_30.value_or(0),
            s.assists_10_30.value_or(0), s.teamfight_participation_mid_game),
        PhaseFrame::gap(12),
        visionAndChips(QStringLiteral("Vision Control"), s.obs_placed_10_30, s.sen_placed_10_30, s.dewarded_10_30,
            QStringLiteral("Tempo & Runes"),
            { smokesChip(s.smoke_used_10_30, false), _wisdomChip(s.wisdom_runes_secured_mid_game) }),
    };
    // Either sign is enough: 0 uses with one purchase shows the block, and so do 3 uses with no
    // purchase. With neither, the block and its gap are left out.
    if (const auto &saves = s.save_items_on_allies_mid_game;
        saves && (saves->items_used_on_allies_count > 0 || !saves->items_purchased.empty())) {
        children.append(PhaseFrame::gap(12));
        children.append(_savesBlock(*saves));
    }
    return PhaseFrame::shell(
        QString::fromUtf8(PhaseFrame::kMidKicker), QString::fromUtf8("Mid game · Tempo & impact"), children);
}

PhasePanel SoftSupportPhasesView::_late(const SoftSupportPhaseStats &s, qint64 durationSeconds)
{
    // Same row as in the mid panel, fed with the figures from minute 30 on.
    QList<PhaseBlock> children { fightRow(s.kill_participation_late_game, s.kills_30_plus.value_or(0),
        s.deaths_30_plus.value_or(0), s.assists_30_plus.value_or(0), s.teamfight_participation_late_game) };
    // Both the record and at least one logged death are needed; otherwise the vision row follows
    // the fight row after a single gap.
    if (s.buyback_readiness && !s.buyback_readiness->death_logs.empty()) {
        children.append(PhaseFrame::gap(12));
        children.append(PhaseBlocks::buybackReadiness(
            PhaseBlocks::deathsOf(s.buyback_readiness->death_logs), 1800, lateAxisEnd(durationSeconds)));
    }
    children.append(PhaseFrame::gap(12));
    // The late row carries a single chip, as smokes are shown only in the lane and mid panels.
    children.append(visionAndChips(QStringLiteral("Endgame Vision"), s.obs_placed_30_plus, s.sen_placed_30_plus,
        s.dewarded_30_plus, QStringLiteral("Late Runes"), { _wisdomChip(s.wisdom_runes_secured_late_game) }));
    return PhaseFrame::shell(
        QString::fromUtf8(PhaseFrame::kLateKicker), QString::fromUtf8("Late game · Closing presence"), children);
}

PhaseChip SoftSupportPhasesView::_wisdomChip(const std::optional<WisdomRunesSecured> &record)
{
    // Count and times are shown as the backend gave them: the times are not
    // counted.
    const qint64 n = record ? record->count : 0;
    // A count of 2 with one time listed reads "2 Wisdom Runes" with that one time. An absent
    // record gives a muted "0", and an empty time list gives no detail even when the count is
    // positive.
    return { QString::number(n), n == 1 ? QStringLiteral("Wisdom Rune") : QStringLiteral("Wisdom Runes"),
        record ? timesDetail(record->times) : std::nullopt, n > 0 ? PhaseChipVariant::good : PhaseChipVariant::muted };
}

PhaseBlock SoftSupportPhasesView::_savesBlock(const SaveItemsOnAllies &record)
{
    QVariantList tags;
    tags.reserve(qsizetype(record.items_purchased.size()));
    for (const SaveItemPurchased &item : record.items_purchased)
        tags.append(tagText(item));
    // This leaf is not wrapped in subBlock, which would upper-case its title, so the title is
    // written in capitals. The saves figure and the tags are independent, and emptyLine is filled
    // only when there are no tags.
    return { QStringLiteral("support.saves"), QStringLiteral("support-saves"),
        {
            { QStringLiteral("title"), QStringLiteral("SAVES & UTILITY") },
            { QStringLiteral("saves"), QString::number(record.items_used_on_allies_count) },
            { QStringLiteral("savesColor"), phaseColorName(PhaseColor::good) },
            { QStringLiteral("caption"), QStringLiteral("SAVES LANDED") },
            { QStringLiteral("tags"), tags },
            { QStringLiteral("emptyLine"), tags.isEmpty() ? QStringLiteral("No save items purchased") : QString() },
        },
        {} };
}

} // namespace quorvalis
