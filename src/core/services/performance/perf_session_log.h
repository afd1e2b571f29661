#pragma once

// The monitor's once-a-minute summaries on disk as JSON lines, so support
// can read how the application behaved over the last hours even after a
// crash: one file of about 1 MiB plus one previous generation (".prev").
// Lines are written on a worker of the log's own, one at a time in the order
// of the calls.

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>
#include <QThreadPool>

#include <qcorotask.h>

#include <functional>

namespace quorvalis {

class PerfSessionLog
{
public:
    static constexpr qint64 kMaxBytes = 1'048'576;

    // `now` stamps each line ("ts"); the system's UTC time when unset.
    explicit PerfSessionLog(
        QString path, qint64 maxBytes = kMaxBytes, std::function<QDateTime()> now = {});
    ~PerfSessionLog();
    PerfSessionLog(const PerfSessionLog &) = delete;
    PerfSessionLog &operator=(const PerfSessionLog &) = delete;

    const QString &path() const { return m_path; }
    QString prevPath() const { return m_path + QStringLiteral(".prev"); }

    // Queues one line: "ts" first, then the summary's entries in their
    // order. Completes once the line is written or dropped; never fails.
    QCoro::Task<> append(Json summary);

    // The line append writes for `summary` at `ts`, without its line feed.
    static QByteArray lineFor(const Json &summary, const QDateTime &ts);

private:
    QString m_path;
    qint64 m_maxBytes;
    std::function<QDateTime()> m_now;
    QThreadPool m_worker;
};

// Writes one line to the file at `path`, rotating it first when it holds
// `maxBytes` or more. A failure drops the line; the log never grows without
// bound. Runs on any thread.
void appendPerfSessionLine(const QString &path, qint64 maxBytes, const QByteArray &line);

} // namespace quorvalis
