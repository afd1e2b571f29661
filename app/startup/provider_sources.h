#pragma once

// Where the providers' data comes from in this build: the coach's callouts
// through its own client, the diagnostics page's repository over the
// coach's files, and the public account check over the backend.

#include "presentation/providers/app_providers.h"

namespace quorvalis {

struct StartupParts;

AppProviders::Sources providerSources(const StartupParts &parts);

} // namespace quorvalis
