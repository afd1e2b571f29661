#pragma once

// The callouts editor's built-in tab: its controller gets the callouts
// state holder, the app's dialogs and the clock.

namespace quorvalis {

struct ScreenInputs;
struct StartupParts;

void installBuiltinCalloutsCollaborators(const StartupParts &parts, const ScreenInputs &inputs);

} // namespace quorvalis
