/*
 * Gathers the callouts provider, the app's dialogs and the clock into one struct and installs it
 * through a static call.
 */
#include "startup/callouts_builtin_wiring.h"

#include "presentation/providers/app_providers.h"
#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/screens/coach_callouts/builtin/builtin_callouts_controller.h"
#include "startup/screens_wiring.h"
#include "startup/startup_parts.h"

namespace quorvalis {

void installBuiltinCalloutsCollaborators(const StartupParts &parts, const ScreenInputs &inputs)
{
    BuiltinCalloutsCollaborators c;
    c.provider = inputs.providers.coachCalloutsProvider();
    c.useAppDialogs();
    // Only the address is handed over, so the clock has to outlive its users.
    c.clock = &parts.clock;
    BuiltinCalloutsCollaborators::install(std::move(c));
}

} // namespace quorvalis
