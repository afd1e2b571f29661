#pragma once

#include <optional>
#include <string>

namespace quorvalis::native {

// The desktop's request that applications disable animations: true when
// animations are to be left out, false when they are on, none when the
// platform does not report it. Linux asks the desktop settings through a
// short console-less run, so callers keep it off the UI thread.
std::optional<bool> readAnimationsDisabled();

// Whether a native window message (a Windows MSG) may carry a change of that
// setting; always false where changes arrive otherwise.
bool isAnimationSettingMessage(const void *message);

// The answer of `gsettings get org.gnome.desktop.interface enable-animations`
// read as "animations disabled": "true" gives false, "false" gives true,
// anything else none.
std::optional<bool> animationsDisabledFromGnomeAnswer(const std::string &answer);

} // namespace quorvalis::native
