#pragma once

namespace quorvalis {

// Whether the window is focused, visible without the focus, or hidden; every
// figure the monitor keeps is filed under one of them.
enum class PerfPhase { focused, unfocusedVisible, hidden };

} // namespace quorvalis
