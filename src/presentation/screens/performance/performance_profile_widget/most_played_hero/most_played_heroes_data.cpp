#include "presentation/screens/performance/performance_profile_widget/most_played_hero/most_played_heroes_data.h"

namespace quorvalis {

QVariantList MostPlayedHeroesData::rows(const std::vector<MostPlayedHeroModel> &heroes)
{
    // Interim: the cells follow with the table.
    Q_UNUSED(heroes)
    return {};
}

} // namespace quorvalis
