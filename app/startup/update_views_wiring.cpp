#include "startup/update_views_wiring.h"

#include "core/navigation/router.h"
#include "core/services/app_update/binary_update_service.h"
#include "core/services/restart_loop_guard.h"
#include "core/services/update_service.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/widgets/update/update_view_models.h"

#include <QPointer>

namespace quorvalis {

using namespace update_views;

UpdateViewsWiring::UpdateViewsWiring() = default;

UpdateViewsWiring::~UpdateViewsWiring()
{
    UpdateViews::instance().install({});
}

std::unique_ptr<UpdateViewsWiring> wireUpdateViews(BinaryUpdateService &binary, UpdateService &codePush,
    RestartLoopGuard &guard, GoalSettingProvider *goalSetting, Router *router)
{
    auto wiring = std::make_unique<UpdateViewsWiring>();
    QPointer<BinaryUpdateService> full(&binary);
    QPointer<UpdateService> patches(&codePush);
    QPointer<RestartLoopGuard> loop(&guard);
    QPointer<Router> navigator(router);

    // The full updater reports no release yet: it reads as idle, without
    // an offer, until its state arrives with the release manifest.
    BinaryUpdateViewModel::Sources b;
    b.read = [] { return BinarySnapshot {}; };
    b.notifyBackendReady = [] {};
    b.requestApply = [] {};
    b.cancelPendingApply = [] {};
    b.checkNow = [] {};
    wiring->binary = std::make_unique<BinaryUpdateViewModel>(std::move(b));

    CodePushViewModel::Sources c;
    c.read = [patches] {
        CodePushSnapshot s;
        if (patches)
            s.state = static_cast<CodePushState>(static_cast<int>(patches->state()));
        return s;
    };
    wiring->codePush = std::make_unique<CodePushViewModel>(std::move(c));
    QObject::connect(&codePush, &UpdateService::stateChanged, wiring->codePush.get(), &CodePushViewModel::refresh);

    LoopGuardModel::Sources l;
    l.hasPendingLoopWarning = [loop] { return loop && loop->hasPendingLoopWarning(); };
    l.clearLoopWarning = [loop] {
        if (loop)
            runDetached(loop->clearLoopWarning(), QStringLiteral("clear loop warning"));
    };
    l.openSettings = [navigator] {
        if (navigator)
            navigator->go(QStringLiteral("/settings"));
    };
    wiring->loopGuard = std::make_unique<LoopGuardModel>(std::move(l));

    UpdateViews::instance().install(
        { wiring->binary.get(), wiring->codePush.get(), wiring->loopGuard.get(), goalSetting });
    return wiring;
}

} // namespace quorvalis
