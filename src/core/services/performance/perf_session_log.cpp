#include "core/services/performance/perf_session_log.h"

#include "core/services/performance/perf_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcorofuture.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvalis {

namespace {

// The file's length when it is a regular file; a link or anything else
// another program put in its place counts as full, so it is moved aside or
// emptied rather than written through.
qint64 existingLength(const QString &path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return -1;
    if (info.isSymLink() || !info.isFile())
        return maxBytes;
    return info.size();
}

void rotate(const QString &path)
{
    const QString prev = path + QStringLiteral(".prev");
    bool moved = true;
    if (QFileInfo(prev).exists() || QFileInfo(prev).isSymLink())
        moved = QFile::remove(prev);
    if (moved)
        moved = QFile::rename(path, prev);
    if (!moved) {
        // Keep the log bounded even when ".prev" is held by a viewer.
        QFile file(path);
        if (!QFileInfo(path).isSymLink() && file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.close();
    }
}

bool writeLine(const QString &path, const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    qsizetype written = 0;
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0) {
            ok = false;
            break;
        }
        written += n;
    }
    if (ok)
        ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#else
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return ok;
#endif
}

} // namespace

PerfSessionLog::PerfSessionLog(QString path, qint64 maxBytes, std::function<QDateTime()> now)
    : m_path(std::move(path)), m_maxBytes(maxBytes), m_now(std::move(now))
{
    // One worker thread: lines are written one at a time, in order.
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(30000);
}

PerfSessionLog::~PerfSessionLog()
{
    m_worker.waitForDone();
}

QByteArray PerfSessionLog::lineFor(const Json &summary, const QDateTime &ts)
{
    Json line = Json::object();
    line["ts"] = toStdString(perfUtcIsoText(ts));
    if (summary.is_object()) {
        for (const auto &[key, value] : summary.items()) {
            if (key != "ts")
                line[key] = value;
        }
    }
    return toCompactJson(line);
}

QCoro::Task<> PerfSessionLog::append(Json summary)
{
    QByteArray line;
    try {
        line = lineFor(summary, m_now ? m_now() : QDateTime::currentDateTimeUtc());
        line.append('\n');
    } catch (...) {
        co_return;
    }
    QFuture<void> write = QtConcurrent::run(
        &m_worker, [path = m_path, maxBytes = m_maxBytes, line] { appendPerfSessionLine(path, maxBytes, line); });
    co_await write;
}

void appendPerfSessionLine(const QString &path, qint64 maxBytes, const QByteArray &line)
{
    try {
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath()))
            return;
        if (existingLength(path, maxBytes) >= maxBytes)
            rotate(path);
        writeLine(path, line);
    } catch (...) {
        // A lost line; the next append tries again.
    }
}

} // namespace quorvalis
