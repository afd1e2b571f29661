/*
 * Maps a layout width to a breakpoint and keeps the last measured size in one shared object, which
 * signals a new size and, separately, a changed breakpoint.
 */
#include "core/utils/responsive.h"

#include <cmath>

namespace quorvalis {

ResponsiveUtil::ResponsiveUtil(QObject *parent) : QObject(parent)
{ }

ResponsiveUtil &ResponsiveUtil::instance()
{
    static ResponsiveUtil util;
    return util;
}

ResponsiveUtil::ResponsiveBreakpoint ResponsiveUtil::breakpointFor(double w)
{
    // Comparisons with NaN are false, so without this test a NaN width would fall through to
    // fourK.
    if (std::isnan(w) || w < 600)
        return ResponsiveBreakpoint::mobile;
    if (w < 1200)
        return ResponsiveBreakpoint::tablet;
    if (w < 1600)
        return ResponsiveBreakpoint::desktop;
    if (w < 3840)
        return ResponsiveBreakpoint::largeDesktop;
    return ResponsiveBreakpoint::fourK;
}

void ResponsiveUtil::init(double maxWidth, double maxHeight)
{
    const QSizeF size(maxWidth, maxHeight);
    if (size == m_size)
        return;
    // Taken before m_size changes, since breakpoint() is computed from it: 1190 to 1210 emits both
    // signals, 1210 to 1300 only sizeChanged.
    const ResponsiveBreakpoint before = breakpoint();
    m_size = size;
    Q_EMIT sizeChanged();
    if (breakpoint() != before)
        Q_EMIT breakpointChanged();
}

} // namespace quorvalis
