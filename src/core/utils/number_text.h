#pragma once

// Numbers as the views write them. printf, std::to_chars and QString::number
// round an exact half to even (2.5 gives "2"); figures shown to players round
// it away from zero, from the double's exact binary value, so 0.125 at two
// decimals is "0.13" while 0.1 + 0.2 at sixteen is "0.3000000000000000".

#include <QString>

namespace quorvalis {

// The mark of a figure that is missing or cannot be shown.
inline constexpr QStringView kMissingFigure = u"\u2014";

// Exactly `decimals` digits after the point (no point for 0; negative counts
// as 0), rounded half away from zero. A number below zero keeps its "-" even
// when it rounds to zero (-0.4 gives "-0"); -0.0 has none. A NaN or an
// infinity gives kMissingFigure.
QString formatFixed(double value, int decimals);

// The integer part of a real, toward zero; beyond the range of a 64-bit
// integer the nearest end of it, and 0 for a NaN.
qint64 truncateSaturated(double value);

// The nearest integer, an exact half away from zero (2.5 gives 3, -2.5 gives
// -3), saturated as truncateSaturated is; a NaN gives 0.
qint64 roundSaturated(double value);

} // namespace quorvalis
