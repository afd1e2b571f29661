/*
 * Filters a profile photo address down to one that may be loaded, answering with an empty URL for
 * everything else. The checks run from cheap text limits through parsing to host and scheme.
 */
#include "presentation/widgets/chrome/app_bar/profile_avatar_url.h"

#include <QStringList>

namespace quorvalis::avatar {

namespace {

// A longer address is not a photo link the backend would send.
constexpr qsizetype kMaxUrlLength = 2048;

bool isSteamAvatarHost(const QString &host)
{
    static const QStringList hosts { QStringLiteral("avatars.steamstatic.com"),
        QStringLiteral("avatars.akamai.steamstatic.com"), QStringLiteral("avatars.cloudflare.steamstatic.com"),
        QStringLiteral("avatars.fastly.steamstatic.com") };
    return hosts.contains(host.toLower());
}

} // namespace

bool isSteamDefaultAvatar(const QUrl &url)
{
    // The whole path must match, so the same file name in a subfolder or on another host is not
    // taken for the default avatar.
    return isSteamAvatarHost(url.host()) && url.path() == QLatin1Char('/') + QLatin1String(kSteamDefaultAvatarFile);
}

QUrl photoUrlFor(const QString &photoUrl)
{
    const QString text = photoUrl.trimmed();
    if (text.isEmpty() || text.size() > kMaxUrlLength)
        return {};
    // Strict parsing rejects a malformed address instead of repairing it into something else.
    const QUrl url(text, QUrl::StrictMode);
    // An address that carries a user name or password is refused, as is one without a host.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return {};
    if (isSteamDefaultAvatar(url))
        return {};
    return url;
}

} // namespace quorvalis::avatar
