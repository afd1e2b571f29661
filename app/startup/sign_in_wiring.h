#pragma once

// Sign-in's wiring: what the sign-in and consent screens reach.

#include <QString>

#include <functional>
#include <memory>

namespace quorvalis {

class AuthProvider;
class Router;
class SignInServices;
class TelemetryService;
struct StartupParts;

// Installed as the screens' instance while the returned object lives.
std::unique_ptr<SignInServices> wireSignIn(const StartupParts &parts, AuthProvider &auth, Router &router,
    TelemetryService &telemetry, std::function<void(const QString &name)> logEvent);

// Opens `location` once the player is signed in: after the redirect that
// the sign-in itself causes, so the location stays.
void openLocationWhenSignedIn(Router &router, AuthProvider *auth, const QString &location);

// The desktop learns where quorvalis:// links go; file writes and a child
// process, so off the UI thread, and a failure only logged.
void registerLinkSchemeInBackground();

} // namespace quorvalis
