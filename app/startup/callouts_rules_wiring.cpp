/*
 * Hands the callouts provider and the clock's address to the tab controller through a static call;
 * both have to stay alive while controllers use them.
 */
#include "startup/callouts_rules_wiring.h"

#include "presentation/providers/app_providers.h"
#include "presentation/screens/coach_callouts/conditional/callouts_tab_controller.h"
#include "startup/screens_wiring.h"
#include "startup/startup_parts.h"

namespace quorvalis {

void installCalloutsRulesCollaborators(const StartupParts &parts, const ScreenInputs &inputs)
{
    CalloutsTabController::installCollaborators({ inputs.providers.coachCalloutsProvider(), &parts.clock });
}

} // namespace quorvalis
