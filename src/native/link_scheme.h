#pragma once

// Registers the "quorvalis" link scheme with the desktop, so that the sign-in
// page's redirect to quorvalis://… starts (or hands over to) this program.
// Linux: a desktop entry "quorvalis-callback.desktop" for
// x-scheme-handler/quorvalis in the user's applications folder, made the
// default with xdg-mime. Windows: HKCU\Software\Classes\quorvalis.

#include <string>

namespace quorvalis::native {

inline constexpr const char *kLinkScheme = "quorvalis";
inline constexpr const char *kCallbackDesktopFile = "quorvalis-callback.desktop";

struct LinkSchemeResult
{
    bool ok = false;
    std::string error;
};

// The Exec value that runs `executable` with the link as its one argument:
// the path in double quotes with the desktop-entry escapes, then " %u".
// Empty when the path holds a character no Exec line can carry (a control
// character).
std::string desktopExecLine(const std::string &executable);

// The whole desktop entry for `executable`; empty as above.
std::string callbackDesktopEntry(const std::string &executable);

// Blocks on file writes and a child process: keep it off the UI thread.
// `dataHome` is the folder whose "applications" sub-folder takes the entry
// (Linux; empty means $XDG_DATA_HOME, else $HOME/.local/share).
LinkSchemeResult registerLinkScheme(const std::string &executable, const std::string &dataHome = {});

} // namespace quorvalis::native
