#pragma once

// Builds the application's router over the account and goal-setting state:
// the redirect inputs come from the auth provider, the store and the GSI
// set-up test, and any change of either provider re-runs the redirect.

#include <QString>

#include <functional>
#include <memory>

namespace quorvalis {

class AuthProvider;
class GoalSettingProvider;
class Router;

class RouterConfig
{
public:
    // What the redirect reads from the key-value store.
    struct StoreReads
    {
        std::function<bool(const QString &steamId)> isEulaAcceptedForSteamId;
        std::function<bool()> isGsiConfigured;
    };

    static std::unique_ptr<Router> router(AuthProvider *auth, GoalSettingProvider *goalSetting,
        std::function<bool()> isGsiSetupSuccess, StoreReads store);
};

} // namespace quorvalis
