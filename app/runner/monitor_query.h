#pragma once

// The monitor under the cursor (the primary one when the cursor is on none),
// in logical pixels.

#include "core/services/window_frame/first_window_size.h"

#include <optional>

namespace quorvalis {

std::optional<MonitorInfo> currentMonitorInfo();

} // namespace quorvalis
