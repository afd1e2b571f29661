/*
 * Turns match figures into display text and rates a player's value against a benchmark. Missing or
 * non-finite times, deltas and thousands figures become the placeholder text before any
 * arithmetic, while the bar and tone rules send NaN to an empty bar or a flat tone. Signed deltas
 * first settle how many decimals they need, then go through the same number and grouping steps as
 * plain figures. There is no shared state, so calls may come in any order.
 */
#include "presentation/widgets/pga_v3/pga_v3_format.h"

#include "core/utils/number_text.h"
#include "core/utils/role_names.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace quorvalis {

namespace {

// Whether a fixed-point text shows a zero value ("0", "-0.00").
bool readsZero(const QString &text)
{
    // Signs and the decimal point are skipped, so only a digit from 1 to 9 makes the text
    // non-zero.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return !c.isDigit() || c == u'0'; });
}

bool isInitialsSeparator(char32_t c)
{
    return c == U'\'' || c == U'-' || QChar::isSpace(c);
}

QString upperCodePoint(char32_t c)
{
    return QString::fromUcs4(&c, 1).toUpper();
}

} // namespace

QString PgaV3Format::fmtTime(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds))
        return kMissingFigure.toString();
    // 510 seconds split into 8 minutes and a remainder of 30, written "8:30". Part seconds are
    // floored below, so 59.9 shows as "0:59" and never as "0:60".
    const qint64 minutes = truncateSaturated(*seconds / 60.0);
    double remainder = std::fmod(*seconds, 60.0);
    if (remainder < 0.0)
        remainder += 60.0;
    // A tiny negative remainder lifted by 60 can round to 60 itself.
    const int wholeSeconds = std::min(59, static_cast<int>(std::floor(remainder)));
    return QString::number(minutes) + u':' + QString::number(wholeSeconds).rightJustified(2, u'0');
}

QString PgaV3Format::fmtDelta(double value, int d, bool group)
{
    if (!std::isfinite(value))
        return kMissingFigure.toString();
    // Decimals are added only while the text still reads as zero. With d = 0, a value of 0.04
    // passes "0" and "0.0" and stops at "0.04", giving "+0.04"; 0.004 still reads "0.00" at the
    // limit and becomes a bare "0".
    d = std::max(d, 0);
    int k = d;
    while (k < d + 2 && value != 0.0 && readsZero(formatFixed(value, k)))
        ++k;
    if (readsZero(formatFixed(value, k)))
        return QStringLiteral("0");
    const QString text = fmtNum(value, k, group);
    // A negative value already carries its minus from fmtNum, so only the plus is added here.
    return value > 0.0 ? u'+' + text : text;
}

QString PgaV3Format::fmtNum(double value, int decimals, bool group)
{
    const QString text = formatFixed(value, decimals);
    return group ? _groupThousands(text) : text;
}

QString PgaV3Format::_groupThousands(const QString &text)
{
    // Sign and fraction are set aside so that only integer digits are counted.
    const bool negative = text.startsWith(u'-');
    const QStringView unsigned_ = QStringView(text).mid(negative ? 1 : 0);
    const qsizetype point = unsigned_.indexOf(u'.');
    const QStringView integer = point < 0 ? unsigned_ : unsigned_.left(point);
    const QStringView fraction = point < 0 ? QStringView() : unsigned_.mid(point);
    if (integer.size() < 4)
        return text;
    QString out;
    out.reserve(text.size() + integer.size() / 3);
    if (negative)
        out += u'-';
    for (qsizetype i = 0; i < integer.size(); ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: "-1234567.5"
        // gets one before the 2 and one before the 5, giving "-1,234,567.5". The test on i keeps a
        // comma from leading the number.
        if (i > 0 && (integer.size() - i) % 3 == 0)
            out += u',';
        out += integer[i];
    }
    out += fraction;
    return out;
}

QString PgaV3Format::fmtK(double value)
{
    if (!std::isfinite(value))
        return kMissingFigure.toString();
    if (value >= 1000.0)
        return formatFixed(value / 1000.0, 1) + u'k';
    return formatFixed(value, 0);
}

double PgaV3Format::benchFill(double you, double bench, bool higherIsBetter)
{
    // A benchmark of 0 or less gives no scale to measure on, so the bar stays empty. NaN passes
    // these comparisons and is caught after the division.
    if (bench <= 0.0 || you < 0.0)
        return 0.0;
    double ratio = 0.0;
    if (higherIsBetter) {
        ratio = you / bench;
    } else {
        // Zero is the best result when lower is better; returning a full bar here also avoids
        // dividing by zero.
        if (you == 0.0)
            return 1.0;
        ratio = bench / you;
    }
    // Matching the benchmark fills half and twice as good fills the bar: 600 against 400 gives
    // 0.75, and so does 4 against 6 when lower is better.
    const double fill = ratio * 0.5;
    if (std::isnan(fill))
        return 0.0;
    return std::clamp(fill, 0.0, 1.0);
}

bool PgaV3Format::higherIsBetter(const QString &statKey)
{
    // Every other key, an unknown or empty one included, counts as higher is better.
    return statKey != u"deaths" && statKey != u"death_participation";
}

PgaV3Tone PgaV3Format::tone(double you, double bench, bool higherIsBetter)
{
    const double delta = you - bench;
    // The flat band is 5 % of the benchmark but at least 1. At 400 it is 20, so 415 is flat and
    // 420 is not; at 6 the 5 % would be 0.3, so 1 applies.
    const double tolerance = std::max(std::fabs(bench) * 0.05, 1.0);
    // A NaN anywhere (or infinity minus infinity) compares with nothing.
    if (std::isnan(delta) || std::isnan(tolerance) || std::fabs(delta) < tolerance)
        return PgaV3Tone::flat;
    const bool above = delta > 0.0;
    // Tone says good or bad, not the direction: being above a lower-is-better benchmark gives
    // down, being below it gives up.
    return above == higherIsBetter ? PgaV3Tone::up : PgaV3Tone::down;
}

QString PgaV3Format::normalizeRole(const QString &role)
{
    // The qualification is needed: an unqualified call would find this member and recurse without
    // end.
    return quorvalis::normalizeRole(role);
}

QString PgaV3Format::heroInitials(const QString &heroName)
{
    // By code point, so a letter outside the basic plane is never cut in two.
    const QList<uint> codePoints = heroName.toUcs4();
    std::vector<std::vector<char32_t>> pieces;
    bool inPiece = false;
    for (const uint c : codePoints) {
        if (isInitialsSeparator(c)) {
            inPiece = false;
            continue;
        }
        // A piece opens only on its first letter, so repeated or leading separators leave no empty
        // piece and the [0] reads below are valid. "night-owl king" gives "NO" and "axe" gives
        // "AX".
        if (!inPiece)
            pieces.emplace_back();
        pieces.back().push_back(c);
        inPiece = true;
    }
    // Also a name made only of separators.
    if (pieces.empty())
        return QStringLiteral("??");
    if (pieces.size() == 1) {
        const auto &piece = pieces.front();
        QString out = upperCodePoint(piece[0]);
        if (piece.size() > 1)
            out += upperCodePoint(piece[1]);
        return out;
    }
    return upperCodePoint(pieces[0][0]) + upperCodePoint(pieces[1][0]);
}

quint32 PgaV3Format::deltaBgColor(PgaV3Tone tone)
{
    constexpr quint32 kBackground = 0xFF0A111B;
    constexpr double kOpacity = 0.10;
    const quint32 colour = tone == PgaV3Tone::up ? 0xFF44D37A : tone == PgaV3Tone::down ? 0xFFFF4D4D : 0xFF7088A8;
    quint32 out = 0xFF000000;
    for (const int shift : { 16, 8, 0 }) {
        const double back = (kBackground >> shift) & 0xFF;
        const double front = (colour >> shift) & 0xFF;
        // Each channel moves a tenth of the way from the background to the tone. For up, red goes
        // from 10 towards 68, giving 15.8, stored as 16.
        const auto channel = static_cast<quint32>(std::lround(back + (front - back) * kOpacity));
        out |= channel << shift;
    }
    return out;
}

} // namespace quorvalis
