#pragma once

#include <filesystem>
#include <string_view>

namespace quorvalis::native {

// Paths cross the native interfaces as UTF-8. On Windows a narrow string
// given to std::filesystem is read in the ANSI code page, which cannot name
// most non-ASCII folders, so the path is built from its UTF-16 form there.
// Malformed UTF-8 gives an empty path, which names no file: a repaired one
// would name another.
std::filesystem::path pathFromUtf8(std::string_view utf8);

} // namespace quorvalis::native
