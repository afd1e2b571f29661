/*
 * Hands out one process-wide instance, built on the first call.
 */
#include "core/services/coach_patch_service.h"

namespace quorvalis {

CoachPatchService &CoachPatchService::instance()
{
    static CoachPatchService service;
    return service;
}

} // namespace quorvalis
