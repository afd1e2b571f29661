#include "native/linux/exclusive_file.h"
#include "native/linux/proc_stat.h"
#include "native/process_group.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <string_view>

namespace quorvalis::native {

namespace {

std::string bootId()
{
    std::string text = linux_detail::readSmallFile("/proc/sys/kernel/random/boot_id", 128).value_or(std::string());
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

std::string executableOf(pid_t pid)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target - 1);
    if (n <= 0) {
        return {};
    }
    std::string_view path(target, std::size_t(n));
    // The binary replaced under a running process (an update) is still the
    // file it was started from.
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted)) {
        path.remove_suffix(deleted.size());
    }
    return std::string(path);
}

bool plausibleGroupId(std::int64_t groupId)
{
    // Never init's, and never the group this process itself runs in.
    return groupId > 1 && groupId <= INT_MAX && groupId != ::getpgrp() && groupId != ::getpid();
}

} // namespace

std::optional<ProcessGroupIdentity> readProcessGroupIdentity(std::int64_t pid)
{
    if (!plausibleGroupId(pid)) {
        return std::nullopt;
    }
    const auto stat = linux_detail::readProcStat(pid_t(pid));
    if (!stat || stat->state == 'Z' || stat->processGroup != pid_t(pid)) {
        return std::nullopt;
    }
    ProcessGroupIdentity identity;
    identity.groupId = pid;
    identity.startTime = stat->startTime;
    identity.bootId = bootId();
    identity.sessionId = stat->session;
    identity.executable = executableOf(pid_t(pid));
    if (identity.bootId.empty() || identity.executable.empty()) {
        return std::nullopt;
    }
    return identity;
}

LeftoverGroup classifyLeftoverGroup(const ProcessGroupIdentity &recorded)
{
    if (!plausibleGroupId(recorded.groupId) || recorded.bootId.empty() || recorded.executable.empty()) {
        return LeftoverGroup::foreign;
    }
    if (recorded.bootId != bootId()) {
        return LeftoverGroup::gone;
    }
    const auto group = pid_t(recorded.groupId);
    if (const auto leader = linux_detail::readProcStat(group)) {
        if (leader->startTime != recorded.startTime) {
            return LeftoverGroup::foreign;
        }
        // A zombie leader has no executable left to read; its start time
        // alone still names it.
        if (leader->state != 'Z' && executableOf(group) != recorded.executable) {
            return LeftoverGroup::foreign;
        }
        if (leader->processGroup != group) {
            // The leader left its group; what is left of the group, if
            // anything, is judged like a group without its leader.
            return liveGroupMembers(group) > 0 ? LeftoverGroup::foreign : LeftoverGroup::gone;
        }
        return LeftoverGroup::ours;
    }
    bool members = false;
    for (const pid_t pid : linux_detail::listProcessIds()) {
        const auto stat = linux_detail::readProcStat(pid);
        if (!stat || stat->processGroup != group || stat->state == 'Z') {
            continue;
        }
        // A group made later under the reused id would have been made by
        // another process, whose members could not all share the leader's
        // session unless that process sat in the same session.
        if (stat->session != recorded.sessionId || stat->startTime < recorded.startTime) {
            return LeftoverGroup::foreign;
        }
        members = true;
    }
    return members ? LeftoverGroup::ours : LeftoverGroup::gone;
}

LeftoverGroup killLeftoverGroup(const ProcessGroupIdentity &recorded)
{
    const LeftoverGroup found = classifyLeftoverGroup(recorded);
    if (found == LeftoverGroup::ours && ::kill(-pid_t(recorded.groupId), SIGKILL) != 0 && errno == ESRCH) {
        // Its last member ended between the look and the signal.
        return LeftoverGroup::gone;
    }
    return found;
}

int liveGroupMembers(std::int64_t groupId)
{
    if (groupId <= 1 || groupId > INT_MAX) {
        return 0;
    }
    int live = 0;
    for (const pid_t pid : linux_detail::listProcessIds()) {
        const auto stat = linux_detail::readProcStat(pid);
        if (stat && stat->processGroup == pid_t(groupId) && stat->state != 'Z') {
            ++live;
        }
    }
    return live;
}

std::string writeProcessGroupRecord(const std::string &utf8Path, std::string_view content)
{
    return linux_detail::replaceThroughNewFile(utf8Path, content, 0600);
}

} // namespace quorvalis::native
