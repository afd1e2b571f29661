/*
 * Builds the three update view models over the running services and installs them for the shell's
 * views. Data comes in through each model's read closures, which copy a service's state when
 * asked; commands go back through the other closures. Service signals trigger a refresh of the two
 * updater models. The returned object owns the models, and its destructor uninstalls them.
 */
#include "startup/update_views_wiring.h"

#include "core/navigation/router.h"
#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/code_push/restart_loop_guard.h"
#include "core/services/app_update/update_service.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/widgets/update/update_view_models.h"

#include <QPointer>

namespace quorvalis {

using namespace update_views;

// Defined here because the header merely forward-declares the models, and unique_ptr needs their
// full types to destroy them.
UpdateViewsWiring::UpdateViewsWiring() = default;

UpdateViewsWiring::~UpdateViewsWiring()
{
    // Runs before the members are destroyed, so the raw pointers in UpdateViews are replaced while
    // the models still exist.
    UpdateViews::instance().install({});
}

std::unique_ptr<UpdateViewsWiring> wireUpdateViews(BinaryUpdateService &binary, UpdateService &codePush,
    RestartLoopGuard &guard, GoalSettingProvider *goalSetting, Router *router)
{
    auto wiring = std::make_unique<UpdateViewsWiring>();
    // Weak pointers, so a closure that outlives its service finds null: reads then give a default
    // snapshot and commands do nothing.
    QPointer<BinaryUpdateService> full(&binary);
    QPointer<UpdateService> patches(&codePush);
    QPointer<RestartLoopGuard> loop(&guard);
    QPointer<Router> navigator(router);

    BinaryUpdateViewModel::Sources b;
    b.read = [full] {
        BinarySnapshot s;
        if (!full)
            return s;
        // Cast by number, so both enums must give the same states the same values; a state
        // inserted into one alone would show as another.
        s.state = static_cast<BinaryState>(static_cast<int>(full->state()));
        s.hasArtifact = full->artifact().has_value();
        if (full->offer())
            s.offerVersion = full->offerVersion();
        s.isForced = full->isForced();
        s.failure = full->failure();
        s.applyRequested = full->applyRequested();
        s.blockedReason = full->blockedReason();
        s.notice = full->notice();
        s.receivedBytes = full->receivedBytes();
        s.totalBytes = full->totalBytes();
        s.progress = full->progress();
        s.installedVersion = full->installedVersion();
        return s;
    };
    b.requestApply = [full] {
        if (full)
            runDetached(full->requestApply(), QStringLiteral("install from the update views"));
    };
    b.cancelPendingApply = [full] {
        if (full)
            full->cancelPendingApply();
    };
    b.checkNow = [full] {
        if (full)
            runDetached(full->checkNow(), QStringLiteral("update check from the update views"));
    };
    b.notifyBackendReady = [full] {
        if (full)
            full->notifyBackendReady();
    };
    b.platform = binary.platformLabel();
    wiring->binary = std::make_unique<BinaryUpdateViewModel>(std::move(b));
    QObject::connect(&binary, &BinaryUpdateService::changed, wiring->binary.get(), &BinaryUpdateViewModel::refresh);

    // The code-push updater's figures are read by name, so this reads the
    // same whether or not the patch channel has arrived; its dismiss and
    // restart arrive with it.
    CodePushViewModel::Sources c;
    c.read = [patches] {
        CodePushSnapshot s;
        if (!patches)
            return s;
        s.state = static_cast<CodePushState>(static_cast<int>(patches->state()));
        // A property the object lacks yields an invalid QVariant, which reads as 0 or as an empty
        // string.
        s.downloadProgress = patches->property("downloadProgress").toInt();
        s.currentVersionLabel = patches->property("currentVersionLabel").toString();
        // An empty label leaves the snapshot's nextVersion as it was constructed.
        if (const QString next = patches->property("nextVersion").toString(); !next.isEmpty())
            s.nextVersion = next;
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

    // Raw pointers to models owned by `wiring`; handing that unique_ptr to the caller leaves their
    // addresses unchanged. The goal-setting provider is passed on unowned.
    UpdateViews::instance().install(
        { wiring->binary.get(), wiring->codePush.get(), wiring->loopGuard.get(), goalSetting });
    return wiring;
}

} // namespace quorvalis
