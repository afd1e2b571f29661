#pragma once

// The services that start together once the store is open: the icon and
// item tables and the three updaters. One failing degrades that service
// only.

#include "startup/startup_steps.h"

namespace quorvalis {

// Names one grouped initialisation that then fails as a real failure would
// (logged, app_errors.log, reported, that service degraded), so the
// degraded path can be seen from outside the process.
inline constexpr auto kFailInitForTesting = "QUORVALIS_FAIL_INIT_FOR_TESTING";

QList<GroupedInitialisation> productionGroupedInitialisations();

} // namespace quorvalis
