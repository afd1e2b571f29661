/*
 * Cuts a path to its last component, a view into the caller's text.
 */
#include "native/window_foreground.h"

namespace quorvalis::native {

std::string_view imageBaseName(std::string_view path)
{
    const auto cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

} // namespace quorvalis::native
