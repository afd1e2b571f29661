// A stand-in for the Steam client, built as "steam" so that a process table
// finds it under the client's name. Three ways to run it:
//   steam                         the client: runs until SIGTERM (at most
//                                 QUORVALIS_FAKE_STEAM_SECONDS, default 120)
//   steam steam://rungameid/570   starts the game and exits 0; any other
//                                 link exits 2
//   dota2.exe                     (a copy of this program under the game's
//                                 name) the game: runs until SIGTERM or for
//                                 QUORVALIS_FAKE_GAME_SECONDS (default 60)
// The game is a copy of QUORVALIS_FAKE_GAME_PROGRAM (this program when
// unset) named "dota2.exe" in QUORVALIS_FAKE_GAME_DIR, started in its own
// session; its pid goes to "game.pid" there, one line per start. Every
// run ends by itself, so a forgotten fake never lingers.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr auto kGameLink = "steam://rungameid/570";
constexpr auto kGameImage = "dota2.exe";

int secondsFrom(const char *variable, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariable(variable).toInt(&ok);
    return ok && value > 0 && value <= 600 ? value : fallback;
}

volatile std::sig_atomic_t g_stop = 0;

int runUntilStopped(int seconds)
{
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    std::signal(SIGINT, [](int) { g_stop = 1; });
    for (int tenth = 0; tenth < seconds * 10 && !g_stop; ++tenth)
        ::usleep(100'000);
    return 0;
}

int startGame()
{
    const QString folder = qEnvironmentVariable("QUORVALIS_FAKE_GAME_DIR");
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        std::fprintf(stderr, "steam: QUORVALIS_FAKE_GAME_DIR is not a usable folder\n");
        return 3;
    }
    QString program = qEnvironmentVariable("QUORVALIS_FAKE_GAME_PROGRAM");
    if (program.isEmpty())
        program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString game = QDir(folder).filePath(QString::fromLatin1(kGameImage));
    if (!QFileInfo::exists(game)
        && (!QFile::copy(program, game)
            || !QFile::setPermissions(game, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))) {
        std::fprintf(stderr, "steam: could not place the game at %s\n", qPrintable(game));
        return 3;
    }
    const QByteArray path = QFile::encodeName(game);
    const pid_t child = ::fork();
    if (child < 0)
        return 3;
    if (child == 0) {
        ::setsid();
        // Detached from the caller: the grandchild is the game, and the
        // opener's wait ends with this process.
        const pid_t game = ::fork();
        if (game < 0)
            ::_exit(3);
        if (game > 0) {
            // On file before the opener's wait ends: whoever handed over the
            // link finds the game at once, however slowly the game starts.
            FILE *pidFile
                = std::fopen(QFile::encodeName(QDir(folder).filePath(QStringLiteral("game.pid"))).constData(), "a");
            if (pidFile) {
                std::fprintf(pidFile, "%d\n", int(game));
                std::fclose(pidFile);
            }
            ::_exit(0);
        }
        ::execl(path.constData(), kGameImage, static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

} // namespace

int main(int argc, char **argv)
{
    const QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    if (name == QLatin1String(kGameImage))
        return runUntilStopped(secondsFrom("QUORVALIS_FAKE_GAME_SECONDS", 60));
    if (argc < 2)
        return runUntilStopped(secondsFrom("QUORVALIS_FAKE_STEAM_SECONDS", 120));
    if (QByteArray(argv[1]) != kGameLink) {
        std::fprintf(stderr, "steam: unknown link %s\n", argv[1]);
        return 2;
    }
    return startGame();
}
