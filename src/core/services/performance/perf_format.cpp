/*
 * Formats figures as fixed-point text. The other functions pass their values through perfFixed(),
 * so a change there reaches milliseconds, megabytes and percentages alike.
 */
#include "core/services/performance/perf_format.h"

namespace quorvalis {

QString perfFixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString fmtMs(double ms)
{
    return perfFixed(ms, 1);
}

QString fmtMb(double mb)
{
    return perfFixed(mb, 0);
}

QString fmtPctValue(std::optional<double> pct, int decimals)
{
    if (!pct)
        return QStringLiteral("—");
    return perfFixed(*pct, decimals) + u'%';
}

QString fmtRatio(double ratio)
{
    return perfFixed(ratio * 100.0, 1) + u'%';
}

} // namespace quorvalis
