#pragma once

// Turns the dot centres the trend chart reports at every animation step into
// settled positions for its hover targets: sub-pixel jitter is ignored,
// moves are committed once the dots rest (or once an expected animation has
// run), and only the dots that really moved are passed on.

#include <QMap>
#include <QPointF>
#include <QSizeF>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quorvalis {

class Clock;
class ClockTimer;

class DotPositionSettler
{
public:
    using Positions = QMap<int, QPointF>;
    using Settled = std::function<void(const Positions &changed)>;

    static constexpr qreal kEpsilon = 0.5;
    static constexpr std::chrono::milliseconds kDebounce { 150 };
    static constexpr std::chrono::milliseconds kHold { 170 };

    DotPositionSettler(Clock &clock, Settled onSettled);
    ~DotPositionSettler();
    DotPositionSettler(const DotPositionSettler &) = delete;
    DotPositionSettler &operator=(const DotPositionSettler &) = delete;

    void report(int index, QPointF position);
    void expectAnimation();
    Positions positionsFor(QSizeF size) const;
    void setCurrentSize(QSizeF size) { m_currentSize = size; }
    // Cancels both timers; nothing fires afterwards.
    void dispose();

    const Positions &committed() const { return m_committed; }

private:
    // Insertion-ordered, as reports arrive.
    using Pending = std::vector<std::pair<int, QPointF>>;

    void commit();
    void scheduleCommit(std::chrono::milliseconds delay);
    void cancelCommit();
    bool holding() const;
    QPointF *pendingAt(int index);

    Settled m_onSettled;
    Positions m_committed;
    Pending m_pending;
    std::unique_ptr<ClockTimer> m_commitTimer;
    std::unique_ptr<ClockTimer> m_holdTimer;
    QSizeF m_currentSize { 0, 0 };
    QSizeF m_committedSize { 0, 0 };
    bool m_disposed = false;
};

} // namespace quorvalis
