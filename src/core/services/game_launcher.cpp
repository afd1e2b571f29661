/*
 * Opens the game through a Steam link once a check says that Steam runs. launch awaits
 * isSteamRunning, throws on a negative answer, then hands the link to the platform's opener and,
 * if that refuses, to a hidden command shell.
 */
#include "core/services/game_launcher.h"

namespace quorvalis {

GameLauncher::GameLauncher(Platform platform) : m_platform(std::move(platform))
{ }

QCoro::Task<bool> GameLauncher::isSteamRunning()
{
    const QString image = QString::fromLatin1(kSteamImage);
    if (m_platform.isProcessRunning) {
        // An empty answer falls through to tasklist; a definite one ends the check.
        if (const std::optional<bool> running = m_platform.isProcessRunning(image, std::chrono::milliseconds { 0 }))
            co_return *running;
    }
    try {
        const QStringList arguments
            = { QStringLiteral("/FI"), QStringLiteral("IMAGENAME eq steam.exe"), QStringLiteral("/NH") };
        QCoro::Task<HiddenRun> run = m_platform.runHidden(QStringLiteral("tasklist"), arguments, kTasklistLimit);
        const HiddenRun result = co_await run;
        co_return result.standardOutput.toLower().contains(image);
    } catch (...) {
        // An unset runHidden also ends here, since calling an empty std::function throws.
        co_return true;
    }
}

QCoro::Task<> GameLauncher::launch()
{
    QCoro::Task<bool> check = isSteamRunning();
    if (!co_await check)
        throw SteamNotRunningException();
    const QUrl link(QString::fromLatin1(kGameLink));
    QCoro::Task<bool> open = m_platform.openExternal(link);
    if (co_await open)
        co_return;
    // The empty argument is the window title that `start` expects before a quoted target.
    const QStringList arguments
        = { QStringLiteral("/c"), QStringLiteral("start"), QString(), QString::fromLatin1(kGameLink) };
    QCoro::Task<HiddenRun> fallback = m_platform.runHidden(QStringLiteral("cmd"), arguments, kTasklistLimit);
    co_await fallback;
}

} // namespace quorvalis
