/*
 * Chooses the wording and colours of the overall stats from plain counts, a win rate and two
 * ready-made texts. The functions keep no state; streak and duration pair a text with its colour
 * so that the missing mark and the muted colour go together. The QML class forwards to the same
 * functions, turning double counts into integers first.
 */
#include "presentation/screens/performance/performance_profile_widget/overall_stats/overall_stats_figures.h"

#include "core/utils/number_text.h"

#include <cmath>
#include <limits>

namespace quorvalis {

namespace {

const QColor kFigureColor = QColor::fromRgba(0xFFC5DCFF);
const QColor kMutedColor = QColor::fromRgba(0xFF7088A8);

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

qint64 saturatingSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // Only two numbers of the same sign can overflow, so the sign of a alone tells which end was
    // passed.
    if (__builtin_add_overflow(a, b, &sum))
        return a > 0 ? kMax : kMin;
    return sum;
}

} // namespace

QString OverallStatsFigures::title(qint64 totalMatches)
{
    if (totalMatches < 1)
        return QStringLiteral("All roles");
    return QStringLiteral("Last %1 matches, all roles").arg(totalMatches);
}

QString OverallStatsFigures::winRateText(double winRate)
{
    return formatFixed(std::isfinite(winRate) ? winRate : 0.0, 0) + u'%';
}

PerfTone OverallStatsFigures::winRateTone(double winRate)
{
    return winRate >= 50 ? PerfTone::radiant : PerfTone::dire;
}

bool OverallStatsFigures::showsTags(qint64 wins, qint64 losses)
{
    return saturatingSum(wins, losses) > 0;
}

bool OverallStatsFigures::isWinningStreak(const QString &streak)
{
    // Any text without a leading W, the empty one included, counts as not winning.
    return streak.toUpper().startsWith(u'W');
}

OverallStatsFigure OverallStatsFigures::streak(const QString &streak)
{
    // Tested first, since an empty streak would otherwise take the dire colour of a losing one.
    if (streak.isEmpty())
        return { kMissingFigure.toString(), kMutedColor };
    return { streak, perfToneColor(isWinningStreak(streak) ? PerfTone::radiant : PerfTone::dire) };
}

OverallStatsFigure OverallStatsFigures::duration(const QString &duration)
{
    if (duration.isEmpty())
        return { kMissingFigure.toString(), kMutedColor };
    return { duration, kFigureColor };
}

QString OverallStatsFiguresQml::title(double totalMatches)
{
    return OverallStatsFigures::title(truncateSaturated(totalMatches));
}

bool OverallStatsFiguresQml::showsTags(double wins, double losses)
{
    return OverallStatsFigures::showsTags(truncateSaturated(wins), truncateSaturated(losses));
}

} // namespace quorvalis
