/*
 * Turns Unix seconds into local time and date texts, and minutes:seconds texts into short
 * durations. The three date methods go through localTime for the range check and usEnglish for the
 * names, so the system locale has no say in the result. Durations never throw: a text whose
 * numbers cannot be read is handed back.
 */
#include "core/utils/date_formatter.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <stdexcept>

namespace quorvalis {

namespace {

constexpr qint64 kMaxDays = 100'000'000;
constexpr qint64 kSecondsPerDay = 86'400;

QDateTime localTime(qint64 unixSeconds)
{
    // The limit is 8,640,000,000,000 seconds either way, and both ends are still accepted.
    if (unixSeconds > kMaxDays * kSecondsPerDay || unixSeconds < -kMaxDays * kSecondsPerDay)
        throw std::out_of_range("unix time out of range");
    return QDateTime::fromSecsSinceEpoch(unixSeconds);
}

const QLocale &usEnglish()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

std::optional<qint64> parseWhole(const QString &piece)
{
    bool ok = false;
    // Clears ok for an empty piece, for letters and for numbers beyond 64 bits.
    const qint64 value = piece.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

QString DateFormatter::formatUnixTime(qint64 unixSeconds)
{
    return usEnglish().toString(localTime(unixSeconds), QStringLiteral("hh:mm AP"));
}

QString DateFormatter::formatUnixDate(qint64 unixSeconds)
{
    return usEnglish().toString(localTime(unixSeconds), QStringLiteral("d MMM yyyy"));
}

QString DateFormatter::formatUnixToDayMonthNameYear(qint64 unixSeconds)
{
    // Qt has no unpadded-year pattern letter, so the year is appended as a number.
    const QDateTime moment = localTime(unixSeconds);
    return usEnglish().toString(moment, QStringLiteral("d MMM ")) + QString::number(moment.date().year());
}

QString DateFormatter::formatDurationString(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QStringList pieces = text.split(QLatin1Char(':'));
    if (pieces.size() < 2)
        return text;
    const auto minutes = parseWhole(pieces.at(0));
    const auto seconds = parseWhole(pieces.at(1));
    if (!minutes || !seconds)
        return text;
    if (*minutes == 0 && *seconds == 0)
        return QStringLiteral("0s");
    if (*minutes == 0)
        return QStringLiteral("%1s").arg(*seconds);
    if (*seconds == 0)
        return QStringLiteral("%1m").arg(*minutes);
    // Going through numbers drops leading zeros: "03:07" becomes "3m 7s".
    return QStringLiteral("%1m %2s").arg(*minutes).arg(*seconds);
}

} // namespace quorvalis
