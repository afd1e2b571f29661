/*
 * Remembers entrance keys for the whole process and computes staggered start delays.
 */
#include "presentation/widgets/motion/entrance.h"

#include <QSet>

namespace quorvalis {

bool Entrance::seen(const QString &key)
{
    static QSet<QString> keys;
    if (keys.contains(key))
        return true;
    keys.insert(key);
    return false;
}

std::optional<int> Entrance::delayFor(int index, int staggerMs, int maxStaggered, int startDelayMs)
{
    if (index < 0 || index >= maxStaggered)
        return std::nullopt;
    // With a 40 ms stagger and no start delay, index 3 waits 120 ms.
    return startDelayMs + index * staggerMs;
}

} // namespace quorvalis
