/*
 * Parses, prints and orders coach version strings of the form major.minor.patch with an optional
 * +build. Comparison parses both texts and walks the components from major to build, so ordering
 * is numeric rather than alphabetical.
 */
#include "core/services/coach/delivery/coach_version.h"

#include <QRegularExpression>

#include <charconv>

namespace quorvalis {

namespace {

// Gives nothing for an empty run or one that overflows 64 bits; the end check also rejects a run
// that is only partly digits.
std::optional<qint64> decimalRun(const QString &digits)
{
    const QByteArray ascii = digits.toLatin1();
    qint64 value = 0;
    const auto [end, error] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    if (error != std::errc() || end != ascii.constData() + ascii.size())
        return std::nullopt;
    return value;
}

int compareComponent(qint64 a, qint64 b)
{
    // The difference of two 64-bit values may overflow; only its sign matters.
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

// The build is printed even when it is 0, so "1.2.3" parsed and printed becomes "1.2.3+0".
QString CoachVersion::toString() const
{
    return QStringLiteral("%1.%2.%3+%4").arg(major).arg(minor).arg(patch).arg(build);
}

size_t qHash(const CoachVersion &version, size_t seed) noexcept
{
    return qHashMulti(seed, version.major, version.minor, version.patch, version.build);
}

std::optional<CoachVersion> parseCoachVersion(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // \z matches only at the very end, whereas $ would also accept a trailing newline.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)(?:\\+(\\d+))?\\z"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // \d also matches non-ASCII digits; the syntax is ASCII only.
    for (int group = 1; group <= 4; ++group) {
        for (const QChar c : match.captured(group)) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
    }
    const auto major = decimalRun(match.captured(1));
    const auto minor = decimalRun(match.captured(2));
    const auto patch = decimalRun(match.captured(3));
    if (!major || !minor || !patch)
        return std::nullopt;
    CoachVersion version { *major, *minor, *patch, 0 };
    // A missing build counts as 0, and so does one too large for 64 bits, while an overflow in the
    // other three rejects the whole text.
    if (match.hasCaptured(4))
        version.build = decimalRun(match.captured(4)).value_or(0);
    return version;
}

int compareCoachVersions(const QString &a, const QString &b)
{
    // Text that does not parse compares as a default CoachVersion, so two unreadable texts are
    // equal.
    const CoachVersion left = parseCoachVersion(a).value_or(CoachVersion {});
    const CoachVersion right = parseCoachVersion(b).value_or(CoachVersion {});
    // The first difference decides: for 1.10.0 against 1.9.5, 10 > 9 gives 1 and the patch is not
    // compared.
    for (const auto &[x, y] : { std::pair { left.major, right.major }, std::pair { left.minor, right.minor },
             std::pair { left.patch, right.patch }, std::pair { left.build, right.build } }) {
        if (const int c = compareComponent(x, y); c != 0)
            return c;
    }
    return 0;
}

QString formatAppVersion(const QString &version, const QString &buildNumber)
{
    return buildNumber.isEmpty() ? version : version + u'+' + buildNumber;
}

} // namespace quorvalis
