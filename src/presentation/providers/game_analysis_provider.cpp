#include "presentation/providers/game_analysis_provider.h"

namespace quorvalis {

QCoro::Task<> GameAnalysisProvider::silentRefresh()
{
    co_return;
}

} // namespace quorvalis
