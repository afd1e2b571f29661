/*
 * Works out when a refused sign-up may be tried again. parse gathers the retry header as a span in
 * seconds and the body's reset time and scope, leaving unset what it cannot read. retryAt then
 * turns these into one moment, preferring the absolute reset time to the span.
 */
#include "data/models/signup_throttle.h"

#include <QLocale>

namespace quorvalis {

namespace {

std::optional<std::chrono::seconds> parseRetryAfter(const std::optional<QString> &header, const QDateTime &now)
{
    if (!header)
        return std::nullopt;
    const QString value = header->trimmed();
    if (value.isEmpty())
        return std::nullopt;
    bool isNumber = false;
    const qlonglong seconds = value.toLongLong(&isNumber);
    // "120" gives 120 seconds; "-5" gives nothing and is not tried as a date.
    if (isNumber)
        return seconds >= 0 ? std::optional(std::chrono::seconds(seconds)) : std::nullopt;
    // An HTTP date (IMF-fixdate); the obsolete forms are not sent by the host.
    QDateTime date = QLocale::c().toDateTime(value, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    if (!date.isValid())
        return std::nullopt;
    // GMT is matched as a literal, so the parsed date counts as local time; this relabels it as
    // UTC without moving the clock reading.
    date.setTimeSpec(Qt::UTC);
    const qint64 delta = now.secsTo(date);
    if (delta < 0)
        return std::nullopt;
    return std::chrono::seconds(delta);
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

} // namespace

SignupThrottle SignupThrottle::parse(const std::optional<Json> &body, const std::optional<QString> &bodyText,
    const std::optional<QString> &retryAfterHeader, const QDateTime &now)
{
    SignupThrottle throttle;
    throttle.retryAfter = parseRetryAfter(retryAfterHeader, now);
    std::optional<Json> object = body;
    // The text is parsed only when there is no decoded body and it starts like an object, which
    // keeps HTML or plain text away from the parser.
    if (!object && bodyText && bodyText->trimmed().startsWith(u'{'))
        object = parseJson(bodyText->toUtf8());
    if (object && object->is_object()) {
        if (const auto resets = asString(jsonAt(*object, "resets_at")))
            throttle.resetsAt = parseDateTime(*resets);
        if (const auto scope = asString(jsonAt(*object, "scope")); scope && !scope->isEmpty())
            throttle.scope = scope;
    }
    return throttle;
}

std::optional<QDateTime> SignupThrottle::retryAt(const QDateTime &now) const
{
    if (resetsAt)
        return resetsAt;
    // The span counts from the `now` given to this call, not from the one given to parse.
    if (retryAfter)
        return now.toUTC().addSecs(retryAfter->count());
    return std::nullopt;
}

} // namespace quorvalis
