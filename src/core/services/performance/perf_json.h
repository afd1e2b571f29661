#pragma once

// The number forms of the monitor's JSON: figures to one decimal, ratios to
// three (halves away from zero), times as UTC ISO-8601 text.

#include <QDateTime>
#include <QString>

#include <cmath>

namespace quorvalis {

double perfRound1(double value);
double perfRound3(double value);
// "YYYY-MM-DDTHH:MM:SS.mmmZ".
QString perfUtcIsoText(const QDateTime &time);

} // namespace quorvalis
