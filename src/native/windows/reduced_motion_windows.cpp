#include "native/reduced_motion.h"

#include <windows.h>

namespace quorvalis::native {

std::optional<bool> readAnimationsDisabled()
{
    BOOL enabled = TRUE;
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &enabled, 0))
        return std::nullopt;
    return enabled == FALSE;
}

bool isAnimationSettingMessage(const void *message)
{
    if (!message)
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    // Broadcast to every top-level window when a system parameter changes;
    // wParam names the parameter (0 when the sender does not say).
    return msg->message == WM_SETTINGCHANGE && (msg->wParam == SPI_SETCLIENTAREAANIMATION || msg->wParam == 0);
}

} // namespace quorvalis::native
