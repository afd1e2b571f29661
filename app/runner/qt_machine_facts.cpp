/*
 * Reads each fact afresh when asked, cores and screens through Qt and memory from Linux's /proc
 * files. A source that cannot be opened or parsed gives nullopt instead of an error or a made-up
 * number.
 */
#include "runner/qt_machine_facts.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>

#include <unistd.h>

namespace quorvalis {

std::optional<int> QtMachineFacts::cpuCoreCount()
{
    const int cores = QThread::idealThreadCount();
    return cores > 0 ? std::optional<int>(cores) : std::nullopt;
}

std::optional<int> QtMachineFacts::displayCount()
{
    // The screen list belongs to the application object; before it exists the count is unknown,
    // which is not the same as zero.
    if (!qGuiApp)
        return std::nullopt;
    return static_cast<int>(QGuiApplication::screens().size());
}

std::optional<std::uint64_t> QtMachineFacts::totalPhysicalMemoryBytes()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return std::nullopt;
    // MultilineOption lets ^ match at the start of a later line, so MemTotal need not come first.
    static const QRegularExpression total(
        QStringLiteral("^MemTotal:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = total.match(QString::fromLatin1(meminfo.readAll()));
    if (!match.hasMatch())
        return std::nullopt;
    // The file's kB are units of 1024 bytes: 16384 kB gives 16777216.
    return match.captured(1).toULongLong() * 1024;
}

std::optional<QString> QtMachineFacts::displayAdapterName()
{
    return std::nullopt;
}

std::optional<std::uint64_t> QtMachineFacts::residentMemoryBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The second field is the resident size in pages, not bytes: "5000 1200 ..." with 4096-byte
    // pages gives 1200 * 4096 = 4915200.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    bool ok = false;
    const std::uint64_t pages = fields[1].toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

} // namespace quorvalis
