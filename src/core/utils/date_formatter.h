#pragma once

#include <QString>

namespace quorvalis {

// Dates and durations as the screens show them: the machine's local time
// zone with English (United States) month names and AM/PM markers, whatever
// the system locale is.
class DateFormatter
{
public:
    // Unix times (whole seconds) within 100,000,000 days of 1970 are accepted;
    // others throw std::out_of_range.
    static QString formatUnixTime(qint64 unixSeconds); // "07:05 PM"
    static QString formatUnixDate(qint64 unixSeconds); // "5 Mar 2024"
    static QString formatUnixToDayMonthNameYear(qint64 unixSeconds); // "5 Mar 2024", year unpadded

    // "12:34" -> "12m 34s", "0:05" -> "5s", "3:00" -> "3m", "0:00" -> "0s";
    // texts that are not minutes:seconds come back unchanged.
    static QString formatDurationString(const QString &text);
};

} // namespace quorvalis
