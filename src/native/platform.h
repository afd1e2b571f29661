#pragma once

#include <string_view>

namespace quorvalis::native {

// The operating system this build runs on, as reports and identity headers
// name it: "windows" or "linux".
std::string_view platformName() noexcept;

} // namespace quorvalis::native
