/*
 * Wires an animation to a callback without starting it. Both connections belong to context, so
 * they end with it; a second call on the same animation would report every step twice.
 */
#include "presentation/widgets/charts/chart_motion.h"

namespace quorvalis {

void setUpChartMotion(QVariantAnimation &motion, int durationMs, QObject *context, std::function<void(qreal)> step)
{
    motion.setStartValue(0.0);
    motion.setEndValue(1.0);
    motion.setDuration(durationMs);
    motion.setEasingCurve(QEasingCurve::Linear);
    QObject::connect(&motion, &QVariantAnimation::valueChanged, context,
        [step](const QVariant &value) { step(value.toReal()); });
    QObject::connect(&motion, &QVariantAnimation::finished, context, [step] { step(1); });
}

} // namespace quorvalis
