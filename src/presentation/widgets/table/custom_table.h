#pragma once

#include "core/utils/clock.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace quorvalis {

// The rules of the data table that are worth more than a binding: when to
// ask the caller for the next page, when the rows scroll, which rows enter.
// The view calls onScroll on every vertical scroll change.
class CommonTableLoadMore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasMore READ hasMore WRITE setHasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore WRITE setIsLoadingMore NOTIFY isLoadingMoreChanged)
    Q_PROPERTY(qreal maxListHeight READ maxListHeight CONSTANT)
    Q_PROPERTY(qreal lookAhead READ lookAhead CONSTANT)
    Q_PROPERTY(int revealDoneMs READ revealDoneMs CONSTANT)
    Q_PROPERTY(int riseDurationMs READ riseDurationMs CONSTANT)

public:
    // A request at most this often, however fast the list scrolls.
    static constexpr std::chrono::milliseconds kInterval { 800 };
    // Ask once the offset is this close to the end.
    static constexpr qreal kThreshold = 280;
    // A list of this many rows (or one with a loading row) scrolls.
    static constexpr int kScrollingRows = 7;
    static constexpr qreal kMaxListHeight = 432;
    static constexpr qreal kLookAhead = 216;
    // Below this window width the table scrolls sideways at kNarrowWidth.
    static constexpr qreal kNarrowBelow = 936;
    static constexpr qreal kNarrowWidth = 900;
    static constexpr int kRowStaggerMs = 30;
    static constexpr int kStaggeredRows = 8;
    static constexpr int kRiseDurationMs = 320;
    // Eight staggers plus the longest entrance after the last one starts.
    static constexpr int kRevealDoneMs = kStaggeredRows * kRowStaggerMs + 380;

    explicit CommonTableLoadMore(QObject *parent = nullptr);

    void setClock(Clock &clock) { m_clock = &clock; }

    qreal maxListHeight() const { return kMaxListHeight; }
    qreal lookAhead() const { return kLookAhead; }
    int revealDoneMs() const { return kRevealDoneMs; }
    int riseDurationMs() const { return kRiseDurationMs; }

    bool hasMore() const { return m_hasMore; }
    void setHasMore(bool value);
    bool isLoadingMore() const { return m_isLoadingMore; }
    void setIsLoadingMore(bool value);

    // Emits loadMore when the rules allow it; true when it did.
    Q_INVOKABLE bool onScroll(qreal offset, qreal maxScrollExtent);

    Q_INVOKABLE static bool showsLoadingRow(int rowCount, bool isLoadingMore) { return isLoadingMore && rowCount > 0; }
    Q_INVOKABLE static bool scrolls(int rowCount, bool loadingRow) { return rowCount >= kScrollingRows || loadingRow; }
    Q_INVOKABLE static bool narrow(qreal windowWidth) { return windowWidth < kNarrowBelow; }
    // The entrance delay of a row, or -1 for a row that never animates (from
    // index 8 on, and every row added after the first build).
    Q_INVOKABLE static int revealDelay(int index, int initialRowCount);

    // The page storage of scroll offsets, by the table's storage key.
    Q_INVOKABLE static void storeOffset(const QString &key, qreal offset);
    Q_INVOKABLE static qreal storedOffset(const QString &key);

Q_SIGNALS:
    void hasMoreChanged();
    void isLoadingMoreChanged();
    void loadMore();

private:
    Clock *m_clock = &Clock::system();
    std::optional<std::chrono::milliseconds> m_lastRequest;
    bool m_hasMore = false;
    bool m_isLoadingMore = false;
};

} // namespace quorvalis
