#pragma once

// The text rules of a goal card: how focus areas and reasons read, how a
// role title becomes the role key the servers use, and the small number
// texts of the hero tiles.

#include <QString>

#include <stdexcept>

namespace quorvalis {

// A spaced dash between two words becomes a sentence break: "Farm — stack"
// reads "Farm. Stack"; no full stop is added after ".!?:;,".
QString goalCopyWithoutDashes(const QString &text);

struct GoalFocusVerdict
{
    QString lead;
    QString rest;

    // The lead sentence (up to its first ".", "!" or "?" followed by white
    // space) and what follows the white space; the whole text is the lead
    // when there is no such break.
    static GoalFocusVerdict split(const QString &text);
    // The verdict of one focus area as the card shows it: identifiers made
    // readable, the dash rule, then the split.
    static GoalFocusVerdict forFocusArea(const QString &area);

    friend bool operator==(const GoalFocusVerdict &, const GoalFocusVerdict &) = default;
};

class UnknownRoleTitleError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// " Soft Support " -> "soft_support"; throws UnknownRoleTitleError
// "Unknown role title after normalize: <text>" for anything that is not one
// of the five role keys after trimming, lower-casing and joining words by "_".
QString mapUiRoleToApiRoleKey(const QString &title);

// A win rate as a tile's tag: rounded, halves away from zero, then "%".
QString goalWinRateTag(double winRate);
// A comfort hero's tooltip line: "12M / 49.5%".
QString goalHeroStatsLine(qint64 gamesPlayed, double winRate);

} // namespace quorvalis
