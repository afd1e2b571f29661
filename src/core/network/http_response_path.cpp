/*
 * Decides whether a reply is a redirect to follow, and prepares and checks what crosses the wire.
 * RedirectChain::follow gets its verdict from nextRedirect and applies it to the URL, method and
 * headers, which the caller reads for the next hop.
 */
#include "core/network/http_response_path.h"

#include <QNetworkReply>

namespace quorvalis {

bool isCredentialHeader(const QByteArray &name)
{
    static const QByteArrayList exact { "authorization", "proxy-authorization", "cookie", "x-api-key", "x-sentry-auth",
        "user-agent" };
    const QByteArray lower = name.trimmed().toLower();
    return exact.contains(lower) || lower.startsWith("x-quorvalis-");
}

void removeCredentialHeaders(HttpHeaders &headers)
{
    QByteArrayList names;
    for (const auto &[name, value] : headers.entries()) {
        if (isCredentialHeader(name))
            names << name;
    }
    for (const QByteArray &name : names)
        headers.remove(name);
}

std::optional<RedirectStep> nextRedirect(const QUrl &from, const QByteArray &method, int status,
    const std::optional<QByteArray> &location, const QStringList &roleHosts, const QList<QUrl> &visited)
{
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        return std::nullopt;
    // visited also holds the first URL, so its size is one more than the redirects followed: after
    // five it is 6, which exceeds kMaxRedirects, and the sixth is refused.
    if (!location || location->trimmed().isEmpty() || visited.size() > kMaxRedirects)
        return std::nullopt;
    const QUrl target = from.resolved(QUrl::fromEncoded(location->trimmed(), QUrl::TolerantMode));
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || target.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    if (from.scheme().compare(u"https", Qt::CaseInsensitive) == 0 && scheme != u"https")
        return std::nullopt;
    for (const QUrl &seen : visited) {
        // Fragments are never sent to a server, so URLs that differ only there count as the same
        // and would loop.
        if (seen.adjusted(QUrl::RemoveFragment) == target.adjusted(QUrl::RemoveFragment))
            return std::nullopt;
    }

    RedirectStep step;
    step.target = target.adjusted(QUrl::RemoveFragment);
    step.method = method.toUpper();
    // 307 and 308 keep method and body, as does a 301 after a PUT. A HEAD stays a HEAD even on
    // 303.
    if (status == 303 || ((status == 301 || status == 302) && step.method == "POST")) {
        if (step.method != "HEAD")
            step.method = "GET";
        step.dropBody = true;
    }
    // Only the target is lowercased, so roleHosts must hold lowercase names to match.
    step.dropCredentials = !roleHosts.contains(target.host().toLower());
    return step;
}

// m_visited copies m_url, not the moved-from parameter, and so relies on m_url being declared
// before it.
RedirectChain::RedirectChain(QUrl first, QByteArray method, HttpHeaders headers, QStringList roleHosts)
    : m_url(std::move(first))
    , m_method(std::move(method))
    , m_headers(std::move(headers))
    , m_roleHosts(std::move(roleHosts))
    , m_visited { m_url }
{ }

bool RedirectChain::follow(int status, const std::optional<QByteArray> &location)
{
    const auto step = nextRedirect(m_url, m_method, status, location, m_roleHosts, m_visited);
    // Nothing has changed yet, so after a false the chain still describes the hop whose reply is
    // final.
    if (!step)
        return false;
    if (step->dropCredentials)
        removeCredentialHeaders(m_headers);
    if (step->dropBody) {
        m_bodyDropped = true;
        m_headers.remove("Content-Type");
        m_headers.remove("Content-Length");
    }
    m_method = step->method;
    m_url = step->target;
    m_visited << m_url;
    return true;
}

QNetworkRequest wireRequest(const QUrl &url, const HttpHeaders &headers)
{
    QNetworkRequest wire(url);
    for (const auto &[name, value] : headers.entries())
        wire.setRawHeader(name, value);
    // Naming an encoding here stops Qt from asking for compression and unpacking the reply itself,
    // so the bytes read are those the server sent.
    if (!headers.contains("Accept-Encoding"))
        wire.setRawHeader("Accept-Encoding", "identity");
    wire.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    wire.setTransferTimeout(0);
    return wire;
}

std::optional<QString> contentLengthProblem(const QNetworkReply &reply)
{
    std::optional<qint64> seen;
    for (const auto &[name, value] : reply.rawHeaderPairs()) {
        if (name.compare("content-length", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &part : value.split(',')) {
            const QByteArray length = part.trimmed();
            // Eighteen digits always fit a qint64, so the conversions below cannot overflow. An
            // empty list item, as in "10,", is malformed.
            bool plain = !length.isEmpty() && length.size() <= 18;
            for (const char c : length)
                plain = plain && c >= '0' && c <= '9';
            if (!plain)
                return QStringLiteral("malformed Content-Length");
            // Repeats are fine while they agree: "10, 10" passes, "10, 12" conflicts.
            if (seen && *seen != length.toLongLong())
                return QStringLiteral("conflicting Content-Length values");
            seen = length.toLongLong();
        }
    }
    return std::nullopt;
}

} // namespace quorvalis
