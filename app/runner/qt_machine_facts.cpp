#include "runner/qt_machine_facts.h"

#include "core/utils/json.h"
#include "native/system_queries.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

namespace quorvalis {

std::optional<int> QtMachineFacts::cpuCoreCount()
{
    const int cores = QThread::idealThreadCount();
    return cores > 0 ? std::optional<int>(cores) : std::nullopt;
}

std::optional<int> QtMachineFacts::displayCount()
{
    if (!qGuiApp)
        return std::nullopt;
    return static_cast<int>(QGuiApplication::screens().size());
}

std::optional<std::uint64_t> QtMachineFacts::totalPhysicalMemoryBytes()
{
    return native::totalPhysicalMemoryBytes();
}

std::optional<QString> QtMachineFacts::displayAdapterName()
{
    const auto name = native::displayAdapterName();
    if (!name)
        return std::nullopt;
    return toQString(*name);
}

std::optional<std::uint64_t> QtMachineFacts::residentMemoryBytes()
{
    return native::currentProcessResidentBytes();
}

} // namespace quorvalis
