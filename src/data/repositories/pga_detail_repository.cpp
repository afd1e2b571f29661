/*
 * Hands out one lazily created, process-wide failure object, so callers can compare pointers.
 */
#include "data/repositories/pga_detail_repository.h"

namespace quorvalis {

const std::shared_ptr<const Failure> &pgaProcessingFailure()
{
    static const std::shared_ptr<const Failure> failure = std::make_shared<const PgaProcessingFailure>();
    return failure;
}

} // namespace quorvalis
