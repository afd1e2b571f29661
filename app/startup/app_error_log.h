#pragma once

// Start-up's writer of "app_errors.log" in the application-support folder:
// one entry per call, "[<local ISO-8601 time>] ERROR: <error>\n<stack>\n\n".
// It never rotates (the coach lifecycle log, the file's other writer,
// rotates before its own appends) and never fails: a missing folder or an
// unwritable file writes nothing.

#include "core/services/coach/supervision/coach_lifecycle_log.h"

#include <QString>

#include <functional>
#include <optional>

namespace quorvalis {

class Clock;

class AppErrorLog
{
public:
    static constexpr auto kFileName = CoachLifecycleLog::kFileName;

    // `folder` resolves the application-support folder (nothing when it
    // cannot be resolved).
    AppErrorLog(std::function<std::optional<QString>()> folder, Clock &clock);

    static QString entryFor(const QString &localIsoTime, const QString &error, const QString &stackTrace);

    // The file's path, or nothing when the folder cannot be resolved.
    std::optional<QString> path() const;

    void write(const QString &error, const QString &stackTrace = {}) const;

private:
    std::function<std::optional<QString>()> m_folder;
    Clock &m_clock;
};

} // namespace quorvalis
