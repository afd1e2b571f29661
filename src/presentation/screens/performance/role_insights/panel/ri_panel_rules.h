#pragma once

// The role insights panel's rules as plain functions: the header's texts,
// the coaching list's columns, the locked role's texts and padlock, the role
// card's figures and the mini goals tracker's tags, tones and footers. The
// views only draw what these give.

#include "presentation/screens/performance/role_insights/records/ri_records.h"
#include "presentation/screens/performance/skin/perf_skin.h"

#include <QPainterPath>
#include <QSizeF>
#include <QString>

#include <utility>
#include <vector>

namespace quorvalis {

// "Profile · 50-game window".
QString riPanelEyebrow(qint64 window);
// The player name, " · " and the rank name, upper-cased.
QString riPanelPlayerLine(const QString &playerName, const QString &rankName);
// "Soft Support · 12".
QString riRoleTabLabel(RiRole role, qint64 games);
// "Performance · 7", "All stats · 19".
QString riModeLabel(RiViewMode mode, qint64 count);

// 3 columns from 880 px, 2 from 620 px, else 1; never more than the rows
// (0 without rows). A width that is not a number counts as narrow.
int riCoachingColumnCount(qreal width, int rows);
// Each column's rows as [first, end): the first column fills first, so a
// column can stay empty (4 rows in 3 columns give 2, 2 and 0).
std::vector<std::pair<int, int>> riCoachingColumns(int rows, qreal width);

// "Mid insights locked".
QString riLockedTitle(RiRole role);
// The count sentence, the unlock rule and what is left to play.
QString riLockedBody(RiRole role, qint64 games, qint64 minGames, qint64 window);
// games / minGames clamped to 0..1; 0 when minGames is below 1.
qreal riLockedMeterValue(qint64 games, qint64 minGames);
// The padlock stroked on a box of `size`: shackle, body and keyhole, in a
// unit of width / 48.
QPainterPath riLockPath(QSizeF size);
// The arrow after a benchmark link: a diagonal and its head, up and right.
QPainterPath riOutwardArrowPath(QSizeF size);

// The share caption: "matches" alone without a total, else "of ", the total
// and " matches" (the total in its own number style).
struct RiShareCaption
{
    QString prefix;
    QString number;
    QString suffix;
};
RiShareCaption riShareCaption(qint64 totalMatches);
// One decimal and "%".
QString riWinRateText(double winRate);
// Radiant from 50, dire below (and for a rate that is not a number).
PerfTone riWinRateTone(double winRate);

// The tracker heading's tag: "7 OF 10 GAMES" while running, "2 OF 3
// CLEARED" when complete, empty otherwise.
QString riTrackerTag(RiMiniGoalsState state, qint64 runGames, qint64 runLength, const std::vector<RiMiniGoal> &goals);

struct RiGoalProgress
{
    PerfTone tone = PerfTone::neutral;
    // Empty for none.
    QString footer;
};
// A goal's tone and footer: only a goal still open, with a played match,
// hits still needed and games left gets a footer; one needing every game
// left is warn.
RiGoalProgress riGoalProgress(const RiMiniGoal &goal, qint64 runGames, qint64 runLength);
// The run length when at least 1, else the results recorded.
int riTickCount(qint64 runLength, qsizetype results);

} // namespace quorvalis
