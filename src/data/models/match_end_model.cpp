/*
 * Checks and reads the report of an ended match. A caller asks malformedReason and
 * statsRejectionReason first, because fromJson runs neither and fills gaps with defaults: an empty
 * body would still give a record, marked as a loss. The readers share one rule, that an absent or
 * null member takes its default while a numeric member of the wrong kind throws ModelFormatError.
 * The text methods then format the stored values without changing them.
 */
#include "data/models/match_end_model.h"

#include "data/models/model_format_error.h"

#include <cmath>
#include <limits>

namespace quorvalis {

namespace {

const Json &emptyObject()
{
    // Static, so the reference handed out stays valid after the call.
    static const Json empty = Json::object();
    return empty;
}

const Json &asObject(const Json &value)
{
    return value.is_object() ? value : emptyObject();
}

// The first key that is present and not null.
const Json &firstPresent(const Json &object, const char *key, const char *fallback = nullptr)
{
    // Only null moves on to the second key: "kills": null with "kill": 4 gives 4, but "kills": 0
    // with "kill": 4 stays 0.
    const Json &value = jsonAt(object, key);
    if (!value.is_null() || !fallback)
        return value;
    return jsonAt(object, fallback);
}

// Fractions are cut toward zero, so 12.9 gives 12 and -3.7 gives -3. An error names the main key
// even when the value came from the fallback key.
qint64 readInteger(const Json &object, const char *key, qint64 fallbackValue, const char *fallbackKey = nullptr)
{
    const Json &value = firstPresent(object, key, fallbackKey);
    if (value.is_null())
        return fallbackValue;
    // Unsigned first: nlohmann counts an unsigned value as an integer too.
    if (value.is_number_unsigned()) {
        // A value above the signed maximum falls through to the range error at the end instead of
        // wrapping to a negative number.
        const auto u = value.get<quint64>();
        if (u <= static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return static_cast<qint64>(u);
    } else if (value.is_number_integer()) {
        return value.get<qint64>();
    } else if (value.is_number_float()) {
        // The range is tested before the cast, since casting a double that does not fit is
        // undefined. The lower bound is inclusive because -2^63 itself fits.
        const double d = std::trunc(value.get<double>());
        // 2^63 is the first value a 64-bit integer cannot hold.
        if (std::isfinite(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return static_cast<qint64>(d);
    } else {
        throw ModelFormatError(QStringLiteral("%1 is not a number").arg(QLatin1String(key)));
    }
    throw ModelFormatError(QStringLiteral("%1 is out of range").arg(QLatin1String(key)));
}

// The value is not held to 0 to 100; any number passes through unchanged.
double readReal(const Json &object, const char *key)
{
    const Json &value = jsonAt(object, key);
    if (value.is_null())
        return 0.0;
    if (!value.is_number())
        throw ModelFormatError(QStringLiteral("%1 is not a number").arg(QLatin1String(key)));
    return value.get<double>();
}

// Only absent or null takes the fallback; an empty text stays empty.
QString readText(const Json &object, const char *key, const QString &fallback)
{
    const Json &value = jsonAt(object, key);
    return value.is_null() ? fallback : jsonValueText(value);
}

bool presentText(const Json &value)
{
    return !value.is_null() && !jsonValueText(value).trimmed().isEmpty();
}

// Anything but the two winning words counts as a loss, no text included. " WON " gives "Win".
QString normalizeResult(const std::optional<QString> &text)
{
    const QString cleaned = text.value_or(QString()).toLower().trimmed();
    return cleaned == u"win" || cleaned == u"won" ? QStringLiteral("Win") : QStringLiteral("Loss");
}

QString resolveResult(const Json &data)
{
    std::optional<QString> text;
    if (const Json &result = jsonAt(data, "result"); !result.is_null())
        text = jsonValueText(result);
    // "Win" is consulted only when "result" is absent, null or empty, so a filled "result" decides
    // even if the two disagree.
    if (!text || text->isEmpty()) {
        const Json &win = jsonAt(data, "Win");
        if (win.is_boolean())
            return win.get<bool>() ? QStringLiteral("Win") : QStringLiteral("Loss");
        if (!win.is_null())
            text = jsonValueText(win);
    }
    return normalizeResult(text);
}

// Pads but does not cut: 5 gives "05" and 100 stays "100".
QString twoDigits(qint64 value)
{
    return QString::number(value).rightJustified(2, u'0');
}

QString percentText(double value)
{
    // Rounded first, so the fixed format has no fraction left to round by a rule of its own.
    return QString::number(std::round(value), 'f', 0) + u'%';
}

} // namespace

// The id is checked first, so a body lacking both parts reports the missing id.
std::optional<QString> MatchEndModel::malformedReason(const Json &body)
{
    const Json &object = asObject(body);
    const Json &id = jsonAt(object, "match_id");
    if (id.is_null() || jsonValueText(id).trimmed().isEmpty())
        return kMissingMatchId;
    if (!jsonAt(object, "session_data").is_object())
        return kMissingSessionData;
    return std::nullopt;
}

// Keeps matches with an unknown outcome out of the statistics, since fromJson would read them as
// losses. The restart status rejects even a body that names a result.
std::optional<QString> MatchEndModel::statsRejectionReason(const Json &body)
{
    const Json &data = asObject(jsonAt(asObject(body), "session_data"));
    const Json &status = jsonAt(data, "status");
    if (status.is_string() && status.get_ref<const std::string &>() == "recovered_after_restart")
        return kRecoveredAfterRestart;
    const Json &win = jsonAt(data, "Win");
    // A boolean false counts as an outcome, because it says the match was lost.
    if (presentText(jsonAt(data, "result")) || win.is_boolean() || presentText(win))
        return std::nullopt;
    return kNoResult;
}

// The fallbacks repeat the member defaults in the header, so keep the two in step. The third key
// in some reads is a second spelling of the same value.
MatchEndModel MatchEndModel::fromJson(const Json &body)
{
    const Json &object = asObject(body);
    MatchEndModel model;
    model.matchId = readText(object, "match_id", QString());
    const Json &data = asObject(jsonAt(object, "session_data"));
    model.heroId = readInteger(data, "hero_id", 0);
    model.isRadiant = asBool(jsonAt(data, "is_radiant")).value_or(true);
    model.heroFacet = readInteger(data, "hero_facet", 1);
    model.facetSelected = readText(data, "Facet_Selected", QStringLiteral("Unknown"));
    model.result = resolveResult(data);
    model.role = readText(data, "role", QStringLiteral("Unknown"));
    model.durationSeconds = readInteger(data, "duration_seconds", 0, "game_time");
    model.date = readText(data, "date", QString());
    model.netWorth = readInteger(data, "net_worth", 0, "networth");
    model.xpm = readInteger(data, "xpm", 0);
    model.lastHits = readInteger(data, "last_hits", 0, "lasthit");
    model.denies = readInteger(data, "denies", 0);
    model.deathParticipation = readReal(data, "death_participant");
    model.sentryWards = readInteger(data, "sentry_ward", 0);
    model.observerWards = readInteger(data, "observer_ward", 0);
    model.killParticipation = readReal(data, "kill_participant");
    model.kills = readInteger(data, "kills", 0, "kill");
    model.deaths = readInteger(data, "deaths", 0, "death");
    model.assists = readInteger(data, "assists", 0, "assist");
    return model;
}

QString MatchEndModel::kdaString() const
{
    return QStringLiteral("%1/%2/%3").arg(kills).arg(deaths).arg(assists);
}

QString MatchEndModel::gameDuration() const
{
    // The remainder takes the sign of the dividend in C++, so 60 is added to keep seconds within 0
    // to 59: -5 gives 55. For 1834 the parts are 30 and 34.
    const qint64 seconds = ((durationSeconds % 60) + 60) % 60;
    return twoDigits(durationSeconds / 60) + u':' + twoDigits(seconds);
}

QString MatchEndModel::killParticipantString() const
{
    return percentText(killParticipation);
}

QString MatchEndModel::deathParticipantString() const
{
    return percentText(deathParticipation);
}

QString MatchEndModel::toString() const
{
    // One arg call fills all five places in a single pass, so a "%2" inside the match id or role
    // is not replaced.
    return QStringLiteral("MatchSession(%1: %2, %3, %4, %5)").arg(matchId, kdaString(), result, role, gameDuration());
}

} // namespace quorvalis
