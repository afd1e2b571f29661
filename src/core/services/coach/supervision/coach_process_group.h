#pragma once

// The coach's process group, kept in the runtime directory from its spawn
// on. The coach has the parent-death signal, but what it starts does not:
// after the application is killed, the next start finds the group in this
// file and ends what is left of it. Linux only; on Windows the kill-on-close
// job ends the whole tree with the application, and no file is written.

#include "core/utils/clock.h"
#include "native/process_group.h"

#include <QByteArray>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <optional>

namespace quorvalis {

// One small JSON object: "pgid", "start_time" (the leader's, in clock ticks
// after boot), "boot_id", "session_id" and "executable".
class CoachProcessGroupRecord
{
public:
    static constexpr qint64 kMaxBytes = 4096;

    explicit CoachProcessGroupRecord(QString path) : m_path(std::move(path)) { }

    // Replaces the file in one rename, readable by this user only; false
    // when it cannot be written.
    bool write(const native::ProcessGroupIdentity &group) const;
    // Empty when the file is missing, not a regular file, larger than the
    // cap or not a well-formed record.
    std::optional<native::ProcessGroupIdentity> read() const;
    void remove() const;

    static QByteArray encode(const native::ProcessGroupIdentity &group);
    static std::optional<native::ProcessGroupIdentity> decode(const QByteArray &bytes);

    const QString &path() const { return m_path; }

private:
    QString m_path;
};

enum class CoachGroupEnd {
    // Nothing of the group was left.
    nothingLeft,
    // Killed, and no member is left.
    ended,
    // Killed, but members were still there when the wait ran out.
    stillRunning,
    // The id belongs to another program now: nothing was signalled.
    notOurs,
};

// Kills what is left of the group when it is still the coach's, then waits
// up to `limit` until no member is left, looking every 50 ms.
QCoro::Task<CoachGroupEnd> endLeftoverCoachGroup(
    native::ProcessGroupIdentity group, Clock &clock, std::chrono::milliseconds limit = std::chrono::seconds(2));

} // namespace quorvalis
