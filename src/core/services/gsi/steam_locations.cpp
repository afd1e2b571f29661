/*
 * Supplies the ordered places to look for Steam and turns two kinds of foreign text, the registry
 * command's output and Steam's library list, into paths. The folder lists are only candidates:
 * nothing here tests whether they exist, so the caller has to. For the library list,
 * readLibraryFolders guards size and encoding first and then passes the text to
 * scanLibraryFolderPaths.
 */
#include "core/services/gsi/steam_locations.h"

#include "native/system_queries.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace quorvalis {

// An unset XDG_DATA_HOME comes back as an empty string, which linuxSteamFolders treats as "use the
// default under home".
SteamSearchRoots SteamSearchRoots::fromEnvironment()
{
    return { QDir::homePath(), qEnvironmentVariable("XDG_DATA_HOME") };
}

QStringList linuxSteamFolders(const SteamSearchRoots &roots)
{
    // With home "/home/u" and no XDG folder, the first candidate is "/home/u/.local/share/Steam".
    // An XDG folder of "/data" makes it "/data/Steam" and leaves the other six unchanged.
    const QString data = roots.xdgDataHome.isEmpty() ? roots.home + QStringLiteral("/.local/share") : roots.xdgDataHome;
    return {
        data + QStringLiteral("/Steam"),
        roots.home + QStringLiteral("/.steam/steam"),
        roots.home + QStringLiteral("/.steam/root"),
        roots.home + QStringLiteral("/.steam/debian-installation"),
        roots.home + QStringLiteral("/.var/app/com.valvesoftware.Steam/.local/share/Steam"),
        roots.home + QStringLiteral("/.var/app/com.valvesoftware.Steam/data/Steam"),
        roots.home + QStringLiteral("/snap/steam/common/.local/share/Steam"),
    };
}

QStringList windowsFallbackSteamFolders()
{
    // These two go first as the usual places. The loop adds three for each of five drives, so 2 +
    // 15 gives 17 entries, with the two on C: appearing twice.
    QStringList folders { QStringLiteral("C:\\Program Files\\Steam"),
        QStringLiteral("C:\\Program Files (x86)\\Steam") };
    for (const char letter : { 'C', 'D', 'E', 'F', 'G' }) {
        const QString drive = QString(QChar::fromLatin1(letter)) + QStringLiteral(":\\");
        folders << drive + QStringLiteral("Steam") << drive + QStringLiteral("Program Files (x86)\\Steam")
                << drive + QStringLiteral("Program Files\\Steam");
    }
    return folders;
}

QStringList steamRegistryKeys()
{
    // WOW6432Node is where 64-bit Windows keeps the machine-wide keys of 32-bit programs. The
    // per-user key is asked last.
    return { QStringLiteral("HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam"),
        QStringLiteral("HKLM\\SOFTWARE\\Valve\\Steam"), QStringLiteral("HKCU\\SOFTWARE\\Valve\\Steam") };
}

std::optional<QString> parseRegQueryInstallPath(const QString &output)
{
    const std::optional<std::string> value = native::regQueryStringValue(output.toStdString());
    if (!value)
        return std::nullopt;
    return QString::fromStdString(*value);
}

namespace {

// The white space of a regular expression's \s.
bool isPatternSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f' || u == u'\v';
}

} // namespace

// In the text "path"  "D:\\Games" with two spaces, the key ends at 6, the value runs from 9 to the
// closing quote at 18, the doubled backslash becomes one, and the scan goes on from 19 with
// D:\Games stored.
QStringList scanLibraryFolderPaths(const QString &text)
{
    static const QString key = QStringLiteral("\"path\"");
    QStringList paths;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(key, from);
        if (at < 0)
            break;
        qsizetype i = at + key.size();
        const qsizetype spaceStart = i;
        while (i < text.size() && isPatternSpace(text.at(i)))
            ++i;
        // At least one space and an opening quote must follow the key. If not, the search resumes
        // one character further on, so a real key right behind this one is still found.
        if (i == spaceStart || i >= text.size() || text.at(i) != u'"') {
            from = at + 1;
            continue;
        }
        const qsizetype valueStart = i + 1;
        const qsizetype close = text.indexOf(u'"', valueStart);
        if (close < 0)
            break; // an unterminated value: nothing after it can match either
        // An empty value is skipped, so the result never holds an empty path.
        if (close == valueStart) {
            from = at + 1;
            continue;
        }
        QString value = text.mid(valueStart, close - valueStart);
        value.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        paths << value;
        from = close + 1;
    }
    return paths;
}

LibraryFoldersScan readLibraryFolders(const QString &path)
{
    LibraryFoldersScan scan;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        scan.error = file.errorString();
        return scan;
    }
    if (file.size() > kMaxLibraryFoldersBytes) {
        scan.error = QStringLiteral("the file is larger than %1 bytes").arg(kMaxLibraryFoldersBytes);
        return scan;
    }
    // The extra byte reveals a file that grew past the limit after the size check.
    const QByteArray bytes = file.read(kMaxLibraryFoldersBytes + 1);
    if (bytes.size() > kMaxLibraryFoldersBytes) {
        scan.error = QStringLiteral("the file is larger than %1 bytes").arg(kMaxLibraryFoldersBytes);
        return scan;
    }
    // Stateless makes a character cut off at the end of the data an error, instead of a remainder
    // kept for a next piece.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens during the conversion to QString, so the error flag means something only
    // after this line.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        scan.error = QStringLiteral("the file is not valid UTF-8");
        return scan;
    }
    scan.paths = scanLibraryFolderPaths(text);
    return scan;
}

} // namespace quorvalis
