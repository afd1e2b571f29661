#pragma once

// Which profile photo address the app bar and the profile page may load.
// Only a network image counts: an http(s) address with a host. A file, qrc
// or UNC address from the backend would open a local path or a remote
// share, so it shows the person icon, as does Steam's default avatar.

#include <QString>
#include <QUrl>

namespace quorvalis::avatar {

// Steam's public avatar hosts and the default avatar's file.
inline constexpr auto kSteamDefaultAvatarFile = "fef49e7fa7e1997310d705b2a6158ff8dc1cdfeb_full.jpg";

bool isSteamDefaultAvatar(const QUrl &url);

// The address to load, or an empty URL for the person icon.
QUrl photoUrlFor(const QString &photoUrl);

} // namespace quorvalis::avatar
