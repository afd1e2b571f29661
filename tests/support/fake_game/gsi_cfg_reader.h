#pragma once

// The game's own reading of a state-integration file: Valve's key-value text
// (quoted or bare tokens, braces, "//" comments), read with hard caps because
// any program can drop a file into the folder. Deliberately not the
// application's code: the point of the fake is to read what the app wrote the
// way a separate program would.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace fakegame {

inline constexpr qsizetype kMaxCfgBytes = 64 * 1024;
inline constexpr int kMaxCfgDepth = 8;
inline constexpr qsizetype kMaxCfgToken = 4096;
inline constexpr int kMaxCfgEntries = 1024;

// What the game takes from one file.
struct GsiTarget
{
    QString uri;
    // Null when the file has no auth block or no token in it.
    QByteArray token;
    double timeoutSeconds = 5.0;
    double heartbeatSeconds = 30.0;
    // Data sections switched on ("1"), in file order.
    QStringList sections;
};

// None with `error` set for a file the game would not use: too large,
// unterminated text or block, too deep, too many entries, no "uri".
std::optional<GsiTarget> readGsiCfg(const QByteArray &bytes, QString *error);

} // namespace fakegame
