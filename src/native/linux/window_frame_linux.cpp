#include "native/window_frame.h"

// X11 window managers move and resize through the toolkit's system move and
// resize requests; there is no compositor attribute to set.

namespace quorvalis::native {

long setDwmWindowDword(std::uintptr_t, std::uint32_t, std::uint32_t)
{
    return kDwmUnavailable;
}

void restoreSizingFrame(std::uintptr_t)
{ }

bool handleFrameMessage(std::uintptr_t, unsigned, std::uintptr_t, std::intptr_t, const FrameLayout &, std::intptr_t *)
{
    return false;
}

bool handleNativeFrameMessage(const void *, std::uintptr_t, const FrameLayout &, std::intptr_t *)
{
    return false;
}

} // namespace quorvalis::native
