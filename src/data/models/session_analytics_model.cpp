/*
 * Checks the shape of a finished session answer, then keeps two texts from it.
 * SessionAnalyticsModel::fromJson logs the keys, takes "result" (null or absent reads as an empty
 * object) and hands it to SessionResult::fromJson, which runs the check functions in turn before
 * it reads the id and the summary. The checks return nothing: the first part of a wrong kind
 * throws ModelFormatError and ends the read. A dotted path is passed down through them so that the
 * error names the exact place, such as game_analysis[2].stats.kda.
 */
#include "data/models/session_analytics_model.h"

#include "data/models/model_format_error.h"

#include <QLoggingCategory>
#include <QStringList>

#include <initializer_list>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcSessionParsing, "quorvalis.session.parsing")

namespace {

// Gives texts such as "session_overview.wins is not a number". Since it never returns, the callers
// go on to use the value after the check without an else branch.
[[noreturn]] void typeError(const QString &where, const char *expected)
{
    throw ModelFormatError(QStringLiteral("%1 is not %2").arg(where, QLatin1String(expected)));
}

// An empty parent stands for the root, so a top-level key gets no leading dot.
QString path(const QString &parent, const std::string &key)
{
    return parent.isEmpty() ? toQString(key) : parent + u'.' + toQString(key);
}

// Null and absent pass, as every part reader treats them as zero or empty.
void requireNumbers(const Json &object, const QString &where, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const Json &value = jsonAt(object, key);
        // A number sent as text, such as "12", is refused; nothing is converted here.
        if (!value.is_null() && !value.is_number())
            typeError(path(where, key), "a number");
    }
}

// An object, or null or absent (read as {}); anything else is a type error.
const Json &optionalObject(const Json &parent, const char *key, const QString &where)
{
    // Static because the function returns a reference, which must still be valid once the caller
    // uses it.
    static const Json empty = Json::object();
    const Json &value = jsonAt(parent, key);
    if (value.is_null())
        return empty;
    if (!value.is_object())
        typeError(path(where, key), "an object");
    return value;
}

const Json &optionalList(const Json &parent, const char *key, const QString &where)
{
    static const Json empty = Json::array();
    const Json &value = jsonAt(parent, key);
    if (value.is_null())
        return empty;
    if (!value.is_array())
        typeError(path(where, key), "a list");
    return value;
}

// For maps whose keys are not known beforehand. Unlike in requireNumbers, a null entry is refused:
// {"mid": null} under roles_played fails at session_overview.roles_played.mid.
void checkNumberMap(const Json &parent, const char *key, const QString &where)
{
    const QString mapPath = path(where, key);
    for (const auto &[name, value] : optionalObject(parent, key, where).items()) {
        if (!value.is_number())
            typeError(path(mapPath, name), "a number");
    }
}

void checkAverages(const Json &averages, const QString &where)
{
    requireNumbers(averages, where,
        { "xpm", "net_worth", "last_hits", "denies", "kills", "deaths", "assists", "kda", "kill_participation",
            "death_participation" });
}

void checkOverview(const Json &result)
{
    const QString where = QStringLiteral("session_overview");
    // The empty path makes the result itself the root, so errors start at "session_overview" and
    // not at "result".
    const Json &overview = optionalObject(result, "session_overview", QString());
    requireNumbers(overview, where, { "total_games", "wins", "losses", "win_rate", "total_duration_minutes" });
    checkNumberMap(overview, "roles_played", where);
    checkNumberMap(overview, "heroes_played", where);
}

void checkComparisons(const Json &result)
{
    const Json &list = optionalList(result, "benchmark_comparisons", QString());
    for (size_t i = 0; i < list.size(); ++i) {
        const QString where = QStringLiteral("benchmark_comparisons[%1]").arg(i);
        // A null list passes as empty, but a null element inside a list is refused.
        if (!list[i].is_object())
            typeError(where, "an object");
        requireNumbers(list[i], where, { "user_avg", "benchmark", "percentage" });
    }
}

void checkGames(const Json &result)
{
    const Json &list = optionalList(result, "game_analysis", QString());
    for (size_t i = 0; i < list.size(); ++i) {
        const QString where = QStringLiteral("game_analysis[%1]").arg(i);
        if (!list[i].is_object())
            typeError(where, "an object");
        // The same names as in checkAverages apart from death_participation, which is not checked
        // for a single game. A game without "stats" reads as an empty object and passes.
        requireNumbers(optionalObject(list[i], "stats", where), where + QStringLiteral(".stats"),
            { "xpm", "net_worth", "last_hits", "denies", "kills", "deaths", "assists", "kda", "kill_participation" });
    }
}

void checkHeroUtilization(const Json &result)
{
    const Json &heroes = jsonAt(result, "hero_utilization");
    // A value of another kind is passed over here instead of refused, so an empty list in this
    // place still reads. Once it is an object, each entry must be an object too.
    if (!heroes.is_object())
        return;
    for (const auto &[hero, entry] : heroes.items()) {
        const QString where = path(QStringLiteral("hero_utilization"), hero);
        if (!entry.is_object())
            typeError(where, "an object");
        requireNumbers(entry, where, { "games_played", "wins", "win_rate" });
        checkAverages(optionalObject(entry, "avg_performance", where), where + QStringLiteral(".avg_performance"));
    }
}

// No kind is refused: null and absent give an empty text, and other values go through
// jsonValueText.
QString textOrEmpty(const Json &object, const char *key)
{
    const Json &value = jsonAt(object, key);
    return value.is_null() ? QString() : jsonValueText(value);
}

} // namespace

SessionResult SessionResult::fromJson(const Json &result)
{
    // The checks come first, so a throw happens before any SessionResult exists.
    checkOverview(result);
    checkAverages(optionalObject(result, "session_averages", QString()), QStringLiteral("session_averages"));
    checkComparisons(result);
    checkGames(result);
    checkHeroUtilization(result);
    return { textOrEmpty(result, "session_id"), textOrEmpty(result, "llm_summary") };
}

SessionAnalyticsModel SessionAnalyticsModel::fromJson(const Json &answer)
{
    if (!answer.is_object())
        typeError(QStringLiteral("the session answer"), "an object");
    QStringList keys;
    // Only the names of the members go to the log, not their values.
    for (const auto &item : answer.items())
        keys.append(toQString(item.key()));
    const Json &result = jsonAt(answer, "result");
    qCDebug(lcSessionParsing).noquote() << QStringLiteral("[Parsing] SessionAnalyticsModel keys: [")
            + keys.join(QStringLiteral(", ")) + u']';
    qCDebug(lcSessionParsing).noquote() << QStringLiteral("[Parsing] Has result? ")
            + (result.is_null() ? QStringLiteral("false") : QStringLiteral("true"));
    return { SessionResult::fromJson(optionalObject(answer, "result", QString())) };
}

} // namespace quorvalis
