#include "core/services/app_update/binary_update_service.h"

namespace quorvalis {

BinaryUpdateService &BinaryUpdateService::instance()
{
    static BinaryUpdateService service;
    return service;
}

QCoro::Task<> BinaryUpdateService::start()
{
    // No release channel yet: starting only records that it was asked for.
    m_started = true;
    co_return;
}

BinaryUpdateService &binaryUpdateService()
{
    return BinaryUpdateService::instance();
}

QCoro::Task<> initializeBinaryUpdates()
{
    co_await binaryUpdateService().start();
}

} // namespace quorvalis
