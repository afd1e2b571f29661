/*
 * Answers every query with a fixed value; its coroutines finish without waiting and change no
 * state, so they need no order of calls.
 */
#include "core/services/update_service.h"

namespace quorvalis {

UpdateService &UpdateService::instance()
{
    static UpdateService service;
    return service;
}

QCoro::Task<> UpdateService::initialize()
{
    co_return;
}

QCoro::Task<Json> UpdateService::readPatchMetadata()
{
    co_return Json { { "patch_number", nullptr }, { "track", "stable" } };
}

QCoro::Task<std::optional<int>> UpdateService::currentPatchNumber()
{
    co_return std::nullopt;
}

} // namespace quorvalis
