/*
 * Appends one error entry per call: write() resolves the path, stamps the entry with the clock's
 * local time, filters error and stack, and appends. The folder is looked up on each call and no
 * file stays open between calls, so a folder that becomes available later is picked up.
 */
#include "startup/app_error_log.h"

#include "core/utils/clock.h"
#include "core/utils/logging.h"

#include <QDir>
#include <QFile>

namespace quorvalis {

AppErrorLog::AppErrorLog(std::function<std::optional<QString>()> folder, Clock &clock)
    : m_folder(std::move(folder)), m_clock(clock)
{ }

QString AppErrorLog::entryFor(const QString &localIsoTime, const QString &error, const QString &stackTrace)
{
    return QStringLiteral("[") + localIsoTime + QStringLiteral("] ERROR: ") + error + u'\n' + stackTrace
        + QStringLiteral("\n\n");
}

std::optional<QString> AppErrorLog::path() const
{
    std::optional<QString> folder;
    // Whatever the resolver throws is swallowed here, so that logging one error cannot raise
    // another.
    try {
        folder = m_folder ? m_folder() : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    // An empty folder would otherwise place the file at the root of the file system.
    if (!folder || folder->isEmpty())
        return std::nullopt;
    return *folder + QStringLiteral("/") + QString::fromLatin1(kFileName);
}

void AppErrorLog::write(const QString &error, const QString &stackTrace) const
{
    const std::optional<QString> file = path();
    if (!file)
        return;
    const QString time = m_clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // The log is a file a user may attach to a report: no secret in it.
    const QString entry = entryFor(time, logging::filtered(error), logging::filtered(stackTrace));
    QFile out(*file);
    // Append keeps the entries already there, including the other writer's.
    if (out.open(QIODevice::WriteOnly | QIODevice::Append))
        out.write(entry.toUtf8());
}

} // namespace quorvalis
