/*
 * Labels a Windows virtual key from the character the keyboard layout maps it to; code 0 gives an
 * empty label.
 */
#include "native/key_label.h"

#include <windows.h>

namespace quorvalis::native {

std::string nativeKeyLabel(void *, std::uint32_t, std::uint32_t nativeVirtualKey)
{
    if (nativeVirtualKey == 0)
        return {};
    return keyLabelForVirtualKey(nativeVirtualKey, MapVirtualKeyW(nativeVirtualKey, MAPVK_VK_TO_CHAR));
}

} // namespace quorvalis::native
