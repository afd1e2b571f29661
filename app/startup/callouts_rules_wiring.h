#pragma once

// The callouts editor's timed prompts and conditional rules tabs: their
// controllers read and change the player's callouts through the app's
// callouts provider.

namespace quorvalis {

struct ScreenInputs;
struct StartupParts;

void installCalloutsRulesCollaborators(const StartupParts &parts, const ScreenInputs &inputs);

} // namespace quorvalis
