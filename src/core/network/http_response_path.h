#pragma once

// The rules every reply from outside passes, whichever client asked: the
// backend transport and the bundle downloader follow redirects by hand
// through these, so that only the final response is judged, credentials and
// identity never travel to a host outside the request's role, and https
// never drops to http.

#include "core/network/http_types.h"

#include <QNetworkRequest>
#include <QStringList>
#include <QUrl>

#include <optional>

class QNetworkReply;

namespace quorvalis {

inline constexpr int kMaxRedirects = 5;

// The session token headers, the error-report key, the usual credential
// headers, and the client's identity (User-Agent and every "X-Quorvalis-"
// header).
bool isCredentialHeader(const QByteArray &name);
void removeCredentialHeaders(HttpHeaders &headers);

struct RedirectStep
{
    QUrl target;
    QByteArray method;
    // 303, and 301 or 302 after a POST, turn the request into a bodiless GET.
    bool dropBody = false;
    // The target's host is not one of the role's hosts.
    bool dropCredentials = false;
};

// The next hop for a reply of `status` with `location` to a request for
// `from`, or none when that reply is the final one: it is not a redirect, or
// the redirect is refused (no usable Location, a scheme other than http and
// https, https to http, a URL already visited, or more than kMaxRedirects
// hops). `hops` is the number of redirects followed so far; `visited` holds
// every URL asked for in this exchange.
std::optional<RedirectStep> nextRedirect(const QUrl &from, const QByteArray &method, int status,
    const std::optional<QByteArray> &location, const QStringList &roleHosts, const QList<QUrl> &visited);

// One exchange's walk along its redirects: the URL, method and headers of
// the hop to send next. Every client drives its hops through one of these.
class RedirectChain
{
public:
    RedirectChain(QUrl first, QByteArray method, HttpHeaders headers, QStringList roleHosts);

    const QUrl &url() const { return m_url; }
    const QByteArray &method() const { return m_method; }
    const HttpHeaders &headers() const { return m_headers; }
    // A 303 (or a 301 or 302 after a POST) turned the request into a GET.
    bool bodyDropped() const { return m_bodyDropped; }

    // Judges the reply to the current hop: true when it is a redirect to
    // follow (the chain then describes the next hop), false when this reply
    // is the final one. Credentials, once dropped, stay dropped.
    bool follow(int status, const std::optional<QByteArray> &location);

private:
    QUrl m_url;
    QByteArray m_method;
    HttpHeaders m_headers;
    QStringList m_roleHosts;
    QList<QUrl> m_visited;
    bool m_bodyDropped = false;
};

// A request for the wire: the headers as given, identity encoding unless the
// caller named one, and redirects left to the caller.
QNetworkRequest wireRequest(const QUrl &url, const HttpHeaders &headers);

// RFC 9112: a reply whose Content-Length values disagree (repeated headers,
// or one header with a list that Qt may have merged into "a, b") or that is
// not a plain decimal has no trustworthy framing. None when the framing is
// sound; otherwise the reason.
std::optional<QString> contentLengthProblem(const QNetworkReply &reply);

} // namespace quorvalis
