#pragma once

// The coached session and the goals: the goal-setting provider gets the
// coach, the game and the window's hibernation it drives, and the webhook
// server gets the provider's handlers.

namespace quorvalis {

class AppProviders;
struct CoachWiring;
struct GameWiring;
struct StartupParts;

// Makes the goal-setting provider now rather than when the goals tab first
// asks: the coach comes up at the first sign-in of the run, and its
// handlers take the webhooks.
void wireSession(const StartupParts &parts, AppProviders &providers, CoachWiring &coach, GameWiring &game);

} // namespace quorvalis
