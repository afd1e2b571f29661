/*
 * Turns the loader's false result into an exception, which reaches the caller through the awaited
 * task.
 */
#include "core/config/environment_file.h"

#include "core/config/app_config.h"

#include <stdexcept>

namespace quorvalis {

QCoro::Task<> EnvironmentFile::load(QString path)
{
    if (!AppConfig::loadEnvironmentFile(path))
        throw std::runtime_error("cannot read " + path.toStdString());
    co_return;
}

} // namespace quorvalis
