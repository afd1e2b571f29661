#pragma once

// Steam trees in a given home folder, laid out as the real client leaves
// them: the client's own folder in one of its install locations, the library
// list it keeps there, and game installations in any library.

#include <QString>
#include <QStringList>

namespace quorvalis::test {

// The "steam" program of steam_main.cpp: the client, the game link's
// handler, and the game's stand-in.
QString fakeSteamProgram();

enum class SteamLocation { xdgData, dotSteamSteam, dotSteamRoot, debianInstallation, flatpakLocal, flatpakData, snap };

// The client folder for `location` under `home` (XDG data under home/.local/share).
QString steamFolderIn(const QString &home, SteamLocation location);

enum class DotaBuild { linuxNative, windows, none };

class FakeSteamHome
{
public:
    explicit FakeSteamHome(QString home) : m_home(std::move(home)) { }

    // Makes the client folder with its steamapps folder; gives its path.
    QString installSteam(SteamLocation location);
    // Writes libraryfolders.vdf in the client folder naming `libraries`
    // (backslashes doubled, as the client writes them) in the nested form.
    bool writeLibraryFolders(const QString &steamFolder, const QStringList &libraries);
    // Writes the file's bytes as given.
    bool writeRawLibraryFolders(const QString &steamFolder, const QByteArray &bytes);
    // "<library>/steamapps/common/dota 2 beta" with game/dota and the chosen
    // executable; gives the game folder.
    QString installDota(const QString &library, DotaBuild build = DotaBuild::linuxNative);

    const QString &home() const { return m_home; }

private:
    QString m_home;
};

} // namespace quorvalis::test
