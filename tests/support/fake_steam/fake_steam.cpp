/*
 * Lays out Steam folders and placeholder game files on disk without running anything. A folder
 * from installSteam() can be passed to writeLibraryFolders(), and it or any other library path to
 * installDota(). Each step creates the folders it needs, so they work in any order. Failure comes
 * back as an empty text or false, and whatever was made before it stays on disk.
 */
#include "support/fake_steam/fake_steam.h"

#include <QDir>
#include <QFile>

namespace quorvalis::test {

QString fakeSteamProgram()
{
    return QStringLiteral(QUORVALIS_FAKE_STEAM_PROGRAM);
}

namespace {

// Creates a file holding just the four ELF magic bytes, also for the .exe; it gets no execute
// permission.
bool touch(const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape.
    return file.open(QIODevice::WriteOnly)
        && file.write("\x7f"
                      "ELF")
        == 4;
}

} // namespace

QString steamFolderIn(const QString &home, SteamLocation location)
{
    switch (location) {
    case SteamLocation::xdgData:
        return home + QStringLiteral("/.local/share/Steam");
    case SteamLocation::dotSteamSteam:
        return home + QStringLiteral("/.steam/steam");
    case SteamLocation::dotSteamRoot:
        return home + QStringLiteral("/.steam/root");
    case SteamLocation::debianInstallation:
        return home + QStringLiteral("/.steam/debian-installation");
    case SteamLocation::flatpakLocal:
        return home + QStringLiteral("/.var/app/com.valvesoftware.Steam/.local/share/Steam");
    case SteamLocation::flatpakData:
        return home + QStringLiteral("/.var/app/com.valvesoftware.Steam/data/Steam");
    case SteamLocation::snap:
        return home + QStringLiteral("/snap/steam/common/.local/share/Steam");
    }
    return {};
}

QString FakeSteamHome::installSteam(SteamLocation location)
{
    const QString folder = steamFolderIn(m_home, location);
    return QDir().mkpath(folder + QStringLiteral("/steamapps")) ? folder : QString();
}

bool FakeSteamHome::writeLibraryFolders(const QString &steamFolder, const QStringList &libraries)
{
    QByteArray text = "\"libraryfolders\"\n{\n";
    int index = 0;
    for (QString library : libraries) {
        library.replace(QLatin1String("\\"), QLatin1String("\\\\"));
        // Every library claims app 570, whether or not installDota() was called for it.
        text += "\t\"" + QByteArray::number(index++) + "\"\n\t{\n\t\t\"path\"\t\t\"" + library.toUtf8()
            + "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"570\"\t\t\"36123456789\"\n\t\t}\n\t}\n";
    }
    text += "}\n";
    return writeRawLibraryFolders(steamFolder, text);
}

bool FakeSteamHome::writeRawLibraryFolders(const QString &steamFolder, const QByteArray &bytes)
{
    QFile file(steamFolder + QStringLiteral("/steamapps/libraryfolders.vdf"));
    // The folder must come first, as opening a file does not create its parents.
    return QDir().mkpath(steamFolder + QStringLiteral("/steamapps")) && file.open(QIODevice::WriteOnly)
        && file.write(bytes) == bytes.size();
}

QString FakeSteamHome::installDota(const QString &library, DotaBuild build)
{
    const QString game = library + QStringLiteral("/steamapps/common/dota 2 beta");
    // Made for every build; with DotaBuild::none this folder is all there is, an installation
    // without an executable.
    if (!QDir().mkpath(game + QStringLiteral("/game/dota/cfg")))
        return {};
    if (build == DotaBuild::linuxNative && !touch(game + QStringLiteral("/game/bin/linuxsteamrt64/dota2")))
        return {};
    if (build == DotaBuild::windows && !touch(game + QStringLiteral("/game/bin/win64/dota2.exe")))
        return {};
    return game;
}

} // namespace quorvalis::test
