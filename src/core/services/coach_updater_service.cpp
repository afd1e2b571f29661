#include "core/services/coach_updater_service.h"

namespace quorvalis {

CoachUpdaterService &CoachUpdaterService::instance()
{
    static CoachUpdaterService service;
    return service;
}

QCoro::Task<> CoachUpdaterService::initialize()
{
    co_return;
}

void CoachUpdaterService::retryAutoInstallIfReady()
{
    // Never ready to install: there is no manifest to install from yet.
}

} // namespace quorvalis
