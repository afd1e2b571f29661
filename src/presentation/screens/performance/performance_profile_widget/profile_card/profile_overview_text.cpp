/*
 * Builds the rank label, the rank icon address, the identity line and the rank name style of a
 * profile. Each rank argument from QML first goes through rankCode, so the label and the icon
 * agree on which values mean no rank. The code then serves as text for the name and icon lookups.
 */
#include "presentation/screens/performance/performance_profile_widget/profile_card/profile_overview_text.h"

#include "core/theme/ds_type.h"
#include "core/utils/icon_helpers.h"
#include "core/utils/number_text.h"

#include <cmath>

namespace quorvalis {

std::optional<QString> ProfileOverviewText::rankLabel(std::optional<qint64> rankInfo)
{
    if (!rankInfo)
        return std::nullopt;
    const std::optional<QString> name = RankIconHelper::getRankName(QString::number(*rankInfo));
    if (!name || name->isEmpty())
        return std::nullopt;
    const QString label = name->toUpper();
    // The last digit of a code of 10 or more is the star count: 54 gives 4. Codes such as 50 or 57
    // fall outside 1 to 5 and keep the bare name.
    const qint64 stars = *rankInfo >= 10 ? *rankInfo % 10 : 0;
    if (stars < 1 || stars > 5)
        return label;
    const QString starText = QString::number(stars);
    // A table that already names the star ("Legend 4") is not given it twice.
    if (label.endsWith(QLatin1Char(' ') + starText))
        return label;
    return label + QLatin1Char(' ') + starText;
}

QString ProfileOverviewText::matchesSuffix(qint64 matchesInWindow)
{
    // The separator belongs to the suffix, so it disappears together with the count.
    if (matchesInWindow < 1)
        return {};
    return QStringLiteral(" \u00B7 ") + QString::number(matchesInWindow) + QStringLiteral(" matches in window");
}

QString ProfileOverviewText::identityLine(const QString &lastPlayed, qint64 matchesInWindow)
{
    return QStringLiteral("Last played ") + (lastPlayed.isEmpty() ? QStringLiteral("Not Available") : lastPlayed)
        + matchesSuffix(matchesInWindow);
}

TextStyle ProfileOverviewText::rankNameStyle()
{
    // A local copy is adjusted, which leaves the shared title style as it is. 1.2667 times 15 px
    // is 19 px.
    TextStyle style = DsType::title().withPixelSize(15);
    style.lineHeight = 1.2667;
    style.tabular = true;
    return style;
}

std::optional<qint64> ProfileOverviewTextQml::rankCode(const QVariant &rankInfo)
{
    // From QML, undefined arrives as an invalid variant and null as a null one.
    if (!rankInfo.isValid() || rankInfo.isNull())
        return std::nullopt;
    bool ok = false;
    const double value = rankInfo.toDouble(&ok);
    // Numeric text converts as well, and the text "nan" converts with ok set, hence the separate
    // finite test.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return truncateSaturated(value);
}

QString ProfileOverviewTextQml::rankLabel(const QVariant &rankInfo)
{
    return ProfileOverviewText::rankLabel(rankCode(rankInfo)).value_or(QString());
}

bool ProfileOverviewTextQml::hasRankIcon(const QVariant &rankInfo)
{
    const std::optional<qint64> code = rankCode(rankInfo);
    return code && RankIconHelper::getRankIconPath(QString::number(*code)).has_value();
}

QString ProfileOverviewTextQml::rankIconUrl(const QVariant &rankInfo)
{
    const std::optional<qint64> code = rankCode(rankInfo);
    if (!code)
        return {};
    // The same lookup as in hasRankIcon, so a path is found here exactly when that returns true.
    const std::optional<QString> path = RankIconHelper::getRankIconPath(QString::number(*code));
    return path ? embeddedAssetUrl(*path) : QString();
}

QString ProfileOverviewTextQml::identityLine(const QString &lastPlayed, double matchesInWindow)
{
    return ProfileOverviewText::identityLine(lastPlayed, truncateSaturated(matchesInWindow));
}

} // namespace quorvalis
