#pragma once

// The callouts editor page and the views its tabs share: the page's guard
// over the editor's provider and the router, the voice preview over the
// coach's controls, and the tabs' first-load state.

namespace quorvalis {

struct ScreenInputs;
struct StartupParts;

void installCalloutsScreenCollaborators(const StartupParts &parts, const ScreenInputs &inputs);

} // namespace quorvalis
