/*
 * Maps any number to the nearest entry of a fixed table. Snapping, labels and stepping all go
 * through indexOf, so they agree on the step, and stepping relies on the table being in ascending
 * order.
 */
#include "core/services/ui_scale/ui_scale_setting.h"

#include <cmath>

namespace quorvalis {

QString UiScaleStep::percentLabel() const
{
    // Rounding matters: 1.15 * 100 can come out just below 115, and truncation would show 114.
    return QStringLiteral("%1%").arg(std::lround(value * 100));
}

const QList<UiScaleStep> &UiScaleSetting::steps()
{
    static const QList<UiScaleStep> table = {
        { 0.9, QStringLiteral("Small") },
        { 1.0, QStringLiteral("Normal") },
        { 1.15, QStringLiteral("Large") },
        { 1.3, QStringLiteral("Larger") },
        { 1.5, QStringLiteral("Largest") },
    };
    return table;
}

int UiScaleSetting::indexOf(double x)
{
    if (!std::isfinite(x) || !(x > 0))
        return 1; // "Normal"
    int best = 0;
    double bestDistance = std::abs(steps()[0].value - x);
    for (int i = 1; i < steps().size(); ++i) {
        const double distance = std::abs(steps()[i].value - x);
        // Strictly less, so an equal distance keeps the smaller step; 1.2 goes to 1.15, not 1.3.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

double UiScaleSetting::snap(double x)
{
    return steps()[indexOf(x)].value;
}

UiScaleStep UiScaleSetting::stepFor(double x)
{
    return steps()[indexOf(x)];
}

double UiScaleSetting::larger(double x)
{
    // The last step is its own larger step, so 1.5 stays 1.5.
    return steps()[std::min<int>(indexOf(x) + 1, steps().size() - 1)].value;
}

double UiScaleSetting::smaller(double x)
{
    return steps()[std::max(indexOf(x) - 1, 0)].value;
}

} // namespace quorvalis
