#pragma once

// The update views' models over the running services: the full updater, the
// code-push updater, the restart-loop guard, the goal-setting provider (the
// coach's first ready) and the router (the banner's settings page). While
// the returned object lives, the shell's views read these models.

#include <memory>

namespace quorvalis {

class BinaryUpdateService;
class BinaryUpdateViewModel;
class CodePushViewModel;
class GoalSettingProvider;
class LoopGuardModel;
class RestartLoopGuard;
class Router;
class UpdateService;

struct UpdateViewsWiring
{
    std::unique_ptr<BinaryUpdateViewModel> binary;
    std::unique_ptr<CodePushViewModel> codePush;
    std::unique_ptr<LoopGuardModel> loopGuard;

    UpdateViewsWiring();
    ~UpdateViewsWiring();
};

// Builds the models, installs them in UpdateViews and refreshes them on
// each notification of their services.
std::unique_ptr<UpdateViewsWiring> wireUpdateViews(BinaryUpdateService &binary, UpdateService &codePush,
    RestartLoopGuard &guard, GoalSettingProvider *goalSetting, Router *router);

} // namespace quorvalis
