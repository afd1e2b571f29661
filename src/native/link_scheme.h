#pragma once

// Registers the "quorvalis" link scheme with the desktop, so that the sign-in
// page's redirect to quorvalis://… starts (or hands over to) this program.
// Linux: a desktop entry "quorvalis-callback.desktop" for
// x-scheme-handler/quorvalis in the user's applications folder, made the
// default with xdg-mime. Windows: HKCU\Software\Classes\quorvalis.

#include <string>
#include <utility>
#include <vector>

namespace quorvalis::native {

inline constexpr const char *kLinkScheme = "quorvalis";
inline constexpr const char *kCallbackDesktopFile = "quorvalis-callback.desktop";

struct LinkSchemeResult
{
    bool ok = false;
    std::string error;
};

// Variables the program started for a link runs with (name, value): what
// makes it the same profile as the copy that registered the scheme.
using LinkEnvironment = std::vector<std::pair<std::string, std::string>>;

// The Exec value that runs `executable` with the link as its one argument:
// the path in double quotes with the desktop-entry escapes, then " %u";
// with variables, "/usr/bin/env" and each "NAME=value" quoted the same way
// in front. Empty when a value holds a character no Exec line can carry (a
// control character), a name is not a variable name, or, with variables,
// the path holds '=' (env would take it for one more variable).
std::string desktopExecLine(const std::string &executable, const LinkEnvironment &environment = {});

// The whole desktop entry for `executable`; empty as above.
std::string callbackDesktopEntry(const std::string &executable, const LinkEnvironment &environment = {});

// Blocks on file writes and a child process: keep it off the UI thread.
// `dataHome` is the folder whose "applications" sub-folder takes the entry
// (Linux; empty means $XDG_DATA_HOME, else $HOME/.local/share). Windows
// keeps `environment` out of the class key: it registers the plain command.
LinkSchemeResult registerLinkScheme(
    const std::string &executable, const std::string &dataHome = {}, const LinkEnvironment &environment = {});

} // namespace quorvalis::native
