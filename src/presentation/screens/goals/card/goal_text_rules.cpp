/*
 * Turns raw goal text, role titles and numbers into the strings a goal card shows or sends. A
 * focus area passes through three steps in a fixed order: identifiers are made readable, spaced
 * dashes become sentence breaks, then the text is split at its first break. The dash step has to
 * come before the split because it can create the very break the split looks for. The patterns are
 * built once, on first use, and then shared.
 */
#include "presentation/screens/goals/card/goal_text_rules.h"

#include "core/utils/metric_humaniser.h"
#include "presentation/screens/performance/performance_profile_widget/most_played_hero/most_played_heroes_data.h"

#include <QRegularExpression>

#include <cmath>

namespace quorvalis {

namespace {

const QRegularExpression &spacedDash()
{
    static const QRegularExpression pattern(QStringLiteral("(\\S)\\s+[-\u2013\u2014]+\\s+(\\S)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression &sentenceBreak()
{
    static const QRegularExpression pattern(
        QStringLiteral("[.!?](\\s+)"), QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QString kRoleKeys[] = { QStringLiteral("carry"), QStringLiteral("mid"), QStringLiteral("offlane"),
    QStringLiteral("soft_support"), QStringLiteral("hard_support") };

} // namespace

QString goalCopyWithoutDashes(const QString &text)
{
    // For "Farm — stack" the match runs from "m" to "s": "Far" is copied, then "m", ".", a space
    // and "S", and the tail "tack" follows after the loop.
    QString out;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = spacedDash().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out += QStringView(text).mid(copied, match.capturedStart() - copied);
        const QString before = match.captured(1);
        out += before;
        if (!QStringLiteral(".!?:;,").contains(before))
            out += u'.';
        out += u' ';
        out += match.captured(2).toUpper();
        copied = match.capturedEnd();
    }
    out += QStringView(text).mid(copied);
    return out;
}

GoalFocusVerdict GoalFocusVerdict::split(const QString &text)
{
    const QRegularExpressionMatch match = sentenceBreak().match(text);
    if (!match.hasMatch())
        return { text, QString() };
    // Only the white space is dropped, so the lead keeps its end mark; "1.5" has no white space
    // after the point and does not split.
    return { text.left(match.capturedStart(1)), text.mid(match.capturedEnd(1)) };
}

GoalFocusVerdict GoalFocusVerdict::forFocusArea(const QString &area)
{
    return split(goalCopyWithoutDashes(humaniseMetricIdentifiers(area)));
}

QString mapUiRoleToApiRoleKey(const QString &title)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString key = title.trimmed().toLower();
    key.replace(blanks, QStringLiteral("_"));
    for (const QString &known : kRoleKeys) {
        if (key == known)
            return key;
    }
    throw UnknownRoleTitleError(("Unknown role title after normalize: " + key).toStdString());
}

QString goalWinRateTag(double winRate)
{
    if (!std::isfinite(winRate))
        return QStringLiteral("0%");
    // 'f' with no decimals writes any magnitude without an integer overflow.
    const double rounded = std::round(winRate);
    // A rate such as -0.3 rounds to negative zero; the comparison swaps it for plain zero so no
    // minus sign is printed.
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 0) + u'%';
}

QString goalHeroStatsLine(qint64 gamesPlayed, double winRate)
{
    return QString::number(gamesPlayed) + QStringLiteral("M / ") + MostPlayedHeroesData::plainNumber(winRate)
        + u'%';
}

} // namespace quorvalis
