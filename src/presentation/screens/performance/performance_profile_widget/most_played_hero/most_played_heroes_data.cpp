/*
 * Turns hero models into the variant maps a QML table reads, and holds that table's column layout.
 * rows() passes each model through heroRow, whose cells match the columns after the first by
 * position alone, so the two lists must change together. The numeric cells end in plainNumber or,
 * for large net worths, in the "k" form, while the kda value goes through as given.
 * MostPlayedHeroesTable derives its maps and its flex total from the same static column list, so
 * they cannot drift apart.
 */
#include "presentation/screens/performance/performance_profile_widget/most_played_hero/most_played_heroes_data.h"

#include "core/utils/icon_helpers.h"
#include "core/utils/number_text.h"

#include <QVariantMap>

#include <array>
#include <charconv>
#include <cmath>

namespace quorvalis {

namespace {

// The picture of a hero, or empty for the person icon.
QString portraitOf(qint64 heroId)
{
    // An unknown hero and a hero without a path string both end as an empty string.
    const std::optional<Json> hero = HeroIconHelper::getHeroById(heroId);
    if (!hero)
        return {};
    const std::optional<QString> path = asString(jsonAt(*hero, "hero_icon_path"));
    return path ? embeddedAssetUrl(*path) : QString();
}

QVariantList roleIconsOf(const QStringList &roles)
{
    // A role without an icon still adds an entry, which keeps the icons matched to the roles by
    // index.
    QVariantList icons;
    icons.reserve(roles.size());
    for (const QString &role : roles)
        icons << embeddedAssetUrl(RoleIconHelper::getRoleIconPath(role).value_or(QString()));
    return icons;
}

QVariantMap heroRow(const MostPlayedHeroModel &hero)
{
    return {
        { QStringLiteral("hero"), hero.hero },
        { QStringLiteral("portrait"), portraitOf(hero.heroId) },
        { QStringLiteral("roles"), roleIconsOf(hero.roles) },
        { QStringLiteral("cells"),
            QVariantList { MostPlayedHeroesData::formatNetWorth(hero.avgNetWorth),
                MostPlayedHeroesData::plainNumber(hero.avgXpm),
                MostPlayedHeroesData::formatLhDn(hero.avgLastHits, hero.avgDenies), hero.kda,
                MostPlayedHeroesData::plainNumber(hero.avgQuorvalisScore) } },
    };
}

} // namespace

const std::vector<ColumnConfig> &MostPlayedHeroesData::columns()
{
    // The hero label stands over the names: the portrait's 40 px and its
    // 12 px gap.
    static const std::vector<ColumnConfig> table {
        { QStringLiteral("HERO"), 14, Qt::AlignLeft, 52 },
        { QStringLiteral("AVG. NET WORTH"), 10, Qt::AlignHCenter, 0 },
        { QStringLiteral("AVG. XPM"), 10, Qt::AlignHCenter, 0 },
        { QStringLiteral("AVG. LH/DN"), 10, Qt::AlignHCenter, 0 },
        { QStringLiteral("AVG. K/D/A"), 10, Qt::AlignHCenter, 0 },
        { QStringLiteral("AVG. QUORVALIS SCORE"), 14, Qt::AlignHCenter, 0 },
    };
    return table;
}

QVariantList MostPlayedHeroesData::rows(const std::vector<MostPlayedHeroModel> &heroes)
{
    QVariantList rows;
    rows.reserve(qsizetype(heroes.size()));
    for (const MostPlayedHeroModel &hero : heroes)
        rows << heroRow(hero);
    return rows;
}

QString MostPlayedHeroesData::formatNetWorth(double netWorth)
{
    // The limit is tested before rounding: 999.96 stays "999.96" and 1000 becomes "1.0k". The
    // finite test keeps infinity out of the "k" form and leaves it to plainNumber.
    if (std::isfinite(netWorth) && netWorth >= 1000)
        return formatFixed(netWorth / 1000, 1) + u'k';
    return plainNumber(netWorth);
}

QString MostPlayedHeroesData::formatLhDn(double lastHits, double denies)
{
    return plainNumber(lastHits) + QStringLiteral(" / ") + plainNumber(denies);
}

QString MostPlayedHeroesData::plainNumber(double value)
{
    if (!std::isfinite(value))
        return kMissingFigure.toString();
    // Zero would otherwise fall under the 1e-6 limit and take the exponent form. Negative zero is
    // caught here too and loses its sign.
    if (value == 0)
        return QStringLiteral("0.0");
    // The shortest digits that read back as the value, as d.ddde+XX (at most
    // 17 digits and a three-digit exponent).
    std::array<char, 40> buffer {};
    // The longest result is 24 characters (sign, 17 digits, point, "e", exponent sign, three
    // digits), so the buffer cannot run out and the error code needs no check.
    const std::to_chars_result result
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    const QString scientific = QString::fromLatin1(buffer.data(), int(result.ptr - buffer.data()));
    const qsizetype mark = scientific.indexOf(u'e');
    QString mantissa = scientific.left(mark);
    const int exponent = scientific.mid(mark + 1).toInt();
    const double magnitude = std::abs(value);
    if (magnitude >= 1e21 || magnitude < 1e-6) {
        if (!mantissa.contains(u'.'))
            mantissa += QStringLiteral(".0");
        // The exponent stays as to_chars wrote it, with at least two digits: 5e-07 becomes
        // "5.0e-07".
        return mantissa + scientific.mid(mark);
    }
    // The same digits written out, the point moved by the exponent.
    const bool negative = mantissa.startsWith(u'-');
    // remove() edits mantissa in place, so the sign has to be read first.
    QString digits = mantissa.remove(u'-').remove(u'.');
    // How many digits stand before the decimal point. 412.75 is 4.1275e+02, so the point is 3 and
    // "41275" splits into "412.75". 0.05 has point -1 and gets one zero after "0.", while 1500 has
    // digits "15" and point 4, giving "1500.0".
    const int point = exponent + 1;
    QString text;
    if (point <= 0)
        text = QStringLiteral("0.") + QString(-point, u'0') + digits;
    else if (point >= digits.size())
        text = digits + QString(point - digits.size(), u'0') + QStringLiteral(".0");
    else
        text = digits.left(point) + u'.' + digits.mid(point);
    return negative ? u'-' + text : text;
}

QVariantList MostPlayedHeroesTable::columns()
{
    QVariantList out;
    for (const ColumnConfig &column : MostPlayedHeroesData::columns()) {
        out << QVariantMap { { QStringLiteral("label"), column.label }, { QStringLiteral("flex"), column.flex },
            { QStringLiteral("align"), int(column.align) }, { QStringLiteral("leftInset"), column.leftInset } };
    }
    return out;
}

int MostPlayedHeroesTable::totalFlex()
{
    // The divisor that turns a column's flex into its share: 14 + 4 * 10 + 14 = 68, so the hero
    // column takes 14/68 of the width.
    int total = 0;
    for (const ColumnConfig &column : MostPlayedHeroesData::columns())
        total += column.flex;
    return total;
}

} // namespace quorvalis
