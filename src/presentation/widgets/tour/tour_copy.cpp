#include "presentation/widgets/tour/tour_copy.h"

#include <stdexcept>

namespace quorvalis {

QCoro::Task<> TourCopy::load()
{
    throw std::runtime_error("the tour copy is not bundled in this build");
    co_return;
}

bool TourCopy::isLoaded()
{
    return false;
}

} // namespace quorvalis
