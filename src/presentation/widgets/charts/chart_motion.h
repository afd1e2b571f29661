#pragma once

// A line chart's move to a new data set: the animation runs from 0 to 1
// over the given time, linearly, and reports every step, then 1 once more
// when it has finished (also when it ends early), so the chart always comes
// to rest at the new data.

#include <QObject>
#include <QVariantAnimation>

#include <functional>

namespace quorvalis {

void setUpChartMotion(QVariantAnimation &motion, int durationMs, QObject *context, std::function<void(qreal)> step);

} // namespace quorvalis
