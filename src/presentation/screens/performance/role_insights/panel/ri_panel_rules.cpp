/*
 * Holds the panel's wording, layout arithmetic and icon outlines as functions without state, so
 * equal arguments give equal results. Numbers from documents may be negative, huge or
 * inconsistent, so the subtractions saturate and the ranges are clamped before a text or tone is
 * chosen. The goal functions work on an already resolved goal and the run's counts, and the path
 * functions return geometry for a painter to stroke.
 */
#include "presentation/screens/performance/role_insights/panel/ri_panel_rules.h"

#include "core/utils/number_text.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>

namespace quorvalis {

namespace {

const QString kDot = QStringLiteral(" \u00B7 ");

// Counts come from a document and may be anything a 64-bit integer holds.
qint64 minus(qint64 a, qint64 b)
{
    qint64 out = 0;
    // The sign of b tells which way the result overflowed: subtracting a negative can only pass
    // the maximum, subtracting a positive only the minimum.
    return qSubOverflow(a, b, &out) ? (b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min())
                                    : out;
}

qint64 clamped(qint64 value, qint64 low, qint64 high)
{
    // The inner max covers a high below low, for which std::clamp is undefined: clamped(5, 0, -3)
    // gives 0.
    return std::max(low, std::min(value, std::max(low, high)));
}

} // namespace

QString riPanelEyebrow(qint64 window)
{
    return QStringLiteral("Profile \u00B7 %1-game window").arg(window);
}

QString riPanelPlayerLine(const QString &playerName, const QString &rankName)
{
    return (playerName + kDot + rankName).toUpper();
}

QString riRoleTabLabel(RiRole role, qint64 games)
{
    return RiRoleX::label(role) + kDot + QString::number(games);
}

QString riModeLabel(RiViewMode mode, qint64 count)
{
    return (mode == RiViewMode::performance ? QStringLiteral("Performance") : QStringLiteral("All stats")) + kDot
        + QString::number(count);
}

int riCoachingColumnCount(qreal width, int rows)
{
    // Comparisons with NaN are false, so such a width falls through to 1.
    const int wanted = width >= 880 ? 3 : width >= 620 ? 2 : 1;
    return std::clamp(rows, 0, wanted);
}

std::vector<std::pair<int, int>> riCoachingColumns(int rows, qreal width)
{
    const int count = riCoachingColumnCount(width, rows);
    std::vector<std::pair<int, int>> columns;
    if (count == 0)
        return columns;
    // Rounds up so that the columns hold all rows: 7 rows in 3 columns give (7 + 2) / 3 = 3, hence
    // [0, 3), [3, 6) and [6, 7).
    const int perColumn = (rows + count - 1) / count;
    for (int i = 0; i < count; ++i) {
        // Capping at rows keeps a surplus column a valid empty range: with 4 rows in 3 columns the
        // third is [4, 4).
        const int first = std::min(rows, i * perColumn);
        columns.emplace_back(first, std::min(rows, first + perColumn));
    }
    return columns;
}

QString riLockedTitle(RiRole role)
{
    return RiRoleX::label(role) + QStringLiteral(" insights locked");
}

QString riLockedBody(RiRole role, qint64 games, qint64 minGames, qint64 window)
{
    const QString label = RiRoleX::label(role);
    const QString count = games != 0
        ? QStringLiteral("%1 of %2 qualifying games in your last %3 matches.").arg(games).arg(minGames).arg(window)
        : QStringLiteral("No %1 games in your last %2 matches.").arg(label).arg(window);
    const qint64 left = minus(minGames, games);
    // With 3 games of 10 the text ends in ", 7 more to go." With no games the remainder is
    // dropped, since the unlock sentence already names the full number.
    const QString remainder = left >= 1 && games >= 1 ? QStringLiteral(", %1 more to go").arg(left) : QString();
    return count + QStringLiteral(" Role insights unlock at %1 games").arg(minGames) + remainder + QLatin1Char('.');
}

qreal riLockedMeterValue(qint64 games, qint64 minGames)
{
    if (minGames <= 0)
        return 0;
    return std::clamp(qreal(games) / qreal(minGames), 0.0, 1.0);
}

QPainterPath riLockPath(QSizeF size)
{
    // A negative or non-finite size becomes 0, which keeps NaN and infinity out of the path's
    // coordinates.
    const qreal w = qIsFinite(size.width()) ? std::max<qreal>(0, size.width()) : 0;
    const qreal h = qIsFinite(size.height()) ? std::max<qreal>(0, size.height()) : 0;
    const qreal u = w / 48;
    const qreal cx = w / 2;
    // From y0 the outline reaches 14 units up and 18 down, so starting 2 units above the middle
    // centres it. A 48 by 48 box gives y0 = 22 and an outline from 8 to 40.
    const qreal y0 = h / 2 - 2 * u;
    QPainterPath path;
    // The shackle: up from the left foot, over the top, down to the right.
    path.moveTo(cx - 8 * u, y0);
    path.lineTo(cx - 8 * u, y0 - 6 * u);
    // Qt counts angles counter-clockwise from three o'clock, so 180 starts at the left and the
    // negative sweep passes over the top. A positive one would bend the shackle downwards.
    path.arcTo(QRectF(cx - 8 * u, y0 - 14 * u, 16 * u, 16 * u), 180, -180);
    path.lineTo(cx + 8 * u, y0);
    // The body, its top edge under the shackle's feet.
    path.moveTo(cx - 13 * u, y0);
    path.lineTo(cx + 13 * u, y0);
    path.lineTo(cx + 13 * u, y0 + 18 * u);
    path.lineTo(cx - 13 * u, y0 + 18 * u);
    path.closeSubpath();
    // The keyhole.
    path.moveTo(cx, y0 + 7 * u);
    path.lineTo(cx, y0 + 12 * u);
    return path;
}

QPainterPath riOutwardArrowPath(QSizeF size)
{
    const qreal w = qIsFinite(size.width()) ? std::max<qreal>(0, size.width()) : 0;
    const qreal h = qIsFinite(size.height()) ? std::max<qreal>(0, size.height()) : 0;
    QPainterPath path;
    path.moveTo(0.1 * w, 0.9 * h);
    path.lineTo(0.9 * w, 0.1 * h);
    path.moveTo(0.35 * w, 0.1 * h);
    path.lineTo(0.9 * w, 0.1 * h);
    path.lineTo(0.9 * w, 0.65 * h);
    return path;
}

RiShareCaption riShareCaption(qint64 totalMatches)
{
    if (totalMatches < 1)
        return { QStringLiteral("matches"), {}, {} };
    return { QStringLiteral("of "), QString::number(totalMatches), QStringLiteral(" matches") };
}

QString riWinRateText(double winRate)
{
    return formatFixed(winRate, 1) + QLatin1Char('%');
}

PerfTone riWinRateTone(double winRate)
{
    // A NaN compares false, so it falls to dire.
    return winRate >= 50 ? PerfTone::radiant : PerfTone::dire;
}

QString riTrackerTag(RiMiniGoalsState state, qint64 runGames, qint64 runLength, const std::vector<RiMiniGoal> &goals)
{
    if (state == RiMiniGoalsState::running)
        return QStringLiteral("%1 OF %2 GAMES").arg(runGames).arg(runLength);
    if (state == RiMiniGoalsState::complete) {
        // Only achieved goals count as cleared, while the total includes the missed ones.
        const auto cleared = std::count_if(goals.begin(), goals.end(), [](const RiMiniGoal &g) { return g.achieved; });
        return QStringLiteral("%1 OF %2 CLEARED").arg(cleared).arg(goals.size());
    }
    return {};
}

RiGoalProgress riGoalProgress(const RiMiniGoal &goal, qint64 runGames, qint64 runLength)
{
    // A decided goal returns before any arithmetic, and achieved wins if both flags are set.
    if (goal.achieved)
        return { PerfTone::radiant, {} };
    if (goal.missed)
        return { PerfTone::dire, {} };
    // Clamping handles a run with more games recorded than its length, which leaves 0 instead of a
    // negative count.
    const qint64 gamesLeft = clamped(minus(runLength, runGames), 0, runLength);
    const qint64 stillNeeded = clamped(minus(goal.hitsNeeded, goal.hits), 0, goal.hitsNeeded);
    if (goal.results.empty() || stillNeeded <= 0 || gamesLeft <= 0)
        return {};
    // With 7 of 10 games played 3 are left: a goal at 4 of 7 hits needs all 3 and warns, while one
    // at 5 of 7 reads "2 more hits, 3 games left".
    if (stillNeeded >= gamesLeft)
        return { PerfTone::warn, QStringLiteral("Need all %1 remaining").arg(gamesLeft) };
    return { PerfTone::neutral,
        QStringLiteral("%1 more %2, %3 game%4 left")
            .arg(stillNeeded)
            .arg(stillNeeded == 1 ? QStringLiteral("hit") : QStringLiteral("hits"))
            .arg(gamesLeft)
            .arg(gamesLeft == 1 ? QString() : QStringLiteral("s")) };
}

int riTickCount(qint64 runLength, qsizetype results)
{
    // A run length from a document: the row cannot draw more ticks than it
    // has pixels, so a claim of billions is cut to a bounded row.
    constexpr qint64 kMaxTicks = 500;
    // The cap applies to the recorded results as well, and it makes the narrowing to int lossless.
    return int(std::min(kMaxTicks, runLength >= 1 ? runLength : qint64(results)));
}

} // namespace quorvalis
