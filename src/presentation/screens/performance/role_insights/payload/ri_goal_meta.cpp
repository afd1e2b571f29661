/*
 * Classifies a stat as a mini goal category for a role and words the goal as a run of emphasised
 * segments. The role key picks which constant tables are searched, and the first matching row
 * gives the category, which then maps to an upper-case label or a coarser RiCategory. A sentence
 * takes one of three shapes: a fixed floor, a fixed ceiling, or a link to the benchmark. A role or
 * stat outside the tables has no category, yet a sentence can still be built for it.
 */
#include "presentation/screens/performance/role_insights/payload/ri_goal_meta.h"

#include <initializer_list>
#include <span>

namespace quorvalis {

namespace {

using C = RiGoalCategory;

struct GoalRow
{
    const char16_t *key;
    RiGoalCategory category;
};

// The cores share their economy and fight rows; they differ in the three
// laning rows and in "xpm", which carry does not list.
constexpr GoalRow kCoreEconomyRows[] = {
    { u"net_worth", C::economy },
    { u"last_hits", C::economy },
    { u"gpm_efficiency", C::economy },
};
constexpr GoalRow kCarryLaneRows[] = {
    { u"last_hits_at_10", C::laning },
    { u"denies_at_10", C::laning },
    { u"net_worth_difference_at_10", C::laning },
};
// The last hit and deny keys also stand in the carry lane table under another category, so a role
// should search only one of the two; with both, the table order would decide.
constexpr GoalRow kOfflaneLaneRows[] = {
    { u"enemy_carry_cs_at_10", C::lanePressure },
    { u"last_hits_at_10", C::lanePressure },
    { u"denies_at_10", C::lanePressure },
};
constexpr GoalRow kCoreFightRows[] = {
    { u"hero_damage", C::heroImpact },
    { u"kill_participation", C::heroImpact },
    { u"kills", C::heroImpact },
    { u"assists", C::heroImpact },
    { u"deaths", C::survival },
    { u"building_damage_10_30", C::objectiveFocus },
    { u"tower_damage", C::objectiveFocus },
};
constexpr GoalRow kExperienceRows[] = {
    { u"xpm", C::experience },
};

// Supports search this table alone, so a key missing here, such as "last_hits", has no category
// for them even though the cores have one.
constexpr GoalRow kSupportRows[] = {
    { u"obs_placed", C::visionControl },
    { u"sen_placed", C::visionControl },
    { u"kill_participation", C::heroImpact },
    { u"kills", C::heroImpact },
    { u"assists", C::heroImpact },
    { u"hero_damage", C::heroImpact },
    { u"denies_at_10", C::heroImpact },
    { u"deaths", C::survival },
    { u"total_camps_stacked", C::experienceGrowth },
    { u"xpm", C::experienceGrowth },
    { u"watchers_captured", C::mapControl },
    { u"net_worth", C::economy },
};

// The first of the tables, in order, that lists the key.
std::optional<RiGoalCategory> lookUp(std::initializer_list<std::span<const GoalRow>> tables, const QString &key)
{
    for (const std::span<const GoalRow> rows : tables) {
        for (const GoalRow &row : rows) {
            // The match is exact and case-sensitive. The view finds the literal's length by its
            // terminating null, so no QString is built per row.
            if (key == QStringView(row.key))
                return row.category;
        }
    }
    return std::nullopt;
}

enum class RiGoalShape { floor, ceiling };

struct GoalShape
{
    RiGoalShape shape;
    const char16_t *target;
};

// Keys with a fixed target in place of the benchmark. The target is display text only; nothing
// here compares a player's value with it.
std::optional<GoalShape> shapeFor(const QString &key)
{
    if (key == u"gpm_efficiency")
        return GoalShape { RiGoalShape::floor, u"100%+" };
    if (key == u"net_worth_difference_at_10")
        return GoalShape { RiGoalShape::floor, u"+500 or more" };
    if (key == u"enemy_carry_cs_at_10")
        return GoalShape { RiGoalShape::ceiling, u"45 or fewer" };
    return std::nullopt;
}

// A label placed mid-sentence: "Net worth" reads "net worth", while an
// abbreviation such as "GPM efficiency" stays as written.
QString midSentence(const QString &label)
{
    if (label.isEmpty())
        return label;
    const QString firstWord = label.section(QLatin1Char(' '), 0, 0);
    // The length test keeps a one-letter first word from passing as an abbreviation: "A" equals
    // its own upper case but is still lowered.
    if (firstWord.size() >= 2 && firstWord == firstWord.toUpper())
        return label;
    return label.left(1).toLower() + label.mid(1);
}

} // namespace

namespace RiGoalCategoryX {

QString label(RiGoalCategory category)
{
    switch (category) {
    case C::economy:
        return QStringLiteral("ECONOMY");
    case C::laning:
        return QStringLiteral("LANING");
    case C::lanePressure:
        return QStringLiteral("LANE PRESSURE");
    case C::visionControl:
        return QStringLiteral("VISION CONTROL");
    case C::heroImpact:
        return QStringLiteral("HERO IMPACT");
    case C::survival:
        return QStringLiteral("SURVIVAL");
    case C::objectiveFocus:
        return QStringLiteral("OBJ. FOCUS");
    case C::experience:
        return QStringLiteral("EXPERIENCE");
    case C::experienceGrowth:
        return QStringLiteral("XP GROWTH");
    case C::mapControl:
        return QStringLiteral("MAP CONTROL");
    }
    return {};
}

// Several goal categories fold into one here, so the goal category can't be recovered from the
// result: laning and lane pressure both become economy.
RiCategory category(RiGoalCategory category)
{
    switch (category) {
    case C::economy:
    case C::laning:
    case C::lanePressure:
        return RiCategory::economy;
    case C::visionControl:
        return RiCategory::supportContribution;
    case C::heroImpact:
        return RiCategory::heroImpact;
    case C::survival:
        return RiCategory::survival;
    case C::objectiveFocus:
        return RiCategory::objectiveImpact;
    case C::experience:
    case C::experienceGrowth:
    case C::mapControl:
        return RiCategory::otherStats;
    }
    return RiCategory::otherStats;
}

} // namespace RiGoalCategoryX

// The same stat can change category with the role: "last_hits_at_10" is laning for "mid" but lane
// pressure for "offlane".
std::optional<RiGoalCategory> riGoalCategoryFor(const QString &roleKey, const QString &statKey)
{
    if (roleKey == u"carry")
        return lookUp({ kCoreEconomyRows, kCarryLaneRows, kCoreFightRows }, statKey);
    if (roleKey == u"mid")
        return lookUp({ kCoreEconomyRows, kCarryLaneRows, kCoreFightRows, kExperienceRows }, statKey);
    if (roleKey == u"offlane")
        return lookUp({ kCoreEconomyRows, kOfflaneLaneRows, kCoreFightRows, kExperienceRows }, statKey);
    if (roleKey == u"soft_support" || roleKey == u"hard_support")
        return lookUp({ kSupportRows }, statKey);
    return std::nullopt;
}

std::vector<RiGoalSegment> riGoalSentence(qint64 games, const QString &label, const QString &key)
{
    using E = RiGoalEmphasis;
    // This stat ignores the label passed in, so the sentence says whose CS is meant.
    const QString phrase
        = key == u"enemy_carry_cs_at_10" ? QStringLiteral("the enemy carry's 10-minute CS") : midSentence(label);
    // Gives " in 1 game" for 1 and " in 5 games" for 5; 0 takes the plural too. The leading space
    // parts it from the segment before.
    const QString tail = QStringLiteral(" in %1 game%2").arg(games).arg(games == 1 ? QString() : QStringLiteral("s"));

    if (const std::optional<GoalShape> shape = shapeFor(key)) {
        const QString target = QString::fromUtf16(shape->target);
        if (shape->shape == RiGoalShape::ceiling) {
            // For 5 games this reads "Keep the enemy carry's 10-minute CS at 45 or fewer in 5
            // games".
            return { { QStringLiteral("Keep "), E::plain }, { phrase, E::stat }, { QStringLiteral(" at "), E::plain },
                { target, E::value }, { tail, E::plain } };
        }
        return { { QStringLiteral("Reach "), E::plain }, { target, E::value }, { QStringLiteral(" "), E::plain },
            { phrase, E::stat }, { tail, E::plain } };
    }
    // Only keys without a fixed target get here. "Deaths" over 3 games reads "Stay under the
    // benchmark for deaths in 3 games", where a stat like "net_worth" opens with "Hit".
    const QString opening = riLowerIsBetter(key) ? QStringLiteral("Stay under ") : QStringLiteral("Hit ");
    return { { opening, E::plain }, { QStringLiteral("the benchmark"), E::benchmarkLink },
        { QStringLiteral(" for "), E::plain }, { phrase, E::stat }, { tail, E::plain } };
}

bool riLowerIsBetter(const QString &key)
{
    return key == u"deaths" || key == u"death_participation";
}

} // namespace quorvalis
