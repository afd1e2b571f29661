/*
 * Queues log lines in memory and appends them to the file from the object's event loop. record()
 * filters and stamps a line and posts one drain() for a whole burst; drain() hands the lines in
 * order to append(), which rotates and writes. m_draining is set from the post until the queue is
 * empty, and flush() relies on it. The queue and the flag have no lock, so calls belong on the
 * object's own thread.
 */
#include "core/services/coach/supervision/coach_lifecycle_log.h"

#include "core/services/coach/supervision/supervisor_log.h"
#include "core/utils/logging.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QtDebug>
#include <qcorosignal.h>

namespace quorvalis {

namespace {

QString &processFolder()
{
    static QString folder;
    return folder;
}

} // namespace

CoachLifecycleLog::CoachLifecycleLog(std::function<std::optional<QString>()> folder, Clock &clock,
    std::function<void(const QString &)> debug, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_clock(clock), m_debug(std::move(debug))
{ }

CoachLifecycleLog &CoachLifecycleLog::instance()
{
    static CoachLifecycleLog log(
        [] {
            // Looked up for each line written, so useFolder also takes effect after the log has
            // been created.
            const QString folder = processFolder();
            return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
        },
        Clock::system());
    return log;
}

void CoachLifecycleLog::useFolder(const QString &folder)
{
    processFolder() = folder;
}

QString CoachLifecycleLog::lineFor(const QString &localIsoTime, const QString &tag, const QString &message)
{
    return QLatin1Char('[') + localIsoTime + QStringLiteral("] [") + tag + QStringLiteral("] ") + message
        + QLatin1Char('\n');
}

void CoachLifecycleLog::debug(const QString &line) const
{
    if (m_debug)
        m_debug(line);
    else
        qDebug().noquote() << line;
}

void CoachLifecycleLog::record(const QString &message, const QString &tag)
{
    // The file is one a user may attach to a report: no secret in it.
    const QString clean = logging::filtered(message);
    debug(clean);
    // The time is taken when the line is recorded, not when it is written.
    m_pending << lineFor(SupervisorLog::localIsoTime(m_clock.now()), tag, clean);
    if (m_draining)
        return;
    m_draining = true;
    QMetaObject::invokeMethod(this, &CoachLifecycleLog::drain, Qt::QueuedConnection);
}

void CoachLifecycleLog::drain()
{
    // Lines recorded during the loop are picked up by it. Each is taken out before it is written,
    // so a failed line is lost and not retried.
    while (!m_pending.isEmpty())
        append(m_pending.takeFirst());
    // Cleared before the signal, so a listener that records a line posts a new drain.
    m_draining = false;
    Q_EMIT drained();
}

void CoachLifecycleLog::append(const QString &line)
{
    std::optional<QString> folder;
    try {
        folder = m_folder ? m_folder() : std::nullopt;
    } catch (...) { }
    if (!folder || folder->isEmpty()) {
        // Reported through debug() and not record(), which would queue another failing line and
        // keep drain() looping.
        debug(QStringLiteral("[CoachLifecycleLog] write failed: the application-support folder is unknown"));
        return;
    }
    const QString path = *folder + QLatin1Char('/') + QLatin1String(kFileName);
    const QFileInfo info(path);
    // A file of exactly 1'048'576 bytes still takes the line; one byte more rotates it first. One
    // older file is kept, as the former ".1" is removed.
    if (info.exists() && info.size() > kRotateAbove) {
        const QString rotated = path + QStringLiteral(".1");
        QFile::remove(rotated);
        if (!QFile::rename(path, rotated)) {
            debug(QStringLiteral("[CoachLifecycleLog] write failed: cannot rotate %1").arg(path));
            return;
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        debug(QStringLiteral("[CoachLifecycleLog] write failed: ") + file.errorString());
        return;
    }
    const QByteArray bytes = line.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        debug(QStringLiteral("[CoachLifecycleLog] write failed: ") + file.errorString());
}

QCoro::Task<> CoachLifecycleLog::flush()
{
    // Without a drain under way no signal is due, and waiting for it could last forever.
    if (!m_draining)
        co_return;
    auto signal = &CoachLifecycleLog::drained;
    co_await qCoro(this, signal);
}

} // namespace quorvalis
