#pragma once

// The most played heroes table's cells, one row per hero in the order given.

#include "data/models/player_stats/player_stats_models.h"

#include <QVariantList>

#include <vector>

namespace quorvalis {

struct MostPlayedHeroesData
{
    // One map of cells per hero.
    static QVariantList rows(const std::vector<MostPlayedHeroModel> &heroes);
};

} // namespace quorvalis
