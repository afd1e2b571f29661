#pragma once

// The mid view's own blocks as view data: the head-to-head difference bars,
// the runes secured in a phase, and the hero damage with its fight share and
// objective chips (kinds "mid.vs", "mid.runes", "mid.damage").

#include "presentation/screens/pga_detail/phase_views/phase_view_spec.h"

#include <array>
#include <optional>

namespace quorvalis {

struct MidVsRow
{
    QString label;
    double value = 0;
    double max = 0;
    std::function<QString(double)> format;
};

// A segment of the damage card's split bar: its share of the bar's width as
// a whole-number weight.
struct MidDamageSegment
{
    bool fights = false;
    int weight = 0;
};

namespace MidBlocks {

// The power runes a dossier shows as pills, in this order.
inline constexpr std::array<const char *, 7> kPowerRuneNames
    = { "Haste", "Double Damage", "Invisibility", "Regeneration", "Arcane", "Shield", "Illusion" };

PhaseBlock vsBlock(const QString &title, const QString &caption, const QList<MidVsRow> &rows);
PhaseBlock runeDossier(const std::optional<RunesSecured> &runes);
PhaseBlock damageDelivery(qint64 heroDamage, std::optional<qint64> fightDamage = std::nullopt,
    std::optional<qint64> towerDamage = std::nullopt, std::optional<qint64> buildingDamage = std::nullopt,
    std::optional<qint64> roshan = std::nullopt);

// The fights segment first when there is one; no segment has a weight below 1.
QList<MidDamageSegment> damageSegments(qint64 heroDamage, qint64 fightDamage);

} // namespace MidBlocks

} // namespace quorvalis
