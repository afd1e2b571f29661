/*
 * Holds the shared set of providers and callbacks the goal views use, and turns model data into
 * variant maps that QML can read. install replaces a single stored set, which installed hands out
 * by reference, and goalCardData combines a card's own inputs with whatever the providers hold at
 * that moment. A missing provider gives empty, false or zero values rather than a failure.
 */
#include "presentation/screens/goals/setting/goals_views.h"

#include "core/network/static_data/static_shared_data.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"

namespace quorvalis {

namespace {

GoalsViewsCollaborators &storage()
{
    // Built on first use, so before any install the set is empty and has no default loader.
    static GoalsViewsCollaborators collaborators;
    return collaborators;
}

} // namespace

const GoalsViewsCollaborators &GoalsViewsCollaborators::installed()
{
    return storage();
}

void GoalsViewsCollaborators::install(GoalsViewsCollaborators collaborators)
{
    if (!collaborators.tryNextLoader) {
        // A coroutine of its own: the static data's takes the role by
        // reference, so the role must live in this frame while it runs.
        collaborators.tryNextLoader = [](QString role) -> QCoro::Task<SimilarHeroesFile> {
            QCoro::Task<SimilarHeroesFile> loading = StaticSharedData::instance().tryNextSimilar(role);
            co_return co_await loading;
        };
    }
    // Replaces the whole set: references from installed() see the new one, while copies taken
    // earlier keep the old.
    storage() = std::move(collaborators);
}

QVariantList heroStatsToVariant(const std::vector<RoleHeroStatsModel> &heroes)
{
    QVariantList list;
    for (const RoleHeroStatsModel &hero : heroes) {
        list << QVariantMap { { QStringLiteral("heroId"), hero.heroId },
            { QStringLiteral("gamesPlayed"), hero.gamesPlayed }, { QStringLiteral("winRate"), hero.winRate } };
    }
    return list;
}

// Keeps order and length: an entry that isn't a map, or lacks a field, becomes a hero with zeros
// there rather than being skipped.
std::vector<RoleHeroStatsModel> heroStatsFromVariant(const QVariantList &heroes)
{
    std::vector<RoleHeroStatsModel> list;
    list.reserve(size_t(heroes.size()));
    for (const QVariant &item : heroes) {
        const QVariantMap map = item.toMap();
        RoleHeroStatsModel hero;
        hero.heroId = map.value(QStringLiteral("heroId")).toLongLong();
        hero.gamesPlayed = map.value(QStringLiteral("gamesPlayed")).toLongLong();
        hero.winRate = map.value(QStringLiteral("winRate")).toDouble();
        list.push_back(hero);
    }
    return list;
}

std::shared_ptr<const PlayerStatsResponseModel> goalsPlayerStats(const GoalsViewsCollaborators &c)
{
    // A set function decides alone: when it returns null, the performance provider isn't asked
    // instead.
    if (c.playerStats)
        return c.playerStats();
    return c.performance ? c.performance->playerStats() : nullptr;
}

QVariantMap goalCardData(const GoalsViewsCollaborators &c, const GoalCardInputs &inputs)
{
    QVariantMap card;
    card[QStringLiteral("roleKey")] = inputs.roleKey;
    card[QStringLiteral("title")] = inputs.title;
    card[QStringLiteral("iconPath")] = inputs.iconPath;
    card[QStringLiteral("heroes")] = heroStatsToVariant(inputs.heroes);
    const std::optional<MetaDataModel> meta
        = c.goalSetting ? c.goalSetting->metaForPosition(inputs.position) : std::nullopt;
    // Tells missing meta from meta without heroes, since metaByRole is empty in both cases.
    card[QStringLiteral("metaLoaded")] = meta.has_value();
    card[QStringLiteral("metaByRole")] = [&] {
        QVariantMap byRole;
        if (meta) {
            for (const auto &role : meta->metaHeroes)
                byRole[role.first] = role.second;
        }
        return byRole;
    }();
    QStringList areas;
    // Fixed areas win even when their list is empty, so the provider's areas can't show through;
    // areasLoading is then false as well.
    if (inputs.fixedFocusAreas) {
        areas = *inputs.fixedFocusAreas;
    } else if (c.goalSetting && c.goalSetting->areasToFocus()) {
        if (const RoleGoals *goals = c.goalSetting->areasToFocus()->goalsFor(inputs.roleKey))
            areas = goals->focusAreas;
    }
    card[QStringLiteral("focusAreas")] = areas;
    card[QStringLiteral("areasLoading")]
        = !inputs.fixedFocusAreas && c.goalSetting && c.goalSetting->isLoadingAreasToFocus();
    const std::shared_ptr<const PlayerStatsResponseModel> stats = goalsPlayerStats(c);
    // Zero stands both for fixed totals and for statistics that aren't there yet.
    card[QStringLiteral("totalMatchesAvailable")]
        = inputs.fixedTotals || !stats ? qint64(0) : stats->totalMatchesAvailable;
    card[QStringLiteral("comfortAnchor")] = inputs.comfortAnchor;
    card[QStringLiteral("metaAnchor")] = inputs.metaAnchor;
    card[QStringLiteral("areasAnchor")] = inputs.areasAnchor;
    return card;
}

} // namespace quorvalis
