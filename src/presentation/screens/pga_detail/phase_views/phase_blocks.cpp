/*
 * Turns plain counts, optional figures and texts into PhaseBlock values: a kind name plus a
 * property map of display strings, colour role names and flags. Formatting, clamping, cutting and
 * colour choice happen here, so whoever draws a block reads results and decides little. The
 * factories keep no state between calls. Deaths take a longer path: deathsOf copies the logs,
 * deathState sorts each death into one of three states, and the timeline and legend derive their
 * colours and counts from that same state.
 */
#include "presentation/screens/pga_detail/phase_views/phase_blocks.h"

#include "core/utils/number_text.h"
#include "presentation/screens/pga_detail/phase_takes/pga_phase_take_rules.h"
#include "presentation/widgets/pga_v3/pga_v3_format.h"

#include <algorithm>
#include <cmath>

namespace quorvalis {

namespace {

// Stands in for a figure that is absent or unusable, so a missing level or percent is not read as
// a real 0.
const QString kDash = kMissingFigure.toString();

// NaN and both infinities become 0, so the ring's size and stroke reach the property map as finite
// numbers whatever the caller passes.
double finiteOr0(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// Colours travel through the property maps as role names, not as QColor values; phaseColorNamed
// turns such a name back into a colour.
QString colorOf(PhaseColor color)
{
    return phaseColorName(color);
}

// A card's texts come from the reply; a megabyte of lane result would hold
// the window while it is laid out, so each is cut as the takes' are.
QString cardName(const QString &text)
{
    return PgaPhaseTakeRules::shownText(text, PgaPhaseTakeRules::kStatNameLimit);
}

// Figures have their own length limit, apart from the one for names and captions.
QString cardValue(const QString &text)
{
    return PgaPhaseTakeRules::shownText(text, PgaPhaseTakeRules::kStatValueLimit);
}

} // namespace

QString fmtN(qint64 n)
{
    // Built from the unsigned magnitude: negating int64's minimum is undefined.
    const bool negative = n < 0;
    // Unsigned subtraction wraps modulo 2^64, so -5 gives 5 and int64's minimum gives
    // 9223372036854775808, which no qint64 could hold.
    const quint64 magnitude = negative ? quint64(0) - quint64(n) : quint64(n);
    const QString digits = QString::number(magnitude);
    if (magnitude < 1000)
        return negative ? u'-' + digits : digits;
    QString grouped;
    // Room for the digits and at most one comma per three of them, so the loop appends without
    // growing the string.
    grouped.reserve(digits.size() + digits.size() / 3 + 1);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
        // at i = 1 (six left) and at i = 4 (three left), giving "1,234,567". The i > 0 test keeps
        // 123456 from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += u',';
        grouped += digits.at(i);
    }
    // The sign joins after grouping, so it is not counted as a digit: -123456 gives "-123,456",
    // not "-,123,456".
    return negative ? u'-' + grouped : grouped;
}

// The fraction is dropped before grouping, so 1234.9 reads "1,234" and -0.5 reads "0" without a
// minus. It is also diffBar's format when the caller gives none.
QString fmtTruncated(double value)
{
    return fmtN(truncateSaturated(value));
}

namespace PhaseBlocks {

// The columns keep the order of stats, and an empty list gives an empty column list, not a missing
// property. The verdict keeps its letter case, while the labels are upper-cased after they are
// cut.
PhaseBlock verdictCard(
    const QString &label, const QString &verdict, PhaseTone tone, const QList<PhaseVerdictStat> &stats)
{
    QVariantList columns;
    columns.reserve(stats.size());
    for (const PhaseVerdictStat &stat : stats)
        columns.append(QVariantMap {
            { QStringLiteral("value"), cardValue(stat.value) },
            { QStringLiteral("label"), cardName(stat.label).toUpper() },
        });
    // Any tone other than up or down takes the neutral outline, so a tone added later would look
    // neutral until it gets a case here.
    const PhaseColor edge = tone == PhaseTone::up ? PhaseColor::good
        : tone == PhaseTone::down                 ? PhaseColor::bad
                                                  : PhaseColor::outline;
    return { QStringLiteral("verdictCard"), {},
        {
            { QStringLiteral("label"), cardName(label).toUpper() },
            { QStringLiteral("verdict"), cardName(verdict) },
            { QStringLiteral("tone"), phaseToneName(tone) },
            { QStringLiteral("edgeColor"), colorOf(edge) },
            { QStringLiteral("stats"), columns },
        },
        {} };
}

// The colours belong to the figures, not to their values: 0 deaths still carries the bad role and
// 0 kills the good one.
PhaseBlock kdaCard(const QString &title, qint64 kills, qint64 deaths, qint64 assists)
{
    // Plain integers: a count of 1234 reads "1234".
    return { QStringLiteral("kdaCard"), {},
        {
            { QStringLiteral("title"), cardName(title).toUpper() },
            { QStringLiteral("kills"), QString::number(kills) },
            { QStringLiteral("deaths"), QString::number(deaths) },
            { QStringLiteral("assists"), QString::number(assists) },
            { QStringLiteral("killsColor"), colorOf(PhaseColor::good) },
            { QStringLiteral("deathsColor"), colorOf(PhaseColor::bad) },
            { QStringLiteral("assistsColor"), colorOf(PhaseColor::primary) },
        },
        {} };
}

PhaseBlock tfCard(const QString &title, std::optional<double> percent, const QString &caption)
{
    // Not clamped in the figure (134.6 reads "135"), only in the bar; a
    // fraction is never rescaled (0.85 reads "1").
    const bool known = percent && std::isfinite(*percent);
    // An unknown percent becomes 0 so that the clamp below works on a real number; the bar is then
    // empty while the figure shows the dash. For 134.6 the fill is 1.0, for 45 it is 0.45, and for
    // -5 it is 0 although the figure reads "-5".
    const double shown = known ? *percent : 0.0;
    return { QStringLiteral("tfCard"), {},
        {
            { QStringLiteral("title"), cardName(title).toUpper() },
            { QStringLiteral("figure"), known ? QString::number(roundSaturated(shown)) : kDash },
            { QStringLiteral("fill"), std::clamp(shown, 0.0, 100.0) / 100.0 },
            { QStringLiteral("caption"), cardName(caption).toUpper() },
        },
        {} };
}

PhaseBlock survivalCard(qint64 deaths, qint64 assists)
{
    // Exactly 0 deaths selects the flawless caption, which leaves the assists out. Any other count
    // gives the ratio text: 7 assists and 2 deaths read "7 assists on 2 deaths".
    const bool flawless = deaths == 0;
    return { QStringLiteral("survivalCard"), {},
        {
            { QStringLiteral("title"), QStringLiteral("SURVIVAL & PRESENCE") },
            { QStringLiteral("deaths"), QString::number(deaths) },
            { QStringLiteral("caption"),
                flawless ? QStringLiteral("Flawless \u00B7 stayed alive when it mattered")
                         : QString::number(assists) + QStringLiteral(" assists on ") + QString::number(deaths)
                        + QStringLiteral(" deaths") },
            { QStringLiteral("captionColor"), colorOf(flawless ? PhaseColor::good : PhaseColor::body) },
            { QStringLiteral("flawless"), flawless },
        },
        {} };
}

PhaseBlock dmgHealCard(
    const QString &title, qint64 heroDamage, qint64 healing, const QString &damageLabel, const QString &healingLabel)
{
    // Healing of 0 or less is still printed, but dimmed and in the primary colour, so only real
    // healing gets the good role. Both figures are grouped by fmtN, unlike the plain integers of
    // kdaCard.
    return { QStringLiteral("dmgHealCard"), {},
        {
            { QStringLiteral("title"), cardName(title).toUpper() },
            { QStringLiteral("healing"), fmtN(healing) },
            { QStringLiteral("healingLabel"), cardName(healingLabel).toUpper() },
            { QStringLiteral("healingColor"), colorOf(healing > 0 ? PhaseColor::good : PhaseColor::primary) },
            { QStringLiteral("healingDimmed"), healing <= 0 },
            { QStringLiteral("damage"), fmtN(heroDamage) },
            { QStringLiteral("damageLabel"), cardName(damageLabel).toUpper() },
        },
        {} };
}

PhaseBlock chipRow(const QList<PhaseChip> &chips)
{
    QVariantList cells;
    cells.reserve(chips.size());
    for (const PhaseChip &chip : chips) {
        // The figure and the border are chosen apart because they differ for variants that are
        // neither good nor bad: the figure stays readable in primary while the border recedes to a
        // hairline.
        const PhaseColor accent = chip.variant == PhaseChipVariant::good ? PhaseColor::good
            : chip.variant == PhaseChipVariant::bad                      ? PhaseColor::bad
                                                                         : PhaseColor::primary;
        const PhaseColor border = chip.variant == PhaseChipVariant::good ? PhaseColor::good
            : chip.variant == PhaseChipVariant::bad                      ? PhaseColor::bad
                                                                         : PhaseColor::hairline;
        // The detail text is empty both when it is absent and when it is present but empty, so
        // only hasDetail tells the two cases apart. Muted chips share their colours with flat ones
        // and differ by the muted flag.
        cells.append(QVariantMap {
            { QStringLiteral("value"), cardValue(chip.value) },
            { QStringLiteral("label"), cardName(chip.label).toUpper() },
            // An empty detail is present: it still takes its line.
            { QStringLiteral("hasDetail"), chip.detail.has_value() },
            { QStringLiteral("detail"), cardName(chip.detail.value_or(QString())) },
            { QStringLiteral("variant"), phaseChipVariantName(chip.variant) },
            { QStringLiteral("figureColor"), colorOf(accent) },
            { QStringLiteral("borderColor"), colorOf(border) },
            { QStringLiteral("muted"), chip.variant == PhaseChipVariant::muted },
        });
    }
    return { QStringLiteral("chipRow"), {}, { { QStringLiteral("chips"), cells } }, {} };
}

PhaseBlock visionBar(qint64 observers, qint64 sentries, qint64 dewards)
{
    QVariantList segments;
    // This order is the order of the segments in the block.
    const std::pair<VisionKind, qint64> kinds[] = {
        { VisionKind::observer, observers },
        { VisionKind::sentry, sentries },
        { VisionKind::dewarded, dewards },
    };
    // Kinds without a positive count are skipped, so the list holds no segment of zero or negative
    // share, and an empty list means that nothing is to be shown.
    for (const auto &[kind, count] : kinds) {
        if (count <= 0)
            continue;
        const PhaseColor fill = kind == VisionKind::observer ? PhaseColor::accent
            : kind == VisionKind::sentry                     ? PhaseColor::primary
                                                             : PhaseColor::muted;
        // The share is the raw count, not a fraction: 3 observers and 1 sentry give 3.0 and 1.0,
        // which become 75 and 25 percent only when divided by the sum of the listed shares.
        // Dewards are told apart by hatching as well as by colour.
        segments.append(QVariantMap {
            { QStringLiteral("kind"), visionKindName(kind) },
            { QStringLiteral("label"), visionKindLabel(kind) },
            { QStringLiteral("count"), QString::number(count) },
            { QStringLiteral("share"), double(count) },
            { QStringLiteral("fill"), colorOf(fill) },
            { QStringLiteral("hatched"), kind == VisionKind::dewarded },
            { QStringLiteral("textColor"),
                colorOf(kind == VisionKind::observer ? PhaseColor::inkOnAccent : PhaseColor::deepBackground) },
        });
    }
    // The sum is taken over what shows: counts below 0 are no activity.
    return { QStringLiteral("visionBar"), QStringLiteral("vision-bar"),
        {
            { QStringLiteral("empty"), segments.isEmpty() },
            { QStringLiteral("emptyText"), QStringLiteral("No vision activity") },
            { QStringLiteral("segments"), segments },
        },
        {} };
}

PhaseBlock participationRing(std::optional<double> percent, const QString &caption, double size, double stroke)
{
    // A NaN reads as no figure: it has no place on the 0..100 scale.
    const bool known = percent && !std::isnan(*percent);
    // Clamping comes before rounding, so text and arc agree: 134.6 gives "100%" and a full ring,
    // where tfCard would print "135". Infinities count as known here and land on an end of the
    // scale, while an absent value or a NaN gives the dash and an empty ring.
    const double shown = known ? std::clamp(*percent, 0.0, 100.0) : 0.0;
    return { QStringLiteral("participationRing"), {},
        {
            { QStringLiteral("text"), known ? QString::number(roundSaturated(shown)) + u'%' : kDash },
            { QStringLiteral("percent"), shown },
            { QStringLiteral("caption"), caption },
            { QStringLiteral("size"), finiteOr0(size) },
            { QStringLiteral("stroke"), finiteOr0(stroke) },
        },
        {} };
}

PhaseBlock kpCard(std::optional<double> killParticipation, qint64 kills, qint64 deaths, qint64 assists)
{
    const auto row = [](const QString &label, qint64 value, PhaseColor color) {
        return QVariantMap { { QStringLiteral("label"), label }, { QStringLiteral("value"), QString::number(value) },
            { QStringLiteral("color"), colorOf(color) } };
    };
    // Only the ring's properties are nested, without its kind, and they use the default empty
    // caption, size and stroke. The three counts appear both under their own keys and in rows, so
    // a change to one form has to be made in the other too.
    return { QStringLiteral("kpCard"), {},
        {
            { QStringLiteral("ring"), participationRing(killParticipation).props },
            { QStringLiteral("kills"), QString::number(kills) },
            { QStringLiteral("deaths"), QString::number(deaths) },
            { QStringLiteral("assists"), QString::number(assists) },
            { QStringLiteral("rows"),
                QVariantList {
                    row(QStringLiteral("KILLS"), kills, PhaseColor::good),
                    row(QStringLiteral("DEATHS"), deaths, PhaseColor::bad),
                    row(QStringLiteral("ASSISTS"), assists, PhaseColor::primary),
                } },
        },
        {} };
}

// For "450/600" the result is 75. A negative first number gives a negative percent: "-300/600"
// yields -50.
double levelProgress(const std::optional<QString> &progress)
{
    if (!progress || !progress->contains(u'/'))
        return 0.0;
    // Only the first two pieces count, so "450/600/9" reads like "450/600". The check for "/"
    // above ensures that there are at least two, though either may be empty.
    const QStringList pieces = progress->split(u'/');
    // Spaces around a number are allowed. An empty or unreadable piece becomes 0, so "/600" gives
    // 0 percent, and "450/" stops at the check on needed.
    const auto number = [](const QString &piece) {
        bool ok = false;
        const double value = piece.trimmed().toDouble(&ok);
        // A piece that is not a finite number counts as 0.
        return ok && std::isfinite(value) ? value : 0.0;
    };
    const double current = number(pieces.value(0));
    const double needed = number(pieces.value(1));
    // Runs before the division, so a zero or negative need cannot reach it.
    if (!(needed > 0))
        return 0.0;
    // Capped at one turn either way: a hostile ratio (one that overflows
    // included) draws as a full ring, never as an angle past what the
    // painter's integers hold.
    const double ratio = current / needed * 100.0;
    return std::isnan(ratio) ? 0.0 : std::clamp(ratio, -100.0, 100.0);
}

// The absent values differ: an unknown level shows the dash, but an unknown XP reads "0 XP".
PhaseBlock levelBlock(
    std::optional<qint64> level, std::optional<qint64> xp, std::optional<QString> progress, const QString &label)
{
    // This depends on the text being present, not on its being a valid ratio: a progress without
    // "/" still shows its words, beside a ring at 0. The same flag guards the dereference of
    // progress below.
    const bool showProgress = progress && !progress->isEmpty();
    return { QStringLiteral("levelBlock"), {},
        {
            { QStringLiteral("ringPercent"), levelProgress(progress) },
            { QStringLiteral("level"), level ? QString::number(*level) : kDash },
            { QStringLiteral("label"), label.toUpper() },
            { QStringLiteral("xp"), fmtN(xp.value_or(0)) + QStringLiteral(" XP") },
            { QStringLiteral("showProgress"), showProgress },
            { QStringLiteral("progress"), showProgress ? *progress + QStringLiteral(" to next") : QString() },
        },
        {} };
}

PhaseBlock diffBar(const QString &label, double value, double max, const std::function<QString(double)> &format)
{
    // NaN and infinities take the neutral body colour, as an exact 0 does, since their sign says
    // nothing reliable about a lead.
    const bool known = std::isfinite(value);
    const PhaseColor tone = !known || value == 0 ? PhaseColor::body : value > 0 ? PhaseColor::good : PhaseColor::bad;
    // An empty std::function would throw when called, so it is tested first. The callback receives
    // the signed value, non-finite ones included, and has to write the minus itself; only the plus
    // is added below.
    const QString formatted = format ? format(value) : fmtTruncated(value);
    double fraction = 0.0;
    // The fraction runs from -1 to 1: 250 of 1000 gives 0.25 and -3000 of 1000 gives -1. The inner
    // clamp brings an infinite value down to max or -max before dividing, so it draws as a full
    // bar. A NaN value, or a max that is not positive and finite, leaves the bar at 0.
    if (max > 0 && std::isfinite(max) && !std::isnan(value))
        fraction = std::clamp(std::clamp(value, -max, max) / max, -1.0, 1.0);
    return { QStringLiteral("diffBar"), {},
        {
            { QStringLiteral("label"), label.toUpper() },
            { QStringLiteral("valueText"), value > 0 ? u'+' + formatted : formatted },
            { QStringLiteral("toneColor"), colorOf(tone) },
            { QStringLiteral("fraction"), fraction },
        },
        {} };
}

BuybackDeathState deathState(const PhaseDeath &death)
{
    // Tested first because a used buyback outranks the other flag: the death counts as used
    // whether hadBuyback is set or not.
    if (death.usedBuyback)
        return BuybackDeathState::used;
    return death.hadBuyback ? BuybackDeathState::ready : BuybackDeathState::exposed;
}

// Keeps the order of the log and drops nothing, so entries outside a phase's time window stay in
// the list.
QList<PhaseDeath> deathsOf(const std::vector<DeathLog> &logs)
{
    QList<PhaseDeath> deaths;
    deaths.reserve(qsizetype(logs.size()));
    for (const DeathLog &log : logs)
        deaths.append(PhaseDeath::of(log));
    return deaths;
}

namespace {

QString hoverSuffix(BuybackDeathState state)
{
    // Ready leaves the switch for the final return, which also gives a result for a value without
    // a case. A state added later would therefore read as ready until it gets its own case.
    switch (state) {
    case BuybackDeathState::exposed:
        return QStringLiteral(" \u00B7 died without buyback gold");
    case BuybackDeathState::used:
        return QStringLiteral(" \u00B7 died and bought back");
    case BuybackDeathState::ready:
        break;
    }
    return QStringLiteral(" \u00B7 died with buyback ready");
}

// The timeline's markers and the legend's entries both take their colour from here, which keeps
// the two matched. As in hoverSuffix, a state without a case falls through to ready.
PhaseColor stateColor(BuybackDeathState state)
{
    switch (state) {
    case BuybackDeathState::exposed:
        return PhaseColor::bad;
    case BuybackDeathState::used:
        return PhaseColor::accent;
    case BuybackDeathState::ready:
        break;
    }
    return PhaseColor::good;
}

} // namespace

QString buybackHoverText(const PhaseDeath &death)
{
    return PgaV3Format::fmtTime(double(death.deathTime)) + hoverSuffix(deathState(death));
}

PhaseBlock buybackTimeline(const QList<PhaseDeath> &deaths, qint64 startSeconds, qint64 endSeconds)
{
    QVariantList entries;
    entries.reserve(deaths.size());
    for (const PhaseDeath &death : deaths) {
        const BuybackDeathState state = deathState(death);
        // The time is given twice: as raw seconds, for placing the marker between startSeconds and
        // endSeconds, and as text for reading. A death outside that range is still listed.
        entries.append(QVariantMap {
            { QStringLiteral("deathTime"), death.deathTime },
            { QStringLiteral("timeText"), PgaV3Format::fmtTime(double(death.deathTime)) },
            { QStringLiteral("state"), buybackDeathStateName(state) },
            { QStringLiteral("color"), colorOf(stateColor(state)) },
            { QStringLiteral("ring"), state == BuybackDeathState::used },
            { QStringLiteral("hoverText"), buybackHoverText(death) },
        });
    }
    // Both ends become doubles before they are added, so the sum cannot overflow qint64. A phase
    // from 600 to 1500 seconds has its middle label at 1050.
    const double middle = (double(startSeconds) + double(endSeconds)) / 2.0;
    return { QStringLiteral("buybackTimeline"), {},
        {
            { QStringLiteral("deaths"), entries },
            { QStringLiteral("startSeconds"), startSeconds },
            { QStringLiteral("endSeconds"), endSeconds },
            { QStringLiteral("axisStart"), PgaV3Format::fmtTime(double(startSeconds)) },
            { QStringLiteral("axisMiddle"), PgaV3Format::fmtTime(middle) },
            { QStringLiteral("axisEnd"), PgaV3Format::fmtTime(double(endSeconds)) },
        },
        {} };
}

PhaseBlock buybackLegend(const QList<PhaseDeath> &deaths)
{
    // Indexed by the number of the state, so the enumerators of BuybackDeathState must stay within
    // 0 to 2; a fourth state needs a larger array.
    qint64 counts[3] = {};
    for (const PhaseDeath &death : deaths)
        ++counts[int(deathState(death))];
    // Reads counts by reference, so it has to be called after the loop above has finished
    // counting.
    const auto entry = [&counts](BuybackDeathState state, const QString &label, bool marker) {
        const QString name = buybackDeathStateName(state);
        return QVariantMap {
            { QStringLiteral("key"), QStringLiteral("bb-legend-") + name },
            { QStringLiteral("state"), name },
            { QStringLiteral("color"), colorOf(stateColor(state)) },
            { QStringLiteral("ring"), state == BuybackDeathState::used },
            { QStringLiteral("label"), label },
            { QStringLiteral("count"), QString::number(counts[int(state)]) },
            { QStringLiteral("showMarker"), marker },
            // The used entry reads count, then label, both muted.
            { QStringLiteral("countFirst"), state == BuybackDeathState::used },
        };
    };
    // Decides the marker of the used entry alone. With two ready deaths and one exposed, the
    // legend counts 2, 1 and 0, and the used entry stays in the list without its marker; the other
    // two keep theirs even at 0.
    const qint64 used = counts[int(BuybackDeathState::used)];
    return { QStringLiteral("buybackLegend"), {},
        {
            { QStringLiteral("ready"), QString::number(counts[int(BuybackDeathState::ready)]) },
            { QStringLiteral("exposed"), QString::number(counts[int(BuybackDeathState::exposed)]) },
            { QStringLiteral("used"), QString::number(used) },
            { QStringLiteral("entries"),
                QVariantList {
                    entry(BuybackDeathState::ready, QStringLiteral("Buyback ready"), true),
                    entry(BuybackDeathState::exposed, QStringLiteral("No buyback"), true),
                    entry(BuybackDeathState::used, QStringLiteral("used"), used > 0),
                } },
        },
        {} };
}

// Both parts get the same list, so the legend's counts add up to the number of timeline entries.
// An empty list still gives a block, with no markers and three zero counts, so leaving it out is
// up to the caller.
PhaseBlock buybackReadiness(const QList<PhaseDeath> &deaths, qint64 startSeconds, qint64 endSeconds)
{
    return PhaseFrame::subBlock(
        QStringLiteral("Buyback Readiness"), buybackTimeline(deaths, startSeconds, endSeconds), buybackLegend(deaths));
}

} // namespace PhaseBlocks

} // namespace quorvalis
