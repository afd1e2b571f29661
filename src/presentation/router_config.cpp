/*
 * Wires a router to the state its redirects depend on. The router gets a closure that gathers
 * fresh redirect inputs for a path, and a change in either provider makes it refresh. The caller
 * owns the router; the providers are only borrowed.
 */
#include "presentation/router_config.h"

#include "core/navigation/router.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/goal_setting_provider.h"

#include <QPointer>

namespace quorvalis {

std::unique_ptr<Router> RouterConfig::router(
    AuthProvider *auth, GoalSettingProvider *goalSetting, std::function<bool()> isGsiSetupSuccess, StoreReads store)
{
    Q_ASSERT(auth && goalSetting);
    // The closure lives inside the router and may outlast the provider. Once that is gone, the
    // inputs carry just the path and their defaults.
    QPointer<AuthProvider> guard(auth);
    auto inputs
        = [guard, isGsiSetupSuccess = std::move(isGsiSetupSuccess), store = std::move(store)](const QString &path) {
              RedirectInputs in;
              in.path = path;
              if (!guard)
                  return in;
              in.authInitializing = guard->state() == AuthProvider::AuthState::initializing;
              in.signedIn = guard->isSignedIn();
              const std::optional<QString> steamId = in.signedIn ? guard->steamId() : std::nullopt;
              // Consent stays false without a Steam id or without a store callback.
              in.consentGiven = steamId && store.isEulaAcceptedForSteamId && store.isEulaAcceptedForSteamId(*steamId);
              in.gsiConfigured = store.isGsiConfigured && store.isGsiConfigured();
              in.reconsentRequired = guard->isReconsentRequired();
              in.gsiSetupSucceeded = isGsiSetupSuccess && isGsiSetupSuccess();
              return in;
          };
    auto router = std::make_unique<Router>(std::move(inputs));
    QObject::connect(auth, &AuthProvider::changed, router.get(), &Router::refresh);
    QObject::connect(goalSetting, &GoalSettingProvider::changed, router.get(), &Router::refresh);
    return router;
}

} // namespace quorvalis
