/*
 * Throws std::runtime_error whatever the arguments, so a caller must catch it and gets no numbers.
 */
#include "native/shell_execute.h"

#include <stdexcept>

namespace quorvalis::native {

ShellExecuteNumbers shellExecuteRunAsSync(const std::string &, const std::string &, const std::optional<std::string> &)
{
    throw std::runtime_error("shell32.dll is not available on this system");
}

} // namespace quorvalis::native
