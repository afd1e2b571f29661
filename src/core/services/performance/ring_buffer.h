#pragma once

// The monitor's fixed-capacity time series: frames, resource samples, events
// and per-process samples. Once full, each add overwrites the oldest item, so
// a session of any length holds the same memory.

#include <QList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace quorvalis {

template<typename T>
class RingBuffer
{
public:
    // The newest items `tail()` hands out at most.
    static constexpr int kTailLimit = 600;

    explicit RingBuffer(int capacity) : m_capacity(capacity > 0 ? capacity : 1), m_slots(size_t(m_capacity)) { }

    void add(T item)
    {
        if (m_length < m_capacity) {
            m_slots[size_t((m_start + m_length) % m_capacity)] = std::move(item);
            ++m_length;
            return;
        }
        m_slots[size_t(m_start)] = std::move(item);
        m_start = (m_start + 1) % m_capacity;
    }

    int capacity() const { return m_capacity; }
    int length() const { return m_length; }
    bool isEmpty() const { return m_length == 0; }

    // The i-th item from the oldest; 0 <= i < length().
    const T &at(int i) const
    {
        if (i < 0 || i >= m_length)
            throw std::out_of_range("No element");
        return *m_slots[size_t((m_start + i) % m_capacity)];
    }

    // The newest item; throws "No element" when empty.
    const T &last() const
    {
        if (m_length == 0)
            throw std::out_of_range("No element");
        return at(m_length - 1);
    }

    // The newest items, at most kTailLimit, oldest first.
    QList<T> tail() const
    {
        QList<T> out;
        const int from = m_length > kTailLimit ? m_length - kTailLimit : 0;
        out.reserve(m_length - from);
        for (int i = from; i < m_length; ++i)
            out.append(at(i));
        return out;
    }

    void clear()
    {
        for (std::optional<T> &slot : m_slots)
            slot.reset();
        m_start = 0;
        m_length = 0;
    }

    // Oldest to newest.
    class const_iterator
    {
    public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = const T &;
        using pointer = const T *;
        using iterator_category = std::forward_iterator_tag;

        const_iterator() = default;
        const_iterator(const RingBuffer *ring, int index) : m_ring(ring), m_index(index) { }
        reference operator*() const { return m_ring->at(m_index); }
        pointer operator->() const { return &m_ring->at(m_index); }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const const_iterator &other) const = default;

    private:
        const RingBuffer *m_ring = nullptr;
        int m_index = 0;
    };

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_length); }

private:
    int m_capacity;
    std::vector<std::optional<T>> m_slots;
    int m_start = 0;
    int m_length = 0;
};

} // namespace quorvalis
