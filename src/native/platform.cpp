/*
 * The name is fixed at compile time; every non-Windows build says "linux".
 */
#include "native/platform.h"

namespace quorvalis::native {

std::string_view platformName() noexcept
{
#if defined(_WIN32)
    return "windows";
#else
    return "linux";
#endif
}

} // namespace quorvalis::native
