#pragma once

#include "native/process_probe.h"
#include "native/windows/kernel32_tables.h"

#include <vector>

namespace quorvalis::native::windows_detail {

// Opens each process for limited queries and adds its CPU time, working set
// and handle count; a process that cannot be opened keeps what the table
// said of it, and a memory or handle query that fails leaves only that
// figure out. Every opened handle is closed. Nothing happens without a
// kernel32 table.
void completeProcessSamples(const WinKernel32 *kernel32, std::vector<ProcessInfoSample> &samples);

} // namespace quorvalis::native::windows_detail
