#include "native/hidden_process.h"
#include "native/reduced_motion.h"

#include <chrono>

namespace quorvalis::native {

namespace {
// The desktop answers at once; a hung settings daemon must not hold the read.
constexpr std::chrono::milliseconds kSettingsReadTimeout { 2000 };
} // namespace

std::optional<bool> readAnimationsDisabled()
{
    const std::optional<HiddenProcessResult> run = runHiddenWindows(
        "gsettings", { "get", "org.gnome.desktop.interface", "enable-animations" }, kSettingsReadTimeout);
    if (!run || run->timedOut || run->error || run->exitCode != 0)
        return std::nullopt;
    return animationsDisabledFromGnomeAnswer(run->stdoutText);
}

bool isAnimationSettingMessage(const void *)
{
    // GNOME has no window message for this; the app re-reads on focus.
    return false;
}

} // namespace quorvalis::native
