#include "native/console_text.h"

namespace quorvalis::native {

// No console code pages here; output falls through to Latin-1.
std::optional<std::string> decodeWithCodePage(std::string_view bytes, unsigned)
{
    if (bytes.empty()) {
        return std::string();
    }
    return std::nullopt;
}

} // namespace quorvalis::native
