/*
 * Launches the game by opening a Steam link after checking that Steam runs. launch awaits
 * isSteamRunning, then tries the URL opener, and on Windows falls back to a hidden shell command.
 * Both reach the system through the callables in Platform, which desktopPlatform fills with the
 * native process lookup, a hidden process run and the caller's opener.
 */
#include "core/services/game/game_launcher.h"

#include "core/services/process/hidden_process_task.h"
#include "native/process_table.h"

namespace quorvalis {

GameLauncher::GameLauncher(Platform platform) : m_platform(std::move(platform))
{ }

QString GameLauncher::steamImage(Os os)
{
    return QString::fromLatin1(os == Os::windows ? kWindowsSteamImage : kLinuxSteamImage);
}

GameLauncher::Platform GameLauncher::desktopPlatform(std::function<QCoro::Task<bool>(QUrl link)> openExternal)
{
    Platform platform;
    platform.isProcessRunning = [](const QString &image, std::chrono::milliseconds maxAge) {
        return native::isProcessRunning(image.toStdString(), maxAge);
    };
    // The parameters are taken by value so that they live in the coroutine frame across the await.
    // The lambda captures nothing; captures would live in the lambda object instead and could be
    // gone on resumption.
    platform.runHidden
        = [](QString executable, QStringList arguments, std::chrono::milliseconds timeout) -> QCoro::Task<HiddenRun> {
        std::vector<std::string> args;
        for (const QString &argument : arguments)
            args.push_back(argument.toStdString());
        QCoro::Task<native::ProcessResult> run
            = runProcessPreferHiddenTask(executable.toStdString(), std::move(args), false, timeout);
        const native::ProcessResult result = co_await run;
        co_return HiddenRun { result.exitCode, QString::fromLocal8Bit(result.stdoutText.c_str()) };
    };
    platform.openExternal = std::move(openExternal);
    return platform;
}

QCoro::Task<bool> GameLauncher::isSteamRunning()
{
    const QString image = steamImage(m_platform.os);
    if (m_platform.isProcessRunning) {
        // A definite answer ends the check; an empty one, meaning an unreadable table, goes on to
        // the fallback.
        if (const std::optional<bool> running = m_platform.isProcessRunning(image, std::chrono::milliseconds { 0 }))
            co_return *running;
    }
    // With no tasklist to ask, nothing disproves that Steam runs, so the launch may go ahead.
    if (m_platform.os != Os::windows || !m_platform.runHidden)
        co_return true;
    try {
        const QStringList arguments
            = { QStringLiteral("/FI"), QStringLiteral("IMAGENAME eq steam.exe"), QStringLiteral("/NH") };
        QCoro::Task<HiddenRun> run = m_platform.runHidden(QStringLiteral("tasklist"), arguments, kTasklistLimit);
        const HiddenRun result = co_await run;
        // The text decides, not the exit code, and lower-casing it lets a listed "Steam.exe" match
        // "steam.exe".
        co_return result.standardOutput.toLower().contains(image);
    } catch (...) {
        co_return true;
    }
}

QCoro::Task<> GameLauncher::launch()
{
    QCoro::Task<bool> check = isSteamRunning();
    if (!co_await check)
        throw SteamNotRunningException();
    const QUrl link(QString::fromLatin1(kGameLink));
    // The opener must be set, as it is called without a test. Only a false answer reaches the
    // fallback; an exception leaves launch directly.
    QCoro::Task<bool> open = m_platform.openExternal(link);
    if (co_await open)
        co_return;
    if (m_platform.os != Os::windows || !m_platform.runHidden)
        throw std::runtime_error("The system refused to open the Steam link");
    // The empty argument fills the window title, which `start` would otherwise take from a quoted
    // link.
    const QStringList arguments
        = { QStringLiteral("/c"), QStringLiteral("start"), QString(), QString::fromLatin1(kGameLink) };
    QCoro::Task<HiddenRun> fallback = m_platform.runHidden(QStringLiteral("cmd"), arguments, kTasklistLimit);
    co_await fallback;
}

} // namespace quorvalis
