/*
 * Lays out the three phase panels of a mid player from MidPhaseStats. build passes the panel
 * functions to PhaseFrame::build; each one reads the stats, makes blocks through PhaseBlocks and
 * MidBlocks, and returns them in a shell with gaps between the rows. Nothing is kept between
 * calls. Most missing figures are shown as 0, but some optionals are handed on whole, because the
 * block that receives them changes its content when they are absent.
 */
#include "presentation/screens/pga_detail/phase_views/mid/mid_phases_view.h"

#include "core/utils/number_text.h"
#include "presentation/screens/pga_detail/phase_views/mid/mid_phase_blocks.h"
#include "presentation/screens/pga_detail/phase_views/phase_blocks.h"

namespace quorvalis {

namespace {

// A difference against the enemy mid is full at this many gold or XP.
constexpr double kDuelDiffMax = 1500;
// The limit for the GPM row, apart from the gold and XP one, since the bars measure different
// quantities.
constexpr double kGpmDiffMax = 300;

// This drops the difference between a missing figure and a real 0, so it is not used where a block
// must tell them apart, such as the fight damage in _late.
qint64 or0(const std::optional<qint64> &value)
{
    return value.value_or(0);
}

PhaseTone laneTone(const QString &result)
{
    // The match is exact and expects lower case, which _laning sees to; an unknown word gives the
    // flat tone.
    if (result == u"won")
        return PhaseTone::up;
    if (result == u"lost")
        return PhaseTone::down;
    return PhaseTone::flat;
}

// The name the page's probes find a drawn block by.
PhaseBlock keyed(PhaseBlock block, const char *key)
{
    // The MidBlocks functions leave the key empty. The rune and damage blocks each appear in two
    // panels, so the key is set per use, as in "mid-runes-laning" and "mid-runes-mid".
    block.key = QString::fromLatin1(key);
    return block;
}

PhaseChipVariant farmVariant(qint64 count)
{
    return count < 1 ? PhaseChipVariant::muted : PhaseChipVariant::flat;
}

} // namespace

PhaseViewSpec MidPhasesView::build(const PGADetailsModel &document)
{
    // The panel functions are static, so their addresses are plain function pointers; only _late
    // takes the match duration.
    return PhaseFrame::build<MidPhaseStats>(
        document, QStringLiteral("mid"), &MidPhasesView::_laning, &MidPhasesView::_mid, &MidPhasesView::_late);
}

PhasePanel MidPhasesView::_laning(const MidPhaseStats &stats)
{
    // A missing result and an empty one end up the same: the missing-figure text in the flat tone.
    // Any other word is shown in capitals.
    const QString result = stats.lane_result.value_or(QString()).toLower();
    const PhaseBlock verdict = PhaseBlocks::verdictCard(QStringLiteral("Lane Result"),
        result.isEmpty() ? kMissingFigure.toString() : result.toUpper(), laneTone(result),
        {
            { QStringLiteral("LH @10"), QString::number(or0(stats.last_hits_at_10)) },
            { QStringLiteral("DN @10"), QString::number(or0(stats.denies_at_10)) },
            { QStringLiteral("Hero Dmg"), fmtN(or0(stats.hero_damage_0_10)) },
        });
    const std::optional<LevelAtTen> &level = stats.level_at_10;
    // Without a level record all three figures are passed as missing, not as 0.
    const PhaseBlock levelBlock = level
        ? PhaseBlocks::levelBlock(level->level_gained, level->current_xp, level->xp_progress_to_next_level)
        : PhaseBlocks::levelBlock(std::nullopt, std::nullopt, std::nullopt);
    // A missing difference is drawn as 0, the same as an even lane.
    const PhaseBlock duel = keyed(
        MidBlocks::vsBlock(QStringLiteral("Head-to-head @ 10 min"), QStringLiteral("vs enemy mid"),
            {
                { QStringLiteral("Gold"), double(or0(stats.gold_diff_vs_opponent)), kDuelDiffMax, &fmtTruncated },
                { QStringLiteral("XP"), double(or0(stats.xp_diff_vs_opponent)), kDuelDiffMax, &fmtTruncated },
            }),
        "mid-duel");
    return PhaseFrame::shell(QString::fromUtf8(PhaseFrame::kLaningKicker), QString::fromUtf8("Laning · 1v1 duel"),
        {
            PhaseFrame::row2Hero(verdict, levelBlock),
            PhaseFrame::gap(12),
            duel,
            PhaseFrame::gap(12),
            PhaseFrame::row2Even(PhaseBlocks::kdaCard(QStringLiteral("Early Fights"), or0(stats.kills_at_10),
                                     or0(stats.deaths_at_10), or0(stats.assists_0_10)),
                PhaseFrame::subBlock(QString::fromUtf8("Rune Control · Laning"),
                    keyed(MidBlocks::runeDossier(stats.runes_secured_0_10), "mid-runes-laning"))),
        });
}

PhasePanel MidPhasesView::_mid(const MidPhaseStats &stats)
{
    // Fixes the decimals at 0, which leaves the one-argument function that MidVsRow's format calls
    // for.
    const auto gpmText = [](double value) { return formatFixed(value, 0); };
    // Read once because each value feeds both the chip's text and its variant.
    const qint64 lastHits = or0(stats.last_hits_10_30);
    const qint64 networth = or0(stats.networth_10_30);
    // The damage block gets std::nullopt for fight damage, which hides its split bar; with the
    // building and Roshan figures left at their defaults, a tower chip is the only one it can
    // show.
    return PhaseFrame::shell(QString::fromUtf8(PhaseFrame::kMidKicker), QString::fromUtf8("Mid game · Tempo & damage"),
        {
            PhaseFrame::row2Hero(PhaseBlocks::kpCard(stats.kill_participation, or0(stats.kills_10_30),
                                     or0(stats.deaths_10_30), or0(stats.assists_10_30)),
                PhaseBlocks::tfCard(QStringLiteral("Teamfight Presence"), stats.teamfight_participation,
                    QStringLiteral("Fights attended"))),
            PhaseFrame::gap(12),
            keyed(
                MidBlocks::vsBlock(QStringLiteral("GPM advantage"), QString::fromUtf8("vs enemy mid · mid-game"),
                    { { QStringLiteral("GPM Diff"), stats.gpm_diff_vs_opponent.value_or(0.0), kGpmDiffMax, gpmText } }),
                "mid-gpm"),
            PhaseFrame::gap(12),
            keyed(MidBlocks::damageDelivery(or0(stats.hero_damage_10_30), std::nullopt, stats.tower_damage_10_30),
                "mid-damage-mid"),
            PhaseFrame::gap(12),
            PhaseFrame::row2Even(PhaseFrame::subBlock(QStringLiteral("Rune Pressure"),
                                     keyed(MidBlocks::runeDossier(stats.runes_secured_10_30), "mid-runes-mid")),
                PhaseFrame::subBlock(QStringLiteral("Farm Sustain"),
                    PhaseBlocks::chipRow({
                        { QString::number(lastHits), QStringLiteral("Last Hits"), std::nullopt, farmVariant(lastHits) },
                        { fmtN(networth), QStringLiteral("Net Worth"), std::nullopt, farmVariant(networth) },
                    }))),
        });
}

PhasePanel MidPhasesView::_late(const MidPhaseStats &stats, qint64 durationSeconds)
{
    // No readiness record and an empty death log both give an empty list, and the test below then
    // leaves out the buyback block.
    const QList<PhaseDeath> deaths
        = stats.buyback_readiness ? PhaseBlocks::deathsOf(stats.buyback_readiness->death_logs) : QList<PhaseDeath> {};
    // Shared by the fight and survival cards, so both show the same counts.
    const qint64 deathCount = or0(stats.deaths_30_plus);
    const qint64 assists = or0(stats.assists_30_plus);
    // Fight damage goes in as an optional: when it is missing the bar is hidden, whereas a missing
    // hero total is shown as 0.
    QList<PhaseBlock> children {
        keyed(MidBlocks::damageDelivery(or0(stats.total_hero_damage_30_plus), stats.teamfight_damage,
                  stats.tower_damage_30_plus, stats.objective_building_damage, stats.objective_roshan_participation),
            "mid-damage-late"),
        PhaseFrame::gap(12),
        PhaseFrame::row2Hero(
            PhaseBlocks::kdaCard(QStringLiteral("Fight Impact"), or0(stats.kills_30_plus), deathCount, assists),
            PhaseBlocks::survivalCard(deathCount, assists)),
    };
    // The gap is added together with the block, so a panel without deaths has no empty space at
    // its end.
    if (!deaths.isEmpty()) {
        children.append(PhaseFrame::gap(12));
        // A duration of 0 or less is replaced by 3600; one from 1 up is passed as it is, even when
        // it is below 1800.
        children.append(PhaseBlocks::buybackReadiness(deaths, 1800, durationSeconds >= 1 ? durationSeconds : 3600));
    }
    return PhaseFrame::shell(QString::fromUtf8(PhaseFrame::kLateKicker),
        QString::fromUtf8("Late game · Primary damage dealer"), std::move(children));
}

} // namespace quorvalis
