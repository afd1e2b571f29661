#pragma once

#include <QDateTime>
#include <QString>

namespace quorvalis {

// UTC ISO-8601 with microseconds and a trailing "Z", as reports and events
// carry their times (the clock's resolution is milliseconds).
inline QString isoUtcMicros(const QDateTime &time)
{
    const QDateTime utc = time.toUTC();
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss."))
        + QStringLiteral("%1Z").arg(utc.time().msec() * 1000, 6, 10, QLatin1Char('0'));
}

} // namespace quorvalis
