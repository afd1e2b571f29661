/*
 * Holds the values one HTTP call works with: an ordered header list, a request that builds its own
 * address and judges statuses, a response that can be read as JSON, and an exception that can
 * carry both. Header writes go through set(), which keeps one entry per name. setActiveReply()
 * stores the reply that a later cancel() aborts.
 */
#include "core/network/http_types.h"

#include <QNetworkReply>

namespace quorvalis {

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries)
{
    for (const Entry &entry : entries)
        set(entry.first, entry.second);
}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value)
{
    // The first match is overwritten where it stands, so the header keeps its position but takes
    // the new spelling. The inner loop runs backwards because removeAt() shifts later entries
    // down.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first.compare(name, Qt::CaseInsensitive) == 0) {
            m_entries[i] = { name, value };
            // Drop later duplicates so one name has one value.
            for (qsizetype j = m_entries.size() - 1; j > i; --j) {
                if (m_entries[j].first.compare(name, Qt::CaseInsensitive) == 0)
                    m_entries.removeAt(j);
            }
            return;
        }
    }
    m_entries.append({ name, value });
}

void HttpHeaders::remove(const QByteArray &name)
{
    m_entries.removeIf([&](const Entry &entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
}

bool HttpHeaders::contains(const QByteArray &name) const
{
    return value(name).has_value();
}

std::optional<QByteArray> HttpHeaders::value(const QByteArray &name) const
{
    for (const Entry &entry : m_entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return std::nullopt;
}

void HttpHeaders::merge(const HttpHeaders &other)
{
    for (const Entry &entry : other.m_entries)
        set(entry.first, entry.second);
}

void HttpCallControl::cancel()
{
    // Set before abort(), which can emit finished() before it returns; handlers run by it then
    // already see the call as cancelled.
    m_cancelled = true;
    if (m_activeReply && m_activeReply->isRunning())
        m_activeReply->abort();
}

QUrl HttpRequest::url() const
{
    QUrl url;
    if (path.startsWith(u"http://") || path.startsWith(u"https://")) {
        url = QUrl(path);
    } else {
        QString base = baseUrl.toString();
        if (base.endsWith(u'/') && path.startsWith(u'/'))
            base.chop(1);
        else if (!base.isEmpty() && !base.endsWith(u'/') && !path.isEmpty() && !path.startsWith(u'/'))
            base += u'/';
        url = QUrl(base + path);
    }
    if (!query.isEmpty()) {
        // Starts from a query already in the path: "/p?x=1" with the pair q, "a&b" becomes
        // "x=1&q=a%26b". Encoding each key and value first keeps their own '&' and '=' from
        // splitting pairs.
        QByteArray encoded = url.query(QUrl::FullyEncoded).toLatin1();
        for (const auto &[key, value] : query) {
            if (!encoded.isEmpty())
                encoded += '&';
            encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    return url;
}

QStringList HttpRequest::roleHosts() const
{
    QStringList hosts;
    // A relative path yields the base host twice and so one entry; a whole URL on another host
    // adds a second. Entries are lower case, so compare them with lower-case names.
    for (const QUrl &address : { baseUrl, url() }) {
        const QString host = address.host().toLower();
        if (!host.isEmpty() && !hosts.contains(host))
            hosts << host;
    }
    return hosts;
}

void HttpCallControl::setActiveReply(QNetworkReply *reply)
{
    m_activeReply = reply;
}

bool HttpRequest::statusIsSuccess(int status) const
{
    // A custom check replaces the default range entirely, so it may accept a 404 or refuse a 204.
    if (validateStatus)
        return validateStatus(status);
    return status >= 200 && status < 300;
}

bool HttpRequest::extraFlag(const QString &key) const
{
    const QVariant value = extra.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

std::optional<Json> HttpResponse::bodyAsJson() const
{
    if (json)
        return json;
    // A cut body is not parsed, since a fragment can still be valid JSON: "12345" cut to "123"
    // would read as another number.
    if (bodyTruncated || body.trimmed().isEmpty())
        return std::nullopt;
    return parseJson(body);
}

QString httpErrorKindName(HttpErrorKind kind)
{
    switch (kind) {
    case HttpErrorKind::connectTimeout:
        return QStringLiteral("connectTimeout");
    case HttpErrorKind::sendTimeout:
        return QStringLiteral("sendTimeout");
    case HttpErrorKind::receiveTimeout:
        return QStringLiteral("receiveTimeout");
    case HttpErrorKind::badCertificate:
        return QStringLiteral("badCertificate");
    case HttpErrorKind::badResponse:
        return QStringLiteral("badResponse");
    case HttpErrorKind::cancelled:
        return QStringLiteral("cancelled");
    case HttpErrorKind::connectionError:
        return QStringLiteral("connectionError");
    case HttpErrorKind::unknown:
        return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

// m_what is built from the members, not the moved-from parameters, so it must stay declared after
// m_kind and m_message. Building it here lets what() return a pointer without allocating.
HttpClientError::HttpClientError(HttpErrorKind kind, HttpRequestPtr request, QString message,
    std::optional<HttpResponse> response, std::optional<HttpUnderlyingError> error)
    : m_kind(kind)
    , m_request(std::move(request))
    , m_message(std::move(message))
    , m_response(std::move(response))
    , m_error(std::move(error))
    , m_what((QStringLiteral("HttpClientError [") + httpErrorKindName(m_kind) + QStringLiteral("]: ") + m_message)
                 .toUtf8())
{ }

std::optional<int> HttpClientError::statusCode() const
{
    // Zero is the default of a response without a status, so it is reported as none.
    if (m_response && m_response->statusCode > 0)
        return m_response->statusCode;
    return std::nullopt;
}

} // namespace quorvalis
