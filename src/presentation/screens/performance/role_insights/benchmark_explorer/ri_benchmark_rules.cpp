/*
 * Turns a rank name into the bracket it is measured in and the reason for it, and works out the
 * explorer's texts, sizes and dash positions from plain values. rankKey() normalises the name
 * first, and riBenchmarkBracketFor() and riBracketReasonFor() both start from that key. The note
 * and the caption need both answers, so a rank that is folded into another bracket has to be
 * handled in both functions or its note stays empty. Apart from two constant patterns nothing is
 * kept between calls, so they may come in any order.
 */
#include "presentation/screens/performance/role_insights/benchmark_explorer/ri_benchmark_rules.h"

#include "presentation/screens/performance/role_insights/payload/ri_goal_meta.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace quorvalis {

namespace benchmark_explorer {

std::optional<QString> rankKey(const QString &rankName)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression trailingNumber(QStringLiteral("_?\\d+$"));
    QString key = rankName.trimmed().toLower();
    key.replace(blanks, QStringLiteral("_"));
    if (key.isEmpty())
        return std::nullopt;
    // "Legend 3" has become "legend_3" by now and ends as "legend". The empty check ran before
    // this, so a name of digits alone gives an empty key, which matches no bracket, and not
    // nullopt.
    key.remove(trailingNumber);
    return key;
}

QString titleCase(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1).toLower();
}

QString shortRole(RiRole role)
{
    switch (role) {
    case RiRole::carry:
        return QStringLiteral("CARRY");
    case RiRole::mid:
        return QStringLiteral("MID");
    case RiRole::offlane:
        return QStringLiteral("OFFLANE");
    case RiRole::softSupport:
        return QStringLiteral("SOFT SUP");
    case RiRole::hardSupport:
        return QStringLiteral("HARD SUP");
    }
    return {};
}

QString bracketNote(const QString &rankName)
{
    const std::optional<QString> bracket = riBenchmarkBracketFor(rankName);
    const std::optional<RiBracketReason> reason = riBracketReasonFor(rankName);
    // A rank measured in its own bracket has no reason, and an unknown rank has neither; both get
    // no note.
    if (!bracket || !reason)
        return {};
    switch (*reason) {
    case RiBracketReason::folded:
        return titleCase(rankName) + QStringLiteral(" is measured against the ") + titleCase(*bracket)
            + QStringLiteral(" bracket, the same bar your mini goals are scored against.");
    case RiBracketReason::entry:
        return QStringLiteral("You're not ranked yet. These are ") + titleCase(*bracket)
            + QStringLiteral(" benchmarks, shown as a starting target.");
    }
    return {};
}

QString headerEyebrow(const QString &rankName)
{
    const std::optional<QString> bracket = riBenchmarkBracketFor(rankName);
    if (!bracket)
        return QStringLiteral("BENCHMARKS");
    return QStringLiteral("BENCHMARKS \u00B7 ") + bracket->toUpper() + QStringLiteral(" BRACKET");
}

QString statName(const QString &statKey)
{
    if (riStatHasRow(statKey))
        return riStatLabel(statKey);
    QString name = statKey;
    return name.replace(u'_', u' ');
}

QString caption(const QString &statKey, const std::optional<QString> &bracketLabel)
{
    // These totals are tested first, so their caption never names a bracket; nor does that of a
    // lower-is-better stat.
    if (statKey == u"net_worth" || statKey == u"hero_damage" || statKey == u"tower_damage")
        return QStringLiteral("Typical at end of game");
    if (riLowerIsBetter(statKey))
        return QStringLiteral("Typical per game, lower is better");
    if (!bracketLabel)
        return QStringLiteral("Typical per game at your rank");
    return QStringLiteral("Typical per game at ") + *bracketLabel;
}

std::optional<QString> captionBracketLabel(const QString &rankName)
{
    const std::optional<QString> bracket = riBenchmarkBracketFor(rankName);
    if (!bracket || !riBracketReasonFor(rankName))
        return std::nullopt;
    return titleCase(*bracket);
}

QString bandEyebrow(int bands)
{
    if (bands <= 0)
        return {};
    if (bands == 1)
        return QStringLiteral("TYPICAL RANGE");
    if (bands == 2)
        return QStringLiteral("LOW \u00B7 HIGH");
    return QStringLiteral("LOW \u00B7 MID \u00B7 HIGH");
}

QSizeF panelSize(QSizeF screen)
{
    // A size that is not finite counts as 0, which gives 720 by 0. The lower bound also holds on
    // narrow screens: 800 wide would give 656 and becomes 720.
    const double width = std::isfinite(screen.width()) ? screen.width() : 0.0;
    const double height = std::isfinite(screen.height()) ? screen.height() : 0.0;
    return { std::clamp(0.82 * width, 720.0, 1080.0), std::max(0.0, 0.86 * height) };
}

GridLayout gridLayout(double width)
{
    const double available = std::isfinite(width) ? std::max(0.0, width) : 0.0;
    GridLayout layout;
    // The limits are exclusive, so exactly 1000 still gives four columns. At 1032 there are five
    // columns with four gaps of 8, which leaves (1032 - 32) / 5 = 200 per tile.
    layout.columns = available > 1000.0 ? 5 : available > 700.0 ? 4 : 3;
    layout.tileWidth = std::max(0.0, (available - (layout.columns - 1) * kTileGap) / layout.columns);
    return layout;
}

} // namespace benchmark_explorer

std::optional<QString> riBenchmarkBracketFor(const QString &rankName)
{
    const std::optional<QString> key = benchmark_explorer::rankKey(rankName);
    // An empty rank is measured as herald, and riBracketReasonFor() answers entry for it, so the
    // two agree.
    if (!key)
        return QStringLiteral("herald");
    QString bracket = *key;
    if (bracket == u"immortal")
        bracket = QStringLiteral("divine");
    else if (bracket == u"uncalibrated")
        bracket = QStringLiteral("herald");
    const bool known = std::any_of(kRiBenchmarkBrackets.begin(), kRiBenchmarkBrackets.end(),
        [&bracket](const char16_t *name) { return bracket == QStringView(name); });
    return known ? std::optional(bracket) : std::nullopt;
}

std::optional<RiBracketReason> riBracketReasonFor(const QString &rankName)
{
    const std::optional<QString> key = benchmark_explorer::rankKey(rankName);
    if (!key || *key == u"uncalibrated")
        return RiBracketReason::entry;
    if (*key == u"immortal")
        return RiBracketReason::folded;
    // Covers both a rank with its own bracket and an unknown one; only riBenchmarkBracketFor()
    // tells them apart.
    return std::nullopt;
}

std::vector<std::pair<double, double>> riLegendDashSpans(int count, double width)
{
    constexpr double kCap = 2.5;
    constexpr double kGap = 4.0;
    count = std::max(count, 1);
    // A count beyond what any width can hold gives no spans below; the cap
    // keeps a hostile count from being walked.
    if (!std::isfinite(width) || count > 10'000)
        return {};
    // Half of kCap stays free at both ends and kGap lies between dashes. For 3 dashes on 70.5 this
    // leaves 70.5 - 2.5 - 8 = 60, so dashes of 20 at 1.25, 25.25 and 49.25, the last ending at
    // 69.25.
    const double free = width - kCap - (count - 1) * kGap;
    if (free <= 0.0)
        return {};
    const double dash = free / count;
    if (dash < kCap)
        return {};
    std::vector<std::pair<double, double>> spans;
    spans.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const double start = i * (dash + kGap) + kCap / 2;
        spans.emplace_back(start, start + dash);
    }
    return spans;
}

} // namespace quorvalis
