#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quorvalis::native {

inline constexpr const char *kCoachImageName = "Quorvalis Coach.exe";

using ProcessTableSnapshot = std::function<std::optional<std::map<std::uint32_t, std::string>>()>;
using ProcessKill = std::function<bool(std::uint32_t pid)>;

// Ends a process at once (TerminateProcess, SIGKILL); false when it could not
// be signalled.
bool killProcessNow(std::uint32_t pid);

// Kills every process whose image name equals imageName in any case, never
// the calling process. A failed kill does not stop the others. When the table
// cannot be read, whenUnreadable runs instead. Answers the number of kills
// that were sent.
int killProcessesByImageName(std::string_view imageName, const ProcessTableSnapshot &table,
    const ProcessKill &kill = killProcessNow, const std::function<void()> &whenUnreadable = {});

// Kills leftover coach processes by image name, so that nothing holds files
// in the bundle folders. Without a process table, Windows asks taskkill (a
// hidden run of at most 5 s). Blocks briefly; keep it off the UI thread.
// Never throws and reports nothing.
void killCoachByName();

} // namespace quorvalis::native
