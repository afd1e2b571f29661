/*
 * Computes the first window size in three steps: fit the aspect ratio, raise to the design size,
 * then apply the minimum.
 */
#include "core/services/window_frame/first_window_size.h"

#include <algorithm>
#include <cmath>

namespace quorvalis {

QString MonitorInfo::toString() const
{
    auto size = [](const QSizeF &s) { return QStringLiteral("Size(%1, %2)").arg(s.width()).arg(s.height()); };
    return QStringLiteral("MonitorInfo(monitor: %1, workArea: %2, scale: %3)")
        .arg(size(monitor), size(workArea))
        .arg(scale);
}

std::optional<QSize> firstWindowSizeFor(const QSizeF &workArea)
{
    using namespace window_size;
    const double W = workArea.width();
    const double H = workArea.height();
    // Written as !(x > 0) so that NaN is refused too.
    if (!(W > 0) || !(H > 0))
        return std::nullopt;
    double w = kWorkAreaFraction * W;
    double h = kWorkAreaFraction * H;
    // 2560 x 1400 gives 1996.8 x 1092, too wide, so the width becomes 1747.2.
    if (w / h > kAspectRatio)
        w = kAspectRatio * h;
    else
        h = w / kAspectRatio;
    // 1920 x 1040 gives 1297.92 x 811.2, raised to 1440 x 900.
    if (W >= kDesignSize.width() && H >= kDesignSize.height()) {
        w = std::max<double>(w, kDesignSize.width());
        h = std::max<double>(h, kDesignSize.height());
    }
    // The minimum wins even over a smaller work area: 1366 x 728 yields 1280 x 800.
    w = std::max<double>(kMinimumSize.width(), std::min(w, std::max<double>(W, kMinimumSize.width())));
    h = std::max<double>(kMinimumSize.height(), std::min(h, std::max<double>(H, kMinimumSize.height())));
    // std::round rounds halves away from zero.
    return QSize(static_cast<int>(std::round(w)), static_cast<int>(std::round(h)));
}

} // namespace quorvalis
