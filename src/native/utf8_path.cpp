/*
 * Builds a filesystem path from UTF-8 text, using the strict check on every platform so malformed
 * names are never repaired.
 */
#include "native/utf8_path.h"

#include "native/text_encoding.h"

namespace quorvalis::native {

std::filesystem::path pathFromUtf8(std::string_view utf8)
{
#if defined(_WIN32)
    return std::filesystem::path(toWideStrict(utf8));
#else
    return isValidUtf8(utf8) ? std::filesystem::path(std::string(utf8)) : std::filesystem::path();
#endif
}

} // namespace quorvalis::native
