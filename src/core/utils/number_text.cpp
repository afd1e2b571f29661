#include "core/utils/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace quorvalis {

namespace {

// A double's exact expansion never has more fractional digits than this (the
// least subnormal is 2^-1074), nor more integer digits than 309.
constexpr int kMaxExactDecimals = 1074;
constexpr int kMaxIntegerDigits = 309;

// Fractional decimal digits in the exact expansion of a finite |value|: as
// many as the weight of its last significant bit, 2^-(53 - exponent).
int exactDecimals(double magnitude)
{
    if (magnitude == 0.0)
        return 0;
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    return std::clamp(std::numeric_limits<double>::digits - exponent, 0, kMaxExactDecimals);
}

} // namespace

QString formatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return kMissingFigure.toString();
    decimals = std::clamp(decimals, 0, kMaxExactDecimals);
    const double magnitude = std::fabs(value);
    // Written with at least one digit beyond the kept ones, but never more
    // than the exact expansion holds, so the written digits are exact and
    // the first dropped one alone decides: 5 or more rounds up.
    const int written = std::max(decimals, exactDecimals(magnitude));
    std::array<char, kMaxIntegerDigits + kMaxExactDecimals + 4> buffer {};
    const auto [end, error]
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::fixed, written);
    Q_ASSERT(error == std::errc());
    std::string digits(buffer.data(), end);

    const std::size_t point = digits.find('.');
    const std::size_t keep = point == std::string::npos ? digits.size()
        : decimals == 0                                 ? point
                                                        : point + 1 + static_cast<std::size_t>(decimals);
    const bool roundUp
        = keep + (decimals == 0 ? 1 : 0) < digits.size() && digits[keep + (decimals == 0 ? 1 : 0)] >= '5';
    digits.resize(keep);
    if (roundUp) {
        std::size_t i = digits.size();
        bool carry = true;
        while (carry && i > 0) {
            --i;
            if (digits[i] == '.')
                continue;
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                carry = false;
            }
        }
        if (carry)
            digits.insert(digits.begin(), '1');
    }
    if (value < 0.0)
        digits.insert(digits.begin(), '-');
    return QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));
}

qint64 truncateSaturated(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; every double below it truncates into range.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit)
        return std::numeric_limits<qint64>::max();
    if (value <= -kLimit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(value));
}

qint64 roundSaturated(double value)
{
    // std::round rounds a half away from zero and is exact for every double.
    return std::isnan(value) ? 0 : truncateSaturated(std::round(value));
}

} // namespace quorvalis
