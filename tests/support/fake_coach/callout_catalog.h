#pragma once

// The coach's "/callout_catalog": the catalog, fact catalog and capabilities
// it advertises. The scenario's "callout_catalog" object shapes the reply:
// "status" (default "success"), "catalog", "fact_catalog", "capabilities"
// (each left out when absent), "http_status" (default 200) and "refuse"
// (close the connection without an answer).

#include "scenario.h"
#include "strict_http_server.h"

namespace fakecoach {

HttpReply calloutCatalogReply(const Scenario &scenario);

} // namespace fakecoach
