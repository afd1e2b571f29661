#pragma once

// Where Steam keeps itself and its libraries, per platform, and the two
// readers of text that other programs write: Steam's library list and the
// output of the registry command.

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvalis {

// The folders the Linux search starts from; tests give a private home.
struct SteamSearchRoots
{
    QString home;
    QString xdgDataHome; // empty: home + "/.local/share"

    static SteamSearchRoots fromEnvironment();
};

// Native, Debian package, Flatpak and Snap installs, in the order tried.
QStringList linuxSteamFolders(const SteamSearchRoots &roots);

// The 17 fixed Windows folders tried when the registry names none that exists.
QStringList windowsFallbackSteamFolders();

// The registry keys asked for "InstallPath", in order.
QStringList steamRegistryKeys();

// The text after the first "REG_SZ" of `reg query` output, trimmed; none
// without one or when it is blank.
std::optional<QString> parseRegQueryInstallPath(const QString &output);

struct LibraryFoldersScan
{
    // Every "path" value in file order, "\\" pairs already made single.
    QStringList paths;
    // Set when the file could not be read as a whole (too large, not UTF-8).
    std::optional<QString> error;
};

// Steam's libraryfolders.vdf text: only `"path"`, white space, then a quoted
// value without quotes counts; nesting is ignored and an unterminated value
// ends the scan, keeping the paths before it.
QStringList scanLibraryFolderPaths(const QString &text);

// Reads and scans the file at `path`: over 1 MiB or not valid UTF-8 is an error.
LibraryFoldersScan readLibraryFolders(const QString &path);

inline constexpr qint64 kMaxLibraryFoldersBytes = 1024 * 1024;

} // namespace quorvalis
