/*
 * Pairs the name of each grouped service with the function that starts it; nothing runs until the
 * caller invokes that function. One entry can be wrapped through the environment so that it throws
 * after its real work.
 */
#include "startup/grouped_initialisations.h"

#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/update_service.h"
#include "core/services/coach/delivery/coach_updater_service.h"
#include "core/utils/icon_helpers.h"

#include <stdexcept>

namespace quorvalis {

namespace {

// Both parameters are copies: the coroutine frame keeps them alive while init is suspended, when a
// reference could already be dangling.
QCoro::Task<> runThenFail(QString name, Initialisation init)
{
    QCoro::Task<> run = init();
    co_await run;
    throw std::runtime_error(
        (name + QStringLiteral(" failed on request (") + QString::fromLatin1(kFailInitForTesting) + u')')
            .toStdString());
}

// The named step fails as a real one would, after its own work ran.
GroupedInitialisation failingOnRequest(QString name, Initialisation init)
{
    // The match is exact, so UpdateService wraps that entry and leaves BinaryUpdateService alone;
    // an unset variable reads as empty and matches no name.
    if (qEnvironmentVariable(kFailInitForTesting) != name)
        return { name, std::move(init) };
    return { name, [name, init] { return runThenFail(name, init); } };
}

} // namespace

QList<GroupedInitialisation> productionGroupedInitialisations()
{
    return {
        failingOnRequest(QStringLiteral("HeroIconHelper"), &HeroIconHelper::initialize),
        failingOnRequest(QStringLiteral("FacetIconHelper"), &FacetIconHelper::initialize),
        failingOnRequest(QStringLiteral("RoleIconHelper"), &RoleIconHelper::initialize),
        failingOnRequest(QStringLiteral("RankIconHelper"), &RankIconHelper::initialize),
        failingOnRequest(QStringLiteral("KeyItemHelper"), &KeyItemHelper::initialize),
        failingOnRequest(
            QStringLiteral("CoachUpdaterService"), [] { return CoachUpdaterService::instance().initialize(); }),
        failingOnRequest(QStringLiteral("UpdateService"), [] { return UpdateService::instance().initialize(); }),
        failingOnRequest(QStringLiteral("BinaryUpdateService"), &initializeBinaryUpdates),
    };
}

} // namespace quorvalis
