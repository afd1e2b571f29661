#pragma once

// The fixed-size series of one process's samples: about an hour at one
// sample per 5 s. Storage is taken once; once full, each add replaces the
// oldest sample, so a session of any length holds the same memory.

#include "core/services/performance/process/process_sample.h"

#include <QList>

#include <vector>

namespace quorvalis {

class ProcessRing
{
public:
    explicit ProcessRing(int capacity) : m_capacity(capacity > 0 ? capacity : 1)
    {
        m_slots.reserve(std::size_t(m_capacity));
    }

    void add(ProcessSample sample)
    {
        if (int(m_slots.size()) < m_capacity) {
            m_slots.push_back(std::move(sample));
            return;
        }
        m_slots[std::size_t(m_start)] = std::move(sample);
        m_start = (m_start + 1) % m_capacity;
    }

    int capacity() const { return m_capacity; }
    int length() const { return int(m_slots.size()); }
    bool isEmpty() const { return m_slots.empty(); }

    // Oldest first; 0 <= i < length().
    const ProcessSample &at(int i) const { return m_slots[std::size_t((m_start + i) % int(m_slots.size()))]; }
    const ProcessSample &last() const { return at(length() - 1); }

    void appendTo(QList<ProcessSample> &out) const
    {
        for (int i = 0; i < length(); ++i) {
            out.append(at(i));
        }
    }

private:
    int m_capacity;
    std::vector<ProcessSample> m_slots;
    int m_start = 0;
};

} // namespace quorvalis
