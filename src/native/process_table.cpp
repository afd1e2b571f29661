/*
 * Answers questions about running processes from a shared, immutable list that is walked again
 * once it is too old. Name queries accept a cached list up to maxAge, while pid queries and
 * snapshots force a new walk. The free functions forward to one process-wide cache. The mutex
 * guards the cached list and its timestamp, not the walk itself.
 */
#include "native/process_table.h"

#include <algorithm>

namespace quorvalis::native {

namespace {

ProcessTableCache::Stopwatch steadyStopwatch()
{
    const auto start = std::chrono::steady_clock::now();
    return [start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    };
}

} // namespace

bool sameImageName(std::string_view a, std::string_view b)
{
    // Only A to Z are folded, for example 'A' 65 + 32 = 97 'a'; other bytes must match exactly,
    // whatever the locale.
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [&](unsigned char x, unsigned char y) { return lower(x) == lower(y); });
}

ProcessTableCache::ProcessTableCache(Walk walk, Stopwatch stopwatch)
    : m_walk(std::move(walk)), m_stopwatch(stopwatch ? std::move(stopwatch) : steadyStopwatch())
{ }

ProcessTableCache &ProcessTableCache::instance()
{
    static ProcessTableCache cache;
    return cache;
}

ProcessList ProcessTableCache::get(std::chrono::milliseconds maxAge)
{
    {
        // The lock ends with this block, before walk() takes the same non-recursive mutex. Callers
        // that find the list stale together may each walk.
        std::lock_guard lock(m_mutex);
        // The comparison is strict: a list walked at 1000 ms with maxAge 5000 is served at 5999
        // and renewed at 6000. With maxAge zero even an age of 0 fails, which forces the walk.
        if (m_cached && m_stopwatch() - m_walkedAt < maxAge) {
            return m_cached;
        }
    }
    return walk();
}

ProcessList ProcessTableCache::walk()
{
    std::optional<std::vector<ProcessEntry>> entries;
    try {
        entries = m_walk();
    } catch (...) {
        entries.reset();
    }
    if (!entries) {
        // This caller gets null, but the earlier list and its time stay, so a later get() may
        // still serve it while young enough.
        return nullptr;
    }
    auto list = std::make_shared<const std::vector<ProcessEntry>>(std::move(*entries));
    std::lock_guard lock(m_mutex);
    m_cached = list;
    // Stamped after the walk, so age counts from its end. The stopwatch runs under the lock and
    // must not call back into this cache.
    m_walkedAt = m_stopwatch();
    return list;
}

std::optional<bool> ProcessTableCache::isProcessRunning(std::string_view imageName, std::chrono::milliseconds maxAge)
{
    const auto list = get(maxAge);
    if (!list) {
        // An unreadable table is reported as unknown, distinct from false for "not running".
        return std::nullopt;
    }
    return std::any_of(
        list->begin(), list->end(), [&](const ProcessEntry &entry) { return sameImageName(entry.name, imageName); });
}

ProcessList ProcessTableCache::snapshotProcessEntries()
{
    return get(std::chrono::milliseconds::zero());
}

std::optional<std::map<std::uint32_t, std::string>> ProcessTableCache::snapshotProcesses()
{
    const auto list = snapshotProcessEntries();
    if (!list) {
        return std::nullopt;
    }
    std::map<std::uint32_t, std::string> byPid;
    for (const auto &entry : *list) {
        // If a pid appears twice, the later row wins.
        byPid[entry.pid] = entry.name;
    }
    return byPid;
}

std::optional<bool> ProcessTableCache::isPidAlive(std::uint32_t pid)
{
    // A fresh walk, because a cached row could outlive its process.
    const auto list = snapshotProcessEntries();
    if (!list) {
        return std::nullopt;
    }
    return std::any_of(list->begin(), list->end(), [&](const ProcessEntry &entry) { return entry.pid == pid; });
}

std::optional<bool> isProcessRunning(std::string_view imageName, std::chrono::milliseconds maxAge)
{
    return ProcessTableCache::instance().isProcessRunning(imageName, maxAge);
}

ProcessList snapshotProcessEntries()
{
    return ProcessTableCache::instance().snapshotProcessEntries();
}

std::optional<std::map<std::uint32_t, std::string>> snapshotProcesses()
{
    return ProcessTableCache::instance().snapshotProcesses();
}

std::optional<bool> isPidAlive(std::uint32_t pid)
{
    return ProcessTableCache::instance().isPidAlive(pid);
}

} // namespace quorvalis::native
