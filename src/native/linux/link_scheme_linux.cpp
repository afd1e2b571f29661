/*
 * Makes a program the user's handler for the link scheme: it writes a desktop entry into the
 * applications folder, then has xdg-mime name that entry the default. The entry must be in place
 * before xdg-mime runs. Each failure ends the work and comes back as false with a reason; nothing
 * written earlier is undone.
 */
#include "native/hidden_process.h"
#include "native/link_scheme.h"
#include "native/linux/exclusive_file.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quorvalis::native {

namespace {

// A relative XDG_DATA_HOME is ignored. With HOME=/home/u the result is /home/u/.local/share; with
// neither variable usable it is empty, which the caller reports as an error.
std::string defaultDataHome()
{
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return xdg;
    if (const char *home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share";
    return {};
}

} // namespace

LinkSchemeResult registerLinkScheme(
    const std::string &executable, const std::string &dataHome, const LinkEnvironment &environment)
{
    const std::string entry = callbackDesktopEntry(executable, environment);
    if (entry.empty())
        return { false, "the executable path or the profile cannot be written in a desktop entry" };
    const std::string base = dataHome.empty() ? defaultDataHome() : dataHome;
    if (base.empty())
        return { false, "no data folder (HOME is unset)" };
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(base) / "applications";
    std::error_code error;
    // A folder that already exists is not an error, so registering again works.
    fs::create_directories(folder, error);
    if (error)
        return { false, "cannot create " + folder.string() + ": " + error.message() };
    // The folder is the user's own, but any program of theirs can plant a
    // link at a temporary name we would write through.
    const fs::path target = folder / kCallbackDesktopFile;
    if (const std::string failure = linux_detail::replaceThroughNewFile(target.string(), entry, 0644); !failure.empty())
        return { false, failure };
    // Exceptions from the run become an ordinary failed result.
    try {
        const ProcessResult result = runProcessPreferHidden("xdg-mime",
            { "default", kCallbackDesktopFile, std::string("x-scheme-handler/") + kLinkScheme }, false,
            std::chrono::seconds(15));
        if (result.exitCode != 0)
            return { false, "xdg-mime default exited with " + std::to_string(result.exitCode) };
    } catch (const std::exception &e) {
        return { false, std::string("xdg-mime default failed: ") + e.what() };
    }
    return { true, {} };
}

} // namespace quorvalis::native
