/*
 * Rewrites snake_case identifiers found in running text as readable phrases. The text goes through
 * a regular expression, and each match is looked up in a fixed table of hand-written phrases, with
 * a rule that splits on underscores as the fallback. The caller then adjusts the first letter to
 * suit the match's position in the sentence. The tables and patterns are function-local statics,
 * built on first use and never changed afterwards.
 */
#include "core/utils/metric_humaniser.h"

#include "core/utils/string_extensions.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace quorvalis {

namespace {

// Phrases the generic rule would not produce, or that are pinned here: "death_type" would come out
// as "Death type", not "Death quality". Keys are matched exactly, in lower case.
const QHash<QString, QString> &displayNames()
{
    static const QHash<QString, QString> names {
        { QStringLiteral("objective_score"), QStringLiteral("Objective participation") },
        { QStringLiteral("gpm_efficiency"), QStringLiteral("GPM efficiency") },
        { QStringLiteral("xpm_efficiency"), QStringLiteral("XPM efficiency") },
        { QStringLiteral("building_damage_10_30"), QStringLiteral("Building damage (10-30 min)") },
        { QStringLiteral("early_game_impact_score"), QStringLiteral("Early game impact") },
        { QStringLiteral("relative_core_impact_score"), QStringLiteral("Relative core impact") },
        { QStringLiteral("resilience_score"), QStringLiteral("Resilience") },
        { QStringLiteral("scaling_and_farming_efficiency_score"), QStringLiteral("Scaling and farming efficiency") },
        { QStringLiteral("tempo_setting_score"), QStringLiteral("Tempo setting") },
        { QStringLiteral("damage_output_efficiency"), QStringLiteral("Damage output efficiency") },
        { QStringLiteral("damage_output_efficiency_score"), QStringLiteral("Damage output efficiency") },
        { QStringLiteral("teamfight_participation"), QStringLiteral("Teamfight participation") },
        { QStringLiteral("gank_participation"), QStringLiteral("Gank participation") },
        { QStringLiteral("roaming_kill_participation"), QStringLiteral("Roaming kill participation") },
        { QStringLiteral("kill_participation"), QStringLiteral("Kill participation") },
        { QStringLiteral("death_participation"), QStringLiteral("Death participation") },
        { QStringLiteral("hero_damage"), QStringLiteral("Hero damage") },
        { QStringLiteral("net_worth"), QStringLiteral("Net worth") },
        { QStringLiteral("last_hits"), QStringLiteral("Last hits") },
        { QStringLiteral("last_hits_at_10"), QStringLiteral("Last hits @10") },
        { QStringLiteral("denies_at_10"), QStringLiteral("Denies @10") },
        { QStringLiteral("net_worth_at_10"), QStringLiteral("Net worth @10") },
        { QStringLiteral("net_worth_difference_at_10"), QStringLiteral("Net worth diff vs lane") },
        { QStringLiteral("enemy_carry_cs_at_10"), QStringLiteral("Pressure on enemy carry") },
        { QStringLiteral("lane_farm_efficiency"), QStringLiteral("Lane farm efficiency") },
        { QStringLiteral("first_item_timing"), QStringLiteral("First item timing") },
        { QStringLiteral("tower_take_down_time"), QStringLiteral("Tower takedown time") },
        { QStringLiteral("runes_secured_pct"), QStringLiteral("Runes secured %") },
        { QStringLiteral("shrine_of_wisdom_pct"), QStringLiteral("Shrine of wisdom") },
        { QStringLiteral("total_camps_stacked"), QStringLiteral("Camps stacked") },
        { QStringLiteral("total_dewards"), QStringLiteral("Dewards (obs + sen)") },
        { QStringLiteral("smoke_used"), QStringLiteral("Smoke used") },
        { QStringLiteral("obs_placed"), QStringLiteral("Observer wards") },
        { QStringLiteral("sen_placed"), QStringLiteral("Sentry wards") },
        { QStringLiteral("observer_wards_placed"), QStringLiteral("Observer wards") },
        { QStringLiteral("sentry_wards_placed"), QStringLiteral("Sentry wards") },
        { QStringLiteral("watchers_captured"), QStringLiteral("Watchers taken") },
        { QStringLiteral("death_type"), QStringLiteral("Death quality") },
        { QStringLiteral("support_contribution"), QStringLiteral("Support contribution (gold)") },
    };
    return names;
}

// Expects a piece already in lower case, so "GPM" is not found; humaniseIdentifier lower-cases its
// text before splitting it.
bool isAcronymWord(const QString &piece)
{
    static const QSet<QString> acronyms {
        QStringLiteral("gpm"),
        QStringLiteral("xpm"),
        QStringLiteral("kda"),
        QStringLiteral("cs"),
        QStringLiteral("lh"),
        QStringLiteral("xp"),
        QStringLiteral("hp"),
        QStringLiteral("cc"),
        QStringLiteral("obs"),
        QStringLiteral("bkb"),
    };
    return acronyms.contains(piece);
}

// Takes all the text before a match. Trailing white space, line breaks included, is skipped, so
// only the last visible character decides; after an opening bracket or a comma the sentence counts
// as running on.
bool startsSentence(const QString &before)
{
    QString head = before;
    while (!head.isEmpty() && head.back().isSpace())
        head.chop(1);
    if (head.isEmpty())
        return true;
    const QChar last = head.back();
    return last == u'.' || last == u'!' || last == u'?' || last == u':';
}

// Keeps "GPM efficiency" from becoming "gPM efficiency". The length check stops a one-letter first
// word from passing as an acronym.
bool startsWithAcronym(const QString &name)
{
    const QString first = name.section(QLatin1Char(' '), 0, 0);
    return first.size() >= 2 && first == first.toUpper();
}

} // namespace

QString humaniseMetricIdentifiers(const QString &text)
{
    if (!text.contains(QLatin1Char('_')))
        return text;
    // Needs a lower-case letter run first and at least one underscore. The underscore is a word
    // character, so the boundaries reject "Net_worth" and "net_worth_" whole instead of matching a
    // part of them.
    static const QRegularExpression identifier(QStringLiteral(R"(\b[a-z]+(?:_[a-z0-9]+)+\b)"));
    QString out;
    qsizetype copied = 0;
    auto it = identifier.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QString name = metricDisplayName(match.captured());
        // The position is judged on the original text, not on the output built so far. "Low
        // net_worth" gives "Low net worth", while "Result: net_worth" keeps "Net worth".
        if (!name.isEmpty() && !startsSentence(text.left(match.capturedStart())) && !startsWithAcronym(name))
            name[0] = name.at(0).toLower();
        out += text.mid(copied, match.capturedStart() - copied);
        out += name;
        copied = match.capturedEnd();
    }
    out += text.mid(copied);
    return out;
}

// The lookup uses the identifier as given, while the fallback lower-cases it: "death_type" gives
// "Death quality", but "Death_Type" misses the table and gives "Death type".
QString metricDisplayName(const QString &identifier)
{
    const auto &names = displayNames();
    const auto it = names.constFind(identifier);
    return it != names.constEnd() ? *it : humaniseIdentifier(identifier);
}

QString humaniseIdentifier(const QString &identifier)
{
    QString text = identifier.trimmed().toLower();
    if (text.isEmpty())
        return text;

    // Only two numbers at the very end count as a range. "last_hits_10" has one number and stays
    // "Last hits 10".
    static const QRegularExpression minuteRange(QStringLiteral(R"((?<![0-9])([0-9]+)_([0-9]+)$)"));
    static const QRegularExpression trailingUnderscores(QStringLiteral("_+$"));
    QString suffix;
    if (const auto range = minuteRange.match(text); range.hasMatch()) {
        suffix = range.captured(1) + QChar(0x2013) + range.captured(2) + QStringLiteral(" min");
        // For "tower_damage_20_40" this leaves "tower_damage". Cutting the range before the split
        // lets a "score" just ahead of it be dropped below. A bare "10_20" leaves nothing, and the
        // result is the suffix alone.
        text = text.left(range.capturedStart()).remove(trailingUnderscores);
    }

    QStringList pieces = text.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    // With at least two pieces required, a lone "score" remains "Score" rather than vanishing.
    // Only one trailing "score" goes.
    if (pieces.size() >= 2 && pieces.last() == QStringLiteral("score"))
        pieces.removeLast();
    // Acronyms are raised wherever they stand, other pieces only in first place: "avg_gpm" gives
    // "Avg GPM".
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (isAcronymWord(pieces.at(i)))
            pieces[i] = pieces.at(i).toUpper();
        else if (i == 0)
            pieces[i] = capitalize(pieces.at(i));
    }
    if (!suffix.isEmpty())
        pieces.append(suffix);
    return pieces.join(QLatin1Char(' '));
}

} // namespace quorvalis
