#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvalis::native {

// A process group led by a child the application started, described well
// enough that a later run can tell it from whatever now carries its id. A
// group's id is its leader's process id; the kernel gives that id to no new
// process while any member is left, and every member keeps the leader's
// session. Linux only: on Windows the kill-on-close job holds the children
// and nothing here finds or ends anything.
struct ProcessGroupIdentity
{
    std::int64_t groupId = 0;
    // The leader's start, in clock ticks after boot (stat field 22).
    std::uint64_t startTime = 0;
    // The boot the group lived in: after a reboot nothing of it is left.
    std::string bootId;
    std::int64_t sessionId = 0;
    // What /proc/<pid>/exe named at the start, without " (deleted)".
    std::string executable;
};

// The identity of a running process that leads its own group; empty when it
// does not lead one, cannot be read, or on Windows.
std::optional<ProcessGroupIdentity> readProcessGroupIdentity(std::int64_t pid);

enum class LeftoverGroup {
    // Nothing of the group is left, or it belongs to another boot.
    gone,
    // The leader still runs as recorded (same start time and executable),
    // or it is gone and every member left carries the recorded session and
    // started after the leader.
    ours,
    // The id now names another program's process or group.
    foreign,
};

LeftoverGroup classifyLeftoverGroup(const ProcessGroupIdentity &recorded);

// Sends SIGKILL to the whole group when it is ours; answers what the group
// was found to be.
LeftoverGroup killLeftoverGroup(const ProcessGroupIdentity &recorded);

// Members of the group that have not ended yet (zombies count as ended).
int liveGroupMembers(std::int64_t groupId);

// Replaces the file holding a group's record with `content`, readable by
// this user only, through a new file beside it: nothing planted at either
// name is followed. "" on success, else what failed; on Windows nothing is
// kept.
std::string writeProcessGroupRecord(const std::string &utf8Path, std::string_view content);

} // namespace quorvalis::native
