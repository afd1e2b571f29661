#include "native/process_group.h"

namespace quorvalis::native {

// The coach's kill-on-close job ends its whole tree with the application;
// there is no group to remember or to find again.
std::optional<ProcessGroupIdentity> readProcessGroupIdentity(std::int64_t)
{
    return std::nullopt;
}

LeftoverGroup classifyLeftoverGroup(const ProcessGroupIdentity &)
{
    return LeftoverGroup::gone;
}

LeftoverGroup killLeftoverGroup(const ProcessGroupIdentity &)
{
    return LeftoverGroup::gone;
}

int liveGroupMembers(std::int64_t)
{
    return 0;
}

std::string writeProcessGroupRecord(const std::string &, std::string_view)
{
    return "no process group record on Windows";
}

} // namespace quorvalis::native
