/*
 * Grades stats and writes their texts, both steered by the stat's key. For a grade, forScoreKey
 * picks the key's scale, a _bandFrom function turns the value into a tone, and _vd joins that tone
 * to its label and a bar length. For text, _fmtValue decides by JSON type first and by key second,
 * while _humanise and scCaption turn the key itself into a readable name and an explanation. The
 * two paths share readsFractionAsPercent, so a participation figure and its bar use the same
 * scale; the one lasting object is the constant caption table.
 */
#include "presentation/widgets/pga_v3/sc_verdict_engine.h"

#include "core/utils/number_text.h"
#include "presentation/widgets/pga_v3/pga_v3_format.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvalis {

namespace {

// Lists and maps shown as values are written compactly and cut here: a card
// row is one line, and a hostile document could hold megabytes.
constexpr qsizetype kMaxValueTextLength = 200;

bool isScore5Key(const QString &key)
{
    // The match is on the whole key: a dotted key ending in one of these gets no grade here,
    // although scCaption would find its caption.
    return key == u"early_game_impact_score" || key == u"relative_core_impact_score" || key == u"resilience_score"
        || key == u"scaling_and_farming_efficiency_score" || key == u"objective_score"
        || key == u"damage_output_efficiency_score";
}

double fractionAsPercent(double value)
{
    // The boundary counts as a fraction: 0.62 becomes 62 and 1 becomes 100, while 62 stays 62.
    return value <= 1.0 ? value * 100.0 : value;
}

const QHash<QString, QString> &captions()
{
    // Built once, on the first call, and never changed after, so the returned reference stays
    // valid for later lookups.
    static const QHash<QString, QString> table {
        { QStringLiteral("net_worth"), QStringLiteral("Gold value of your hero & items") },
        { QStringLiteral("xpm"), QStringLiteral("Experience earned per minute") },
        { QStringLiteral("last_hits"), QStringLiteral("Creeps last-hit for gold") },
        { QStringLiteral("denies"), QStringLiteral("Enemy creeps denied to starve them") },
        { QStringLiteral("kills"), QStringLiteral("Enemy heroes you finished off") },
        { QStringLiteral("deaths"), QStringLiteral("Times you died, fewer is better") },
        { QStringLiteral("assists"), QStringLiteral("Kills you helped your team secure") },
        { QStringLiteral("kill_participation"), QStringLiteral("Share of team kills you joined") },
        { QStringLiteral("death_participation"),
            QStringLiteral("Share of team deaths that were yours, lower is better") },
        { QStringLiteral("observer_wards_placed"), QStringLiteral("Wards giving your team sight") },
        { QStringLiteral("sentry_wards_placed"), QStringLiteral("Sentries to blind the enemy") },
        { QStringLiteral("GPM_efficiency"), QStringLiteral("Gold income vs your rank's pace (1.0 = on pace)") },
        { QStringLiteral("XPM_efficiency"), QStringLiteral("XP gain vs your rank's pace (1.0 = on pace)") },
        { QStringLiteral("damage_output_efficiency_score"), QStringLiteral("Hero damage relative to your net worth") },
        { QStringLiteral("teamfight_participation"), QStringLiteral("Teamfights you showed up for") },
        { QStringLiteral("objective_score"), QStringLiteral("Pressure on towers, Roshan & buildings") },
        { QStringLiteral("early_game_impact_score"), QStringLiteral("Lane winning & early aggression (0\u20135)") },
        { QStringLiteral("relative_core_impact_score"), QStringLiteral("Your impact vs other cores (0\u20135)") },
        { QStringLiteral("resilience_score"), QStringLiteral("Positioning & staying alive in fights (0\u20135)") },
        { QStringLiteral("scaling_and_farming_efficiency_score"),
            QStringLiteral("Farm speed vs your hero's potential (0\u20135)") },
        { QStringLiteral("camps_stacked"), QStringLiteral("Neutral camps stacked for your cores") },
        { QStringLiteral("combat_score"), QStringLiteral("All-round fight contribution (0\u2013100)") },
        { QStringLiteral("survival_score"), QStringLiteral("Your death rate vs the expected rate") },
        { QStringLiteral("watchers_captured"), QStringLiteral("Watcher outposts your team secured") },
        { QStringLiteral("gank_participation"), QStringLiteral("Coordinated kill attempts you joined") },
        { QStringLiteral("tempo_setting_score"), QStringLiteral("How much you set the game's pace (0\u20131)") },
        { QStringLiteral("total_bounty_runes"), QStringLiteral("Bounty runes secured") },
        { QStringLiteral("total_power_runes"), QStringLiteral("Power runes secured") },
        { QStringLiteral("total_water_runes"), QStringLiteral("Water runes secured") },
        { QStringLiteral("total_dewards"), QStringLiteral("Enemy observer wards destroyed") },
        { QStringLiteral("total_observers_revealed"), QStringLiteral("Enemy observers your sentries revealed") },
        { QStringLiteral("my_kills"), QStringLiteral("Revealed observers you destroyed yourself") },
        { QStringLiteral("ally_kills"), QStringLiteral("Revealed observers an ally finished") },
        { QStringLiteral("dust_purchased"), QStringLiteral("Dust bought to reveal invisibles") },
        { QStringLiteral("gem_purchased"), QStringLiteral("Gems bought for true sight") },
        { QStringLiteral("obs_dewarded"), QStringLiteral("Enemy observers you destroyed") },
        { QStringLiteral("obs_placed"), QStringLiteral("Observer wards placed for vision") },
        { QStringLiteral("sen_placed"), QStringLiteral("Sentry wards placed for detection") },
        { QStringLiteral("smoke_used"), QStringLiteral("Smokes used to set up ganks") },
        { QStringLiteral("healing"), QStringLiteral("Health restored to allied heroes") },
        { QStringLiteral("roaming_impact.kills"), QStringLiteral("Kills made while roaming") },
        { QStringLiteral("roaming_impact.assists"), QStringLiteral("Assists made while roaming") },
        { QStringLiteral("roaming_impact.kill_participation"), QStringLiteral("Team kills joined via roams") },
    };
    return table;
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Every whole-word `word`, in any letter case, replaced; "_" binds words, so
// "obs_placed" holds no word "obs".
QString replaceWholeWord(const QString &text, QStringView word, QStringView replacement)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        // Word edges are read from the source text, not from what has been written, and i jumps
        // past a match, so a replacement is never searched again. The word must not be empty,
        // since i advances by its length.
        const bool startsWord = i == 0 || !isWordCharacter(text[i - 1]);
        const qsizetype end = i + word.size();
        if (startsWord && end <= text.size()
            && QStringView(text).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0
            && (end == text.size() || !isWordCharacter(text[end]))) {
            out += replacement;
            i = end;
            continue;
        }
        out += text[i];
        ++i;
    }
    return out;
}

QString cutValueText(QString text)
{
    if (text.size() <= kMaxValueTextLength)
        return text;
    qsizetype cut = kMaxValueTextLength;
    // If the last unit kept is the first half of a surrogate pair, the cut moves back by one, to
    // 199, so that no half character is left at the end.
    if (text[cut - 1].isHighSurrogate())
        --cut;
    text.truncate(cut);
    return text;
}

} // namespace

QString scVerdictLabel(ScVerdictTone tone)
{
    switch (tone) {
    case ScVerdictTone::elite:
        return QStringLiteral("Elite");
    case ScVerdictTone::good:
        return QStringLiteral("Strong");
    case ScVerdictTone::onpar:
        return QStringLiteral("On par");
    case ScVerdictTone::below:
        return QStringLiteral("Below par");
    case ScVerdictTone::weak:
        break;
    }
    return QStringLiteral("Needs work");
}

bool ScVerdictEngine::readsFractionAsPercent(const QString &key)
{
    // Participation keys outside this list, such as death_participation, are shown by _fmtValue
    // without scaling and get no verdict from forScoreKey.
    return key == u"teamfight_participation" || key == u"gank_participation" || key == u"kill_participation";
}

std::optional<ScVerdict> ScVerdictEngine::forScoreKey(
    const QString &key, std::optional<double> value, std::optional<double> bench)
{
    // No verdict means the stat is not graded, which differs from a weak one; a key that matches
    // no branch below ends the same way.
    if (!value)
        return std::nullopt;
    const double v = *value;
    // The band reads the raw score and the bar its share of 5: 3.5 is good with a bar of 70.
    if (isScore5Key(key))
        return _vd(_bandFromScore5(v), v / 5.0 * 100.0);
    if (key == u"combat_score")
        return _vd(_bandFromPct(v), v);
    // Scaled to percent before banding: 0.6 is graded as 60, which is good.
    if (key == u"tempo_setting_score")
        return _vd(_bandFromPct(v * 100.0), v * 100.0);
    if (readsFractionAsPercent(key)) {
        const double pct = fractionAsPercent(v);
        return _vd(_bandFromPct(pct), pct);
    }
    // A ratio of 1 puts the bar at its middle, 50, and 2 or more fills it.
    if (key == u"GPM_efficiency" || key == u"XPM_efficiency")
        return _vd(_bandFromRatio(v), v / 2.0 * 100.0);
    if (key == u"survival_score") {
        // A rate where lower is better: graded against the benchmark only.
        if (!bench || !(v > 0.0))
            return std::nullopt;
        // Dividing the benchmark by the value turns the scale round, so a lower rate gives a
        // higher ratio: a benchmark of 5 against a value of 4 gives 1.25, which is good with a bar
        // of 62.5. The test above also refuses a NaN value and keeps zero out of the divisor.
        const double r = *bench / v;
        // A NaN benchmark, or two infinities, makes the ratio NaN, and clamp would pass that on.
        // Only the bar is limited to a ratio of 2; the band reads the ratio as it is.
        const double bar = std::isnan(r) ? 0.0 : std::clamp(r, 0.0, 2.0) * 50.0;
        return _vd(_bandFromRatio(r), bar);
    }
    return std::nullopt;
}

// The at-least comparisons are false for a NaN, which so falls to weak.
ScVerdictTone _bandFromScore5(double value)
{
    if (value >= 4.0)
        return ScVerdictTone::elite;
    if (value >= 3.0)
        return ScVerdictTone::good;
    if (value >= 2.0)
        return ScVerdictTone::onpar;
    if (value >= 1.0)
        return ScVerdictTone::below;
    return ScVerdictTone::weak;
}

ScVerdictTone _bandFromPct(double value)
{
    // Each limit belongs to the higher band and nothing is rounded first, so 55 is good but 54.9
    // is still on par.
    if (value >= 75.0)
        return ScVerdictTone::elite;
    if (value >= 55.0)
        return ScVerdictTone::good;
    if (value >= 40.0)
        return ScVerdictTone::onpar;
    if (value >= 25.0)
        return ScVerdictTone::below;
    return ScVerdictTone::weak;
}

ScVerdictTone _bandFromRatio(double ratio)
{
    // The on-par band runs from 0.9 up to just below 1.12, so it reaches slightly further above 1
    // than below it.
    if (ratio >= 1.4)
        return ScVerdictTone::elite;
    if (ratio >= 1.12)
        return ScVerdictTone::good;
    if (ratio >= 0.9)
        return ScVerdictTone::onpar;
    if (ratio >= 0.7)
        return ScVerdictTone::below;
    return ScVerdictTone::weak;
}

ScVerdict _vd(ScVerdictTone tone, double barValue)
{
    // The tone is settled before the bar is clamped, so an out-of-range figure is still graded by
    // its real size.
    return ScVerdict { tone, scVerdictLabel(tone), _clampPct(barValue) };
}

double _clampPct(double value)
{
    // Bars lie within 3..100, and even a zero score leaves a short one. NaN needs its own test
    // because std::min(value, 100.0) would return it.
    if (std::isnan(value) || value < 3.0)
        return 3.0;
    return std::min(value, 100.0);
}

QString scCaption(const QString &key)
{
    if (key.isEmpty())
        return QString();
    const auto &table = captions();
    // The full key goes first, so roaming_impact.kills finds its own caption and not the one for
    // kills.
    if (const auto hit = table.constFind(key); hit != table.cend())
        return *hit;
    const qsizetype dot = key.lastIndexOf(u'.');
    // Otherwise the part after the last dot is tried. A key that ends in a dot has no such part
    // and gets no caption.
    if (dot >= 0 && dot < key.size() - 1) {
        if (const auto hit = table.constFind(key.mid(dot + 1)); hit != table.cend())
            return *hit;
    }
    return QString();
}

QString _humanise(const QString &key)
{
    QString text = key;
    text.replace(QStringLiteral("wisdom_runes"), QStringLiteral("shrines_of_wisdom"));
    // This has to precede the underscore step: while "_" still binds, obs_placed is left alone and
    // ends as "Obs Placed"; afterwards it would become "Observer Placed".
    text = replaceWholeWord(text, u"obs", u"observer");
    text = replaceWholeWord(text, u"sen", u"sentry");
    text.replace(u'_', u' ');
    // Skipping empty parts folds repeated underscores into one space and guarantees that piece[0]
    // exists.
    QStringList pieces = text.split(u' ', Qt::SkipEmptyParts);
    for (QString &piece : pieces)
        piece[0] = piece[0].toUpper();
    return pieces.join(u' ');
}

QString _fmtValue(const QString &key, const Json &value)
{
    if (value.is_null())
        return kMissingFigure.toString();
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("Yes") : QStringLiteral("No");
    if (!value.is_number()) {
        if (value.is_string())
            return jsonValueText(value);
        return cutValueText(jsonValueText(value));
    }
    const double number = _toDouble(value);
    if (!std::isfinite(number))
        return kMissingFigure.toString();
    // Participation is tested before score and efficiency, and each test matches anywhere in the
    // key, so a key holding several of these words is written as a percentage.
    if (key.contains(u"participation")) {
        const double shown = ScVerdictEngine::readsFractionAsPercent(key) ? fractionAsPercent(number) : number;
        return formatFixed(shown, 0) + u'%';
    }
    // Whole numbers keep their decimals here, so a score of 3 lines up with one of 3.25.
    if (key.contains(u"score") || key.contains(u"efficiency"))
        return formatFixed(number, 2);
    // A float without a fraction, such as 3.0, passes on and is written as an integer.
    if (value.is_number_float() && std::trunc(number) != number)
        return formatFixed(number, 2);
    // The integer is read from the JSON value again, not from number, because a double cannot hold
    // every integer above 2^53 exactly.
    return _formatInt(_toInt(value));
}

QString _formatInt(qint64 n)
{
    // Qt writes the 64-bit minimum without negating it.
    return PgaV3Format::_groupThousands(QString::number(n));
}

qint64 _toInt(const Json &value)
{
    // Unsigned comes first because is_number_integer is also true for unsigned values, and reading
    // a large one as qint64 would wrap; anything above the signed maximum becomes that maximum.
    if (value.is_number_unsigned()) {
        const auto u = value.get<quint64>();
        return u > static_cast<quint64>(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                            : static_cast<qint64>(u);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float())
        return truncateSaturated(value.get<double>());
    return 0;
}

double _toDouble(const Json &value)
{
    // A value that is not a number gives 0, the same as a real zero, so _fmtValue checks the type
    // before calling this.
    return value.is_number() ? value.get<double>() : 0.0;
}

} // namespace quorvalis
