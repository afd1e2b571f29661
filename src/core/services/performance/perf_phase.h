#pragma once

#include <QString>

namespace quorvalis {

// The window's phase as the monitor accounts time and frames to it.
enum class PerfPhase {
    focused,
    unfocusedVisible,
    hidden,
};

inline constexpr int kPerfPhaseCount = 3;

// "focused", "unfocused" or "hidden": the phase wherever it is written.
QString perfPhaseText(PerfPhase phase);

} // namespace quorvalis
