#pragma once

// The number texts of the monitor's screen and of its text report: fixed
// decimals are the nearest fixed-point text of the value, without grouping.

#include <QString>

#include <optional>

namespace quorvalis {

QString perfFixed(double value, int decimals);
// Exactly one decimal (12 reads 12.0).
QString fmtMs(double ms);
// No decimals (1499.6 reads 1500).
QString fmtMb(double mb);
// "—" when absent; else `decimals` decimals and "%".
QString fmtPctValue(std::optional<double> pct, int decimals = 1);
// The ratio as a percentage with one decimal (0.125 reads 12.5%).
QString fmtRatio(double ratio);

} // namespace quorvalis
