/*
 * Answers posts on a loopback server with scripted responses and turns the recorded requests back
 * into data for the test. Each constructor sets its route, and respondWith sets the same route
 * again. The getters parse the recorded bodies anew on each call, so they keep no state besides
 * the server's.
 */
#include "support/ingest_stubs.h"

namespace quorvalis::test {

Json Envelope::event() const
{
    // The first match wins; a payload that is not JSON gives null, just as a missing item does.
    for (const EnvelopeItem &item : items) {
        const auto type = asString(jsonAt(item.header, "type"));
        if (type == u"event" || type == u"transaction")
            return item.json();
    }
    return {};
}

const EnvelopeItem *Envelope::itemOfType(const QString &type) const
{
    for (const EnvelopeItem &item : items) {
        // The pointer leads into items, so it holds only while this envelope lives and its list is
        // unchanged.
        if (asString(jsonAt(item.header, "type")) == type)
            return &item;
    }
    return nullptr;
}

std::optional<Envelope> Envelope::parse(const QByteArray &bytes)
{
    Envelope envelope;
    qsizetype at = bytes.indexOf('\n');
    if (at < 0)
        return std::nullopt;
    const auto header = parseJson(bytes.left(at));
    if (!header)
        return std::nullopt;
    envelope.header = *header;
    ++at;
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            return std::nullopt;
        const auto itemHeader = parseJson(bytes.mid(at, end - at));
        if (!itemHeader)
            return std::nullopt;
        // A missing length becomes -1 and rejects the whole envelope, since the payload's end
        // would be unknown.
        const qint64 length = asInt(jsonAt(*itemHeader, "length")).value_or(-1);
        if (length < 0 || end + 1 + length > bytes.size())
            return std::nullopt;
        // Cut by length, not by newline, so a payload may hold newlines itself.
        envelope.items.append({ *itemHeader, bytes.mid(end + 1, length) });
        // With a 3-byte envelope line and a 12-byte item header, end is 15; a length of 2 takes
        // bytes 16 and 17, and at becomes 19. A missing last newline just ends the loop.
        at = end + 1 + length + 1; // payload and its newline
    }
    return envelope;
}

ErrorReportIngestStub::ErrorReportIngestStub()
{
    m_server.setRoute("POST", envelopePath(), ScriptedResponse::json(200, "{\"id\":\"ok\"}"));
}

bool ErrorReportIngestStub::listen(const QHostAddress &address)
{
    return m_server.listen(address);
}

QString ErrorReportIngestStub::envelopePath() const
{
    return QStringLiteral("/api/%1/envelope/").arg(kProjectId);
}

QString ErrorReportIngestStub::dsn() const
{
    // Address and port are read from the server at call time, so call listen first.
    return QStringLiteral("http://%1@%2:%3/%4")
        .arg(QLatin1String(kPublicKey), m_server.address().toString())
        .arg(m_server.port())
        .arg(kProjectId);
}

QList<Envelope> ErrorReportIngestStub::envelopes() const
{
    QList<Envelope> out;
    for (const RecordedRequest &request : m_server.requests()) {
        if (request.path != envelopePath())
            continue;
        // Malformed envelopes are skipped, so the list can be shorter than the recorded requests.
        if (auto envelope = Envelope::parse(request.body))
            out.append(*envelope);
    }
    return out;
}

void ErrorReportIngestStub::respondWith(ScriptedResponse response)
{
    m_server.setRoute("POST", envelopePath(), std::move(response));
}

AnalyticsIngestStub::AnalyticsIngestStub()
{
    m_server.setRoute("POST", QStringLiteral("/capture/"), ScriptedResponse::json(200, "{\"status\":1}"));
}

bool AnalyticsIngestStub::listen(const QHostAddress &address)
{
    return m_server.listen(address);
}

QString AnalyticsIngestStub::host() const
{
    return m_server.baseUrl().toString();
}

QList<Json> AnalyticsIngestStub::captures() const
{
    QList<Json> out;
    for (const RecordedRequest &request : m_server.requestsTo(QStringLiteral("/capture/"))) {
        if (auto json = parseJson(request.body))
            out.append(*json);
    }
    return out;
}

QStringList AnalyticsIngestStub::eventNames() const
{
    QStringList names;
    // An empty name keeps the place of a capture without an event, so indexes match those of
    // captures().
    for (const Json &capture : captures())
        names << asString(jsonAt(capture, "event")).value_or(QString());
    return names;
}

void AnalyticsIngestStub::respondWith(ScriptedResponse response)
{
    m_server.setRoute("POST", QStringLiteral("/capture/"), std::move(response));
}

} // namespace quorvalis::test
