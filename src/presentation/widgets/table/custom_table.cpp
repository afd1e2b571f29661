/*
 * Decides when a table asks for its next page and how its rows enter, and keeps scroll offsets by
 * key. The view reports scrolling, and the caller answers loadMore by updating the two flags.
 */
#include "presentation/widgets/table/custom_table.h"

#include "presentation/widgets/motion/entrance.h"

#include <QHash>

namespace quorvalis {

CommonTableLoadMore::CommonTableLoadMore(QObject *parent) : QObject(parent)
{ }

void CommonTableLoadMore::setHasMore(bool value)
{
    if (m_hasMore == value)
        return;
    m_hasMore = value;
    Q_EMIT hasMoreChanged();
}

void CommonTableLoadMore::setIsLoadingMore(bool value)
{
    if (m_isLoadingMore == value)
        return;
    m_isLoadingMore = value;
    Q_EMIT isLoadingMoreChanged();
}

bool CommonTableLoadMore::onScroll(qreal offset, qreal maxScrollExtent)
{
    if (!m_hasMore || m_isLoadingMore)
        return false;
    const auto now = m_clock->monotonic();
    if (m_lastRequest && now - *m_lastRequest < kInterval)
        return false;
    // With an extent of 1000, requests start at offset 720.
    if (offset < maxScrollExtent - kThreshold)
        return false;
    // Set only when a request goes out, and before the signal, so a slot that scrolls again is
    // held back by the interval.
    m_lastRequest = now;
    Q_EMIT loadMore();
    return true;
}

int CommonTableLoadMore::revealDelay(int index, int initialRowCount)
{
    if (index < 0 || index >= initialRowCount)
        return -1;
    return Entrance::delayFor(index, kRowStaggerMs, kStaggeredRows).value_or(-1);
}

namespace {

QHash<QString, qreal> &offsets()
{
    // Shared by all tables until the process ends; an unknown key reads as 0.
    static QHash<QString, qreal> store;
    return store;
}

} // namespace

void CommonTableLoadMore::storeOffset(const QString &key, qreal offset)
{
    if (!key.isEmpty())
        offsets().insert(key, offset);
}

qreal CommonTableLoadMore::storedOffset(const QString &key)
{
    return offsets().value(key, 0);
}

} // namespace quorvalis
