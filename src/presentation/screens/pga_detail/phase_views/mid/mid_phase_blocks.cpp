/*
 * Packs the mid player's figures into PhaseBlock values: a kind, an empty key for the caller to
 * fill, and a map of ready-made texts, colour names and weights. The public functions share no
 * state and can be called in any order. damageDelivery gets its bar from damageSegments, which
 * settles the split, and adds the wording and colours itself. Optional inputs decide what appears
 * at all, while zero and negative counts mostly drop a pill or chip.
 */
#include "presentation/screens/pga_detail/phase_views/mid/mid_phase_blocks.h"

#include "core/utils/number_text.h"
#include "presentation/screens/pga_detail/phase_views/phase_blocks.h"

#include <algorithm>

namespace quorvalis {

namespace MidBlocks {

namespace {

// A share of the bar as a weight: never 0, so a sliver of fight damage still
// draws beside the rest.
int weightOf(double share)
{
    // The two weights of a bar are relative and need not add up to 100: shares 0.004 and 0.996
    // give 1 and 100.
    return int(std::clamp<qint64>(roundSaturated(share * 100.0), 1, 100));
}

QVariantMap mini(const QString &label, qint64 count)
{
    return { { QStringLiteral("label"), label.toUpper() }, { QStringLiteral("value"), QString::number(count) } };
}

QVariantMap objectiveChip(const QString &value, const QString &label, bool highlight)
{
    return {
        { QStringLiteral("value"), value },
        { QStringLiteral("label"), label.toUpper() },
        { QStringLiteral("highlight"), highlight },
        { QStringLiteral("borderColor"), phaseColorName(highlight ? PhaseColor::good : PhaseColor::outline) },
        { QStringLiteral("valueColor"), phaseColorName(highlight ? PhaseColor::good : PhaseColor::primary) },
    };
}

} // namespace

PhaseBlock vsBlock(const QString &title, const QString &caption, const QList<MidVsRow> &rows)
{
    QVariantList bars;
    // The bars are stored as variants inside this block's own data, in the order of the rows, and
    // not as child blocks.
    bars.reserve(rows.size());
    for (const MidVsRow &row : rows)
        bars.append(PhaseBlocks::diffBar(row.label, row.value, row.max, row.format).toVariant());
    return { QStringLiteral("mid.vs"), {},
        {
            { QStringLiteral("title"), title.toUpper() },
            { QStringLiteral("caption"), caption.toUpper() },
            { QStringLiteral("rows"), bars },
        },
        {} };
}

PhaseBlock runeDossier(const std::optional<RunesSecured> &runes)
{
    // A missing record is read as a default one, so the block is still built; only the Wisdom
    // figure below depends on whether a record was there.
    const RunesSecured record = runes.value_or(RunesSecured {});
    QVariantList pills;
    for (const char *name : kPowerRuneNames) {
        const QString rune = QString::fromLatin1(name);
        // Exact names only: the backend's breakdown also carries other kinds
        // and stray spellings that are not power runes.
        const auto found = std::find_if(record.rune_breakdown.begin(), record.rune_breakdown.end(),
            [&rune](const auto &entry) { return entry.first == rune; });
        // A rune absent from the breakdown counts as 0, and like a zero or negative count it gets
        // no pill.
        const qint64 count = found == record.rune_breakdown.end() ? 0 : found->second;
        if (count <= 0)
            continue;
        // A single rune carries an empty count text, while three give "3×".
        pills.append(QVariantMap {
            { QStringLiteral("name"), rune },
            { QStringLiteral("count"), count > 1 ? QString::number(count) + u'\u00D7' : QString() },
        });
    }
    QVariantList minis { mini(QStringLiteral("Bounty"), record.total_bounty_runes),
        mini(QStringLiteral("Water"), record.total_water_runes) };
    if (runes)
        minis.append(mini(QStringLiteral("Wisdom"), record.total_wisdom_runes));
    // The total and the breakdown are separate figures, so the dash needs both to be empty: a pill
    // found in the breakdown suppresses it even when the total is 0.
    return { QStringLiteral("mid.runes"), {},
        {
            { QStringLiteral("power"), QString::number(record.total_power_runes) },
            { QStringLiteral("pills"), pills },
            { QStringLiteral("showDash"), record.total_power_runes < 1 && pills.isEmpty() },
            { QStringLiteral("minis"), minis },
        },
        {} };
}

QList<MidDamageSegment> damageSegments(qint64 heroDamage, qint64 fightDamage)
{
    // Hero damage 10000 with 2500 in fights gives weights 25 and 75. The divisor 1 avoids dividing
    // by zero when hero damage is 0 or less; any positive fight damage then fills the whole bar.
    // Fight damage above the hero total is also held at a full share.
    const double share = std::clamp(double(fightDamage) / (heroDamage > 0 ? double(heroDamage) : 1.0), 0.0, 1.0);
    const double rest = std::clamp(1.0 - share, 0.0, 1.0);
    QList<MidDamageSegment> segments;
    // A share of exactly 0 gets no segment, because weightOf would raise it to 1 and draw damage
    // that is not there.
    if (share > 0)
        segments.append({ true, weightOf(share) });
    if (rest > 0)
        segments.append({ false, weightOf(rest) });
    return segments;
}

PhaseBlock damageDelivery(qint64 heroDamage, std::optional<qint64> fightDamage, std::optional<qint64> towerDamage,
    std::optional<qint64> buildingDamage, std::optional<qint64> roshan)
{
    QVariantList segments;
    // No fight figure hides the bar through showBar, while a figure of 0 still shows it, with the
    // OTHER segment alone.
    if (fightDamage) {
        for (const MidDamageSegment &segment : damageSegments(heroDamage, *fightDamage)) {
            segments.append(QVariantMap {
                { QStringLiteral("fights"), segment.fights },
                { QStringLiteral("weight"), segment.weight },
                { QStringLiteral("text"),
                    segment.fights ? fmtN(*fightDamage) + QStringLiteral(" IN FIGHTS") : QStringLiteral("OTHER") },
                { QStringLiteral("fill"), phaseColorName(segment.fights ? PhaseColor::accent : PhaseColor::hairline) },
                { QStringLiteral("textColor"),
                    phaseColorName(segment.fights ? PhaseColor::inkOnAccent : PhaseColor::body) },
            });
        }
    }
    QVariantList chips;
    if (towerDamage && *towerDamage > 0)
        chips.append(objectiveChip(fmtN(*towerDamage), QStringLiteral("Tower Dmg"), false));
    // Buildings usually repeat the tower figure; a second chip with the same
    // number says nothing new.
    if (buildingDamage && *buildingDamage > 0 && buildingDamage != towerDamage)
        chips.append(objectiveChip(fmtN(*buildingDamage), QStringLiteral("Buildings"), false));
    if (roshan && *roshan > 0)
        chips.append(objectiveChip(QString::number(*roshan), QStringLiteral("Roshan"), true));
    return { QStringLiteral("mid.damage"), {},
        {
            { QStringLiteral("heroDamage"), fmtN(heroDamage) },
            { QStringLiteral("label"), QStringLiteral("HERO DAMAGE") },
            { QStringLiteral("showBar"), fightDamage.has_value() },
            { QStringLiteral("segments"), segments },
            { QStringLiteral("chips"), chips },
        },
        {} };
}

} // namespace MidBlocks

} // namespace quorvalis
