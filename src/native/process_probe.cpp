/*
 * Turns the process table into samples of one process's descendants. A snapshot takes rows from a
 * cached table, walks them down from the root pid, copies the basic fields and lets complete() add
 * the measured figures. Names are made printable last, and any exception becomes an empty answer.
 */
#include "native/process_probe.h"

#if !defined(_WIN32)
#include "native/linux/proc_stat.h"
#endif

namespace quorvalis::native {

std::string printableProcessName(std::string name)
{
    for (char &c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // The unsigned cast matters: where char is signed, UTF-8 bytes from 0x80 up would compare
        // below 0x20 and be replaced.
        if (byte < 0x20 || byte == 0x7f) {
            c = '?';
        }
    }
    return name;
}

ProcessProbe::ProcessProbe() : ProcessProbe(Options {})
{ }

ProcessProbe::ProcessProbe(Options options) : m_options(std::move(options))
{
#if !defined(_WIN32)
    // Another root gets its own cache, so its rows never mix with those of the process-wide one.
    if (m_options.root != "/proc") {
        m_ownTable = std::make_unique<ProcessTableCache>(
            [root = m_options.root] { return linux_detail::walkProcessTableAt(root); });
    }
#endif
}

ProcessProbe::~ProcessProbe() = default;

ProcessTableCache &ProcessProbe::table()
{
    return m_ownTable ? *m_ownTable : ProcessTableCache::instance();
}

std::optional<std::vector<ProcessInfoSample>> ProcessProbe::snapshotDescendantProcesses() noexcept
{
    try {
        // This shared pointer keeps the rows alive even if another caller replaces the cached list
        // meanwhile.
        const ProcessList rows = table().get(m_options.tableMaxAge);
        if (!rows) {
            return std::nullopt;
        }
        // The root itself is not among the descendants, so a childless process yields an empty
        // vector, not nullopt.
        const std::uint32_t root = m_options.selfPid.value_or(currentProcessId());
        const auto descendants = descendantsWhere(
            root, *rows, [](const ProcessEntry &row) { return row.pid; },
            [](const ProcessEntry &row) { return row.parentPid; });
        std::vector<ProcessInfoSample> samples;
        samples.reserve(descendants.size());
        for (const ProcessEntry &row : descendants) {
            ProcessInfoSample sample;
            sample.pid = row.pid;
            sample.parentPid = row.parentPid;
            sample.name = row.name;
            sample.threads = row.threads;
            samples.push_back(std::move(sample));
        }
        if (!samples.empty()) {
            complete(samples);
        }
        for (ProcessInfoSample &sample : samples) {
            sample.name = printableProcessName(std::move(sample.name));
        }
        return samples;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace quorvalis::native
