#include "presentation/screens/game_analysis/match_id.h"

#include <limits>

namespace quorvalis {

std::optional<qint64> parseGameHistoryMatchId(const QString &text)
{
    constexpr qsizetype kMaxDigits = 19;
    if (text.isEmpty() || text.size() > kMaxDigits)
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + quint64(c.unicode() - u'0');
    }
    // Nineteen digits never wrap an unsigned 64-bit value; the signed range
    // is the route's.
    if (value > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(value);
}

} // namespace quorvalis
