#pragma once

// The player's mini goals: per role, runs of a fixed number of matches that
// each name a few statistics to hit. A malformed run or match is skipped; a
// non-numeric rule or a wrong top-level shape makes the whole document
// unreadable.

#include "core/utils/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quorvalis {

enum class MiniGoalOutcome { achieved, inProgress, missed };

struct MiniGoalRules
{
    static constexpr int kDefaultRunLength = 10;
    static constexpr int kDefaultHitsToAchieve = 5;

    int runLength = kDefaultRunLength;
    int hitsToAchieve = kDefaultHitsToAchieve;

    // Null or a non-object gives the defaults, and so does a rule that is
    // absent, null or below 1. Throws ModelFormatError for a rule of any
    // other kind than a number.
    static MiniGoalRules fromJson(const Json *json);
    friend bool operator==(const MiniGoalRules &, const MiniGoalRules &) = default;
};

struct MiniGoalMatch
{
    // Goal key to whether it was hit; none: the service does not know.
    std::vector<std::pair<QString, std::optional<bool>>> hits;

    static MiniGoalMatch fromJson(const Json &json);
    // None also when the goal is absent.
    std::optional<bool> hitFor(const QString &goal) const;
    friend bool operator==(const MiniGoalMatch &, const MiniGoalMatch &) = default;
};

struct MiniGoalRun
{
    QStringList goals;
    std::vector<MiniGoalMatch> matches;

    static MiniGoalRun fromJson(const Json &json);
    int gamesPlayed() const { return int(matches.size()); }
    bool isComplete(const MiniGoalRules &rules) const;
    // Clamped to 0 .. the run length.
    int gamesLeft(const MiniGoalRules &rules) const;
    // Matches whose hit for the goal is exactly true.
    int hitsFor(const QString &goal) const;
    MiniGoalOutcome outcomeFor(const QString &goal, const MiniGoalRules &rules) const;
    friend bool operator==(const MiniGoalRun &, const MiniGoalRun &) = default;
};

struct MiniGoalsDocument
{
    // Role key to its runs, in document order.
    std::vector<std::pair<QString, std::vector<MiniGoalRun>>> roles;
    MiniGoalRules rules;

    // Whether the object is a mini-goals document at all: "schema_version"
    // present and an object under "roles".
    static bool isDocument(const Json &json);
    // Throws ModelFormatError when it is not one or its rules are unreadable.
    static MiniGoalsDocument fromJson(const Json &json);
    // None when the role is absent or has no run.
    const MiniGoalRun *latestRunFor(const QString &role) const;
    friend bool operator==(const MiniGoalsDocument &, const MiniGoalsDocument &) = default;
};

// A document holds a few runs per role; a reply past this is no document.
inline constexpr qint64 kMaxMiniGoalsDocumentBytes = 4 * 1024 * 1024;

// A reply body as a JSON value, its size and nesting checked on the bytes
// before anything is parsed; a blank body is null. Throws ModelFormatError
// for bytes over the caps or that are no JSON (a number beyond a double's
// range included).
Json readMiniGoalsJson(const QByteArray &bytes);

// "MiniGoalOutcome." and the member's name.
QString miniGoalOutcomeText(MiniGoalOutcome outcome);

} // namespace quorvalis
