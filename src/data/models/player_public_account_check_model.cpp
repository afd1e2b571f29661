/*
 * Reads the answer of a public account check and stores or restores an unlock record as JSON text.
 * The two readers differ in strictness: PlayerPublicAccountCheckModel::fromJson fills gaps with
 * defaults, while PublicCheckUnlock::tryParse gives nothing unless the status and the check time
 * are both usable. Both pass the status through boundedInt.
 */
#include "data/models/player_public_account_check_model.h"

#include <algorithm>
#include <limits>

namespace quorvalis {

namespace {

// The range is tested before the cast, so 3000000000 gives no value instead of a wrapped one.
std::optional<int> boundedInt(const Json &value)
{
    const std::optional<qint64> read = asInt(value);
    if (!read || *read < std::numeric_limits<int>::min() || *read > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*read);
}

// The type test must come first, because get<bool> throws on other types. A 1 or "true" counts as
// false.
bool isExactlyTrue(const Json &value)
{
    return value.is_boolean() && value.get<bool>();
}

} // namespace

// An unusable status becomes 0. The delay is capped, not dropped: 3000000000 seconds becomes
// 2147483647, while 0 or less leaves the member at its default.
PlayerPublicAccountCheckModel PlayerPublicAccountCheckModel::fromJson(const Json &object)
{
    PlayerPublicAccountCheckModel model;
    model.status = boundedInt(jsonAt(object, "status")).value_or(0);
    model.resultType = asString(jsonAt(object, "result_type"));
    // A delay beyond the integer range still means "not before then".
    if (const std::optional<qint64> after = asInt(jsonAt(object, "refresh_after_seconds")); after && *after >= 1)
        model.refreshAfterSeconds = int(std::min<qint64>(*after, std::numeric_limits<int>::max()));
    model.refreshInProgress = isExactlyTrue(jsonAt(object, "refresh_in_progress"));
    model.retryable = isExactlyTrue(jsonAt(object, "retryable"));
    return model;
}

std::optional<PublicCheckUnlock> PublicCheckUnlock::tryParse(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const std::optional<Json> json = parseJson(text->toUtf8());
    if (!json || !json->is_object())
        return std::nullopt;
    const Json &status = jsonAt(*json, "status");
    // The extra type test accepts only JSON integers, so 200.0 and "200" are both refused here.
    const std::optional<int> value = status.is_number_integer() ? boundedInt(status) : std::nullopt;
    if (!value)
        return std::nullopt;
    const std::optional<QString> checkedAt = asString(jsonAt(*json, "checked_at"));
    if (!checkedAt)
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(*checkedAt, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    PublicCheckUnlock unlock;
    unlock.status = *value;
    unlock.resultType = asString(jsonAt(*json, "result_type"));
    // Kept in UTC: 02:00 at offset +02:00 is stored as 00:00. Text without an offset is taken as
    // local time by Qt before the conversion.
    unlock.checkedAt = time.toUTC();
    return unlock;
}

Json PublicCheckUnlock::toJson() const
{
    Json json = Json::object();
    json["status"] = status;
    if (resultType)
        json["result_type"] = toStdString(*resultType);
    // Written in the format tryParse reads, with milliseconds, so the stored time survives a round
    // trip.
    json["checked_at"] = toStdString(checkedAt.toUTC().toString(Qt::ISODateWithMs));
    return json;
}

} // namespace quorvalis
