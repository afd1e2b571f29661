#pragma once

// The redirect function that keeps the player on the sign-in, consent and
// GSI set-up screens until each step is done. Pure: the router gathers the
// inputs from the providers and the store on every navigation and refresh.

#include <QString>

#include <optional>

namespace quorvalis {

struct RedirectInputs
{
    bool authInitializing = false; // the auth state is `initializing`
    bool signedIn = false; // the auth state is `authenticated`
    bool consentGiven = false; // for the signed-in Steam id
    bool gsiConfigured = false;
    bool reconsentRequired = false;
    bool gsiSetupSucceeded = false; // the GSI set-up provider shows `success`
    QString path; // the matched location's path
};

// The location to go to instead, or nothing to stay.
std::optional<QString> redirectFor(const RedirectInputs &in);

} // namespace quorvalis
