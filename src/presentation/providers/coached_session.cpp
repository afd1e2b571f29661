/*
 * Checks a match-end payload and turns it into a CoachedMatch. malformedReason() and
 * statsRejectionReason() each answer a reason text or none, and fromPayload() reads the fields
 * without calling either. Both the result check and the field reading treat null and
 * whitespace-only text as blank, so they agree on when "Win" stands in for "result".
 */
#include "presentation/providers/coached_session.h"

#include "core/services/coach/live_match_gate.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace quorvalis {

namespace {
// Only null and whitespace-only strings are blank; false and 0 count as values.
bool isBlank(const Json &value)
{
    if (value.is_null())
        return true;
    if (value.is_string())
        return toQString(value.get<std::string>()).trimmed().isEmpty();
    return false;
}

// Accepts integers, floats and numeric strings: 12.9 gives 12 and "-3.7" gives -3. Null, booleans
// and text that is no number give 0, whereas a number too large for an int throws.
int wholeNumber(const Json &object, std::string_view key)
{
    const Json &value = jsonAt(object, key);
    if (value.is_number_integer()) {
        // Caps large unsigned values at the qint64 maximum, since a plain conversion could turn
        // them negative. The capped value still fails the int check below.
        const auto number = value.is_number_unsigned()
            ? qint64(std::min<quint64>(value.get<quint64>(), quint64(std::numeric_limits<qint64>::max())))
            : value.get<qint64>();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            throw std::invalid_argument(std::string(key) + " out of range");
        return int(number);
    }
    if (value.is_number_float()) {
        // Truncates before the range check, so 2147483647.9 still fits as 2147483647.
        const double number = std::trunc(value.get<double>());
        if (!std::isfinite(number) || number < double(std::numeric_limits<int>::min())
            || number > double(std::numeric_limits<int>::max()))
            throw std::invalid_argument(std::string(key) + " out of range");
        return int(number);
    }
    if (value.is_string()) {
        bool ok = false;
        const double number = toQString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(number) && std::abs(number) <= double(std::numeric_limits<int>::max()))
            return int(std::trunc(number));
        if (ok)
            throw std::invalid_argument(std::string(key) + " out of range");
    }
    return 0;
}

// A boolean becomes "win" or "loss", a string passes unchanged, and other values become their JSON
// text, so 1 gives "1".
QString textOf(const Json &value)
{
    if (value.is_string())
        return toQString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("win") : QStringLiteral("loss");
    if (value.is_null())
        return {};
    return toQString(value.dump());
}
} // namespace

std::optional<QString> CoachedMatch::malformedReason(const Json &payload)
{
    if (webhookMatchId(payload).isEmpty())
        return QStringLiteral("missing match_id");
    if (!jsonAt(payload, "session_data").is_object())
        return QStringLiteral("missing session_data");
    return std::nullopt;
}

std::optional<QString> CoachedMatch::statsRejectionReason(const Json &payload)
{
    const Json &data = jsonAt(payload, "session_data");
    if (asString(jsonAt(data, "status")) == QStringLiteral("recovered_after_restart"))
        return QStringLiteral("status=recovered_after_restart");
    const Json &win = jsonAt(data, "Win");
    // A "Win" of false is a known loss, not a missing result.
    const bool hasWin = win.is_boolean() || !isBlank(win);
    if (isBlank(jsonAt(data, "result")) && !hasWin)
        return QStringLiteral("no result");
    return std::nullopt;
}

CoachedMatch CoachedMatch::fromPayload(const Json &payload)
{
    const Json &data = jsonAt(payload, "session_data");
    CoachedMatch match;
    match.payload = payload;
    match.matchId = webhookMatchId(payload);
    match.heroId = wholeNumber(data, "hero_id");
    if (const std::optional<QString> role = asString(jsonAt(data, "role")); role && !role->isEmpty())
        match.role = *role;
    // Falls back to "game_time" only when "duration_seconds" is null; a duration of 0 is kept.
    match.durationSeconds = jsonAt(data, "duration_seconds").is_null() ? wholeNumber(data, "game_time")
                                                                       : wholeNumber(data, "duration_seconds");
    // A non-blank "result" takes precedence: "result" of " " with "Win" true gives "win".
    match.result = isBlank(jsonAt(data, "result")) ? textOf(jsonAt(data, "Win")) : textOf(jsonAt(data, "result"));
    match.kills = wholeNumber(data, "kills");
    match.deaths = wholeNumber(data, "deaths");
    match.assists = wholeNumber(data, "assists");
    return match;
}

} // namespace quorvalis
