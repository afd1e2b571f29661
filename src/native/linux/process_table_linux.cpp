/*
 * Reads the live system's table from /proc and passes the result on unchanged.
 */
#include "native/linux/proc_stat.h"
#include "native/process_table.h"

namespace quorvalis::native {

std::optional<std::vector<ProcessEntry>> walkProcessTable()
{
    return linux_detail::walkProcessTableAt("/proc");
}

} // namespace quorvalis::native
