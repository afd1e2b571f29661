/*
 * Reads the mini goals reply and judges how each goal stands. Bytes go through readMiniGoalsJson,
 * then MiniGoalsDocument::fromJson builds the rules and the runs of each role. A caller takes a
 * run from latestRunFor and passes the document's rules to its methods, because a run does not
 * hold them. Outcomes are counted afresh from the matches on each call, so no stored tally can go
 * stale.
 */
#include "data/models/mini_goals/mini_goals_models.h"

#include "data/models/model_format_error.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace quorvalis {

namespace {

// Absent and null give the default; so does a count below one, which would
// make every goal achieved or every run complete at once.
int ruleValue(const Json &rules, const char *key, int fallback)
{
    const Json &value = jsonAt(rules, key);
    if (value.is_null())
        return fallback;
    if (!value.is_number())
        throw ModelFormatError(QStringLiteral("mini goals rule %1 is not a number").arg(QLatin1String(key)));
    // Cut before the test, so 0.5 becomes 0 and takes the default while 5.9 becomes 5.
    const double number = std::trunc(value.get<double>());
    // Written as a negation so that NaN would take the default too.
    if (!(number >= 1))
        return fallback;
    // Capped before the cast, because converting a double beyond int range is undefined.
    return number >= double(INT_MAX) ? INT_MAX : int(number);
}

} // namespace

// The two rules are read independently, so a bad count in one leaves the other as sent.
MiniGoalRules MiniGoalRules::fromJson(const Json *json)
{
    MiniGoalRules rules;
    if (!json || !json->is_object())
        return rules;
    rules.runLength = ruleValue(*json, "run_length", kDefaultRunLength);
    rules.hitsToAchieve = ruleValue(*json, "hits_to_achieve", kDefaultHitsToAchieve);
    return rules;
}

MiniGoalMatch MiniGoalMatch::fromJson(const Json &json)
{
    MiniGoalMatch match;
    const Json &hits = jsonAt(json, "hits");
    if (!hits.is_object())
        return match;
    match.hits.reserve(hits.size());
    for (const auto &[key, value] : hits.items()) {
        // A value that is not a boolean, such as 1 or null, keeps its key with an unknown hit.
        match.hits.emplace_back(
            toQString(key), value.is_boolean() ? std::optional<bool>(value.get<bool>()) : std::nullopt);
    }
    return match;
}

std::optional<bool> MiniGoalMatch::hitFor(const QString &goal) const
{
    const auto it = std::find_if(hits.cbegin(), hits.cend(), [&goal](const auto &hit) { return hit.first == goal; });
    // Absent and unknown look the same to the caller, and neither counts as a hit.
    return it == hits.cend() ? std::nullopt : it->second;
}

MiniGoalRun MiniGoalRun::fromJson(const Json &json)
{
    MiniGoalRun run;
    const Json &goals = jsonAt(json, "goals");
    if (goals.is_array()) {
        for (const Json &goal : goals)
            run.goals.append(jsonValueText(goal));
    }
    const Json &matches = jsonAt(json, "matches");
    if (matches.is_array()) {
        for (const Json &match : matches) {
            // Skipped entries do not count as games played, but an object without "hits" does, and
            // it is a hit for no goal.
            if (match.is_object())
                run.matches.push_back(MiniGoalMatch::fromJson(match));
        }
    }
    return run;
}

bool MiniGoalRun::isComplete(const MiniGoalRules &rules) const
{
    return gamesPlayed() >= rules.runLength;
}

int MiniGoalRun::gamesLeft(const MiniGoalRules &rules) const
{
    // With 12 matches in a run of 10 the difference is -2 and the result 0. The inner max keeps
    // the upper bound from dropping below 0 for rules filled in by hand, where clamp would be
    // undefined.
    return std::clamp(rules.runLength - gamesPlayed(), 0, std::max(rules.runLength, 0));
}

int MiniGoalRun::hitsFor(const QString &goal) const
{
    // Comparing the optional with true leaves out both unknown and false.
    return int(std::count_if(
        matches.cbegin(), matches.cend(), [&goal](const MiniGoalMatch &match) { return match.hitFor(goal) == true; }));
}

// With 10 matches and 5 hits needed, one hit after 6 matches is still in progress, since 1 + 4
// reaches 5. After 7 it is missed, since 1 + 3 gives 4.
MiniGoalOutcome MiniGoalRun::outcomeFor(const QString &goal, const MiniGoalRules &rules) const
{
    // Held in 64 bits so the sum below cannot overflow, as a rule may be as large as INT_MAX.
    const qint64 hits = hitsFor(goal);
    if (hits >= rules.hitsToAchieve)
        return MiniGoalOutcome::achieved;
    // Even a hit in every match left would not reach the goal.
    if (hits + gamesLeft(rules) < rules.hitsToAchieve)
        return MiniGoalOutcome::missed;
    return MiniGoalOutcome::inProgress;
}

bool MiniGoalsDocument::isDocument(const Json &json)
{
    // Only the presence of "schema_version" matters; its value is not read, so even null passes.
    return json.is_object() && json.contains("schema_version") && jsonAt(json, "roles").is_object();
}

MiniGoalsDocument MiniGoalsDocument::fromJson(const Json &json)
{
    if (!isDocument(json))
        throw ModelFormatError(QStringLiteral("not a mini-goals document"));
    MiniGoalsDocument document;
    const Json &rules = jsonAt(json, "rules");
    document.rules = MiniGoalRules::fromJson(&rules);
    for (const auto &[role, value] : jsonAt(json, "roles").items()) {
        // A role whose value is not an array is dropped, while one with an empty array is kept
        // without runs.
        if (!value.is_array())
            continue;
        std::vector<MiniGoalRun> runs;
        runs.reserve(value.size());
        for (const Json &run : value) {
            if (run.is_object())
                runs.push_back(MiniGoalRun::fromJson(run));
        }
        document.roles.emplace_back(toQString(role), std::move(runs));
    }
    return document;
}

// Latest means last in the array; no date is compared. The pointer leads into this document and is
// invalid once the document is gone or its roles change.
const MiniGoalRun *MiniGoalsDocument::latestRunFor(const QString &role) const
{
    const auto it
        = std::find_if(roles.cbegin(), roles.cend(), [&role](const auto &entry) { return entry.first == role; });
    if (it == roles.cend() || it->second.empty())
        return nullptr;
    return &it->second.back();
}

Json readMiniGoalsJson(const QByteArray &bytes)
{
    // Measured before trimming, so surrounding blanks count toward the cap. Exactly 4194304 bytes
    // still pass.
    if (bytes.size() > kMaxMiniGoalsDocumentBytes)
        throw ModelFormatError(QStringLiteral("mini goals reply of %1 bytes is over the %2-byte cap")
                                   .arg(bytes.size())
                                   .arg(kMaxMiniGoalsDocumentBytes));
    const QByteArray trimmed = bytes.trimmed();
    // The null returned here is not a document, so MiniGoalsDocument::fromJson throws if it is
    // handed on unchecked.
    if (trimmed.isEmpty())
        return Json();
    QString error;
    // The depth is counted on the bytes before any value is built.
    std::optional<Json> value = parseJson(trimmed, &error);
    if (!value)
        throw ModelFormatError(QStringLiteral("mini goals reply is not JSON: ") + error);
    // Moves the value out of the optional, where returning it plainly would copy the whole tree.
    return std::move(*value);
}

QString miniGoalOutcomeText(MiniGoalOutcome outcome)
{
    switch (outcome) {
    case MiniGoalOutcome::achieved:
        return QStringLiteral("MiniGoalOutcome.achieved");
    case MiniGoalOutcome::inProgress:
        return QStringLiteral("MiniGoalOutcome.inProgress");
    case MiniGoalOutcome::missed:
        return QStringLiteral("MiniGoalOutcome.missed");
    }
    return QString();
}

} // namespace quorvalis
