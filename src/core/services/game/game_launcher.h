#pragma once

// Starts the game through Steam's link. It refuses when Steam is not
// running (the link would open Steam's sign-in instead of the game). The
// link goes through the platform's URL opener; on Windows a refused link
// falls back to the command shell's `start`, elsewhere there is no shell to
// fall back to and the refusal is the launch's failure.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace quorvalis {

class SteamNotRunningException : public std::exception
{
public:
    const char *what() const noexcept override { return "Steam is not running. Please start Steam first."; }
};

class GameLauncher
{
public:
    static constexpr auto kGameLink = "steam://rungameid/570";
    static constexpr auto kWindowsSteamImage = "steam.exe";
    static constexpr auto kLinuxSteamImage = "steam";
    static constexpr std::chrono::milliseconds kTasklistLimit { 30'000 };

    enum class Os { windows, linux };
    static constexpr Os kThisOs =
#ifdef Q_OS_WIN
        Os::windows;
#else
        Os::linux;
#endif

    struct HiddenRun
    {
        int exitCode = 0;
        QString standardOutput;
    };

    // The platform facilities it uses: the process lookup (nothing when the
    // table cannot be read), a console-less command run (throws on time-out
    // or when the command cannot run; Windows only) and the URL opener (false
    // when it refuses, an exception when it fails).
    struct Platform
    {
        Os os = kThisOs;
        std::function<std::optional<bool>(const QString &image, std::chrono::milliseconds maxAge)> isProcessRunning;
        std::function<QCoro::Task<HiddenRun>(
            QString executable, QStringList arguments, std::chrono::milliseconds timeout)>
            runHidden;
        std::function<QCoro::Task<bool>(QUrl link)> openExternal;
    };

    // The process table and hidden runs of this machine with the given opener.
    static Platform desktopPlatform(std::function<QCoro::Task<bool>(QUrl link)> openExternal);

    explicit GameLauncher(Platform platform);

    static QString steamImage(Os os);

    // Throws SteamNotRunningException; a failure to open the link reaches
    // the caller unchanged; outside Windows a refused link throws
    // std::runtime_error.
    QCoro::Task<> launch();
    // Never fails: a broken check counts as running.
    QCoro::Task<bool> isSteamRunning();

private:
    Platform m_platform;
};

} // namespace quorvalis
