#pragma once

// The settings page and its sections: each section's controller gets the
// services it reads and writes here, once, before the shell can load the
// page.

namespace quorvalis {

struct ScreenInputs;
struct StartupParts;

void installSettingsCollaborators(const StartupParts &parts, const ScreenInputs &inputs);

} // namespace quorvalis
