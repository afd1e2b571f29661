/*
 * Tests the inputs from top to bottom and returns the first destination that applies, so the order
 * of the tests is itself the rule. It gives one step at a time; the router calls it again with the
 * new path until nothing is returned.
 */
#include "core/navigation/redirect_rules.h"

#include "core/navigation/app_routes.h"

namespace quorvalis {

std::optional<QString> redirectFor(const RedirectInputs &in)
{
    const QString profile = QString::fromLatin1(routes::kPerformanceProfile);
    const QString eula = QString::fromLatin1(routes::kEula);
    const QString gsiSetup = QString::fromLatin1(routes::kGsiSetup);
    const bool onConsent = in.path == eula;
    const bool onGsiSetup = in.path == gsiSetup;
    const bool onSignIn = in.path == QLatin1String(routes::kLogin) || in.path == QLatin1String(routes::kManualAuth);

    if (in.authInitializing)
        return std::nullopt;
    if (in.signedIn && in.reconsentRequired && !onConsent)
        return eula;
    if (in.signedIn && onSignIn) {
        if (!in.consentGiven)
            return eula;
        if (!in.gsiConfigured)
            return gsiSetup;
        return profile;
    }
    if (!in.signedIn && !onSignIn)
        return QString::fromLatin1(routes::kLogin);
    // Here the player is either signed in on the consent page or signed out on a sign-in page.
    // Staying keeps the consentGiven tests below from moving them on while consent is due again.
    if (in.reconsentRequired)
        return std::nullopt;
    if (in.signedIn && !in.consentGiven && !onConsent)
        return eula;
    if (in.consentGiven && onConsent)
        return in.gsiConfigured ? profile : gsiSetup;
    if (in.consentGiven && !in.gsiConfigured && !onGsiSetup)
        return gsiSetup;
    if (in.gsiConfigured && onGsiSetup && !in.gsiSetupSucceeded)
        return in.signedIn ? profile : QString::fromLatin1(routes::kLogin);
    return std::nullopt;
}

} // namespace quorvalis
