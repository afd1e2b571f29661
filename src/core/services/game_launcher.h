#pragma once

// Starts the game through Steam's link. It refuses when Steam is not
// running (the link would open Steam's sign-in instead of the game) and
// falls back to the command shell's `start` when the link handler refuses.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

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
    static constexpr auto kSteamImage = "steam.exe";
    static constexpr std::chrono::milliseconds kTasklistLimit { 30'000 };

    struct HiddenRun
    {
        int exitCode = 0;
        QString standardOutput;
    };

    // The platform facilities it uses: the process lookup (nothing when the
    // table cannot be read), a console-less command run (throws on time-out
    // or when the command cannot run) and the URL launcher (false when it
    // refuses, an exception when it fails).
    struct Platform
    {
        std::function<std::optional<bool>(const QString &image, std::chrono::milliseconds maxAge)> isProcessRunning;
        std::function<QCoro::Task<HiddenRun>(
            QString executable, QStringList arguments, std::chrono::milliseconds timeout)>
            runHidden;
        std::function<QCoro::Task<bool>(QUrl link)> openExternal;
    };

    explicit GameLauncher(Platform platform);

    // Throws SteamNotRunningException; a failure to open the link reaches
    // the caller unchanged.
    QCoro::Task<> launch();
    // Never fails: a broken check counts as running.
    QCoro::Task<bool> isSteamRunning();

private:
    Platform m_platform;
};

} // namespace quorvalis
