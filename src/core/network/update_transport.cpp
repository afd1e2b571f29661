/*
 * Decides from the scheme and host whether an update address may be used, and words the refusal.
 */
#include "core/network/update_transport.h"

#include "core/services/coach/supervision/coach_ports.h"

#include <QHostAddress>

namespace quorvalis {

bool isLoopbackAddressHost(const QString &host)
{
    if (isLoopbackHost(host))
        return true;
    QString bare = host;
    // QHostAddress parses IPv6 without brackets, so "[::1]" becomes "::1".
    if (bare.startsWith(u'[') && bare.endsWith(u']'))
        bare = bare.mid(1, bare.size() - 2);
    const QHostAddress address(bare);
    // A host name that is not an address literal leaves the address null and is refused.
    return !address.isNull() && address.isLoopback();
}

bool isUpdateTransportAllowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"https" || (scheme == u"http" && isLoopbackAddressHost(url.host()));
}

QString updateTransportRefusal(const QString &setting, const QUrl &url)
{
    // Keeps a user name or password in the address out of the log.
    return setting + QStringLiteral(" \"") + url.toString(QUrl::RemoveUserInfo)
        + QStringLiteral("\" refused: updates travel over https only (plain http only to a loopback host)");
}

} // namespace quorvalis
