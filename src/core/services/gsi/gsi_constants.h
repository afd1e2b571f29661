#pragma once

// The text of the game's state-integration file that points the game at the
// coach, the rule for its per-install auth token, and where to find that
// token in a file already on disk.

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvalis {

class GsiConstants
{
public:
    GsiConstants() = delete;

    static constexpr auto kConfigFileName = "gamestate_integration_quorvalis.cfg";
    static constexpr auto kConfigFolderName = "gamestate_integration";
    static constexpr int kDefaultGsiPort = 19151;
    // Larger files are neither read nor rewritten: a token is never kept from one.
    static constexpr qint64 kMaxConfigBytes = 65536;

    // Throws std::invalid_argument for a token that fails isValidAuthToken.
    static QString gsiConfigContentFor(const QString &token, std::optional<int> port = std::nullopt);
    static bool isValidAuthToken(const QString &text);
    // The first auth block's token (possibly empty); none without one.
    static std::optional<QString> readAuthToken(const QString &text);

    // Last-resort game folders, tried after the Steam libraries.
    static QStringList alternativeSteamPaths();
};

// A new install token: 32 bytes of the system's secure generator as URL-safe
// base64 without padding (43 characters).
QString generateGsiAuthToken();

} // namespace quorvalis
