#pragma once

#include "core/theme/text_style.h"

namespace quorvalis {

// The ramp at fixed pixel sizes, for text that keeps its size when the
// window grows (dialogs, empty states, headers, score cards, the tour).
struct DsType
{
    static TextStyle small();
    static TextStyle smallTabular();
    static TextStyle body();
    static TextStyle eyebrow(std::optional<QColor> colour = std::nullopt);
    static TextStyle title();
    static TextStyle numberLg();
    static TextStyle headline();
    static TextStyle score();
    static TextStyle scoreDisplay();
};

} // namespace quorvalis
