#pragma once

// Stand-ins for the error-report service's envelope endpoint and the
// analytics capture endpoint: they accept what arrives and record it.

#include "core/utils/json.h"
#include "support/loopback_http_server.h"

#include <QStringList>

namespace quorvalis::test {

struct EnvelopeItem
{
    Json header;
    QByteArray payload;
    Json json() const { return parseJson(payload).value_or(Json()); }
};

struct Envelope
{
    Json header;
    QList<EnvelopeItem> items;

    // The "event" (or "transaction") item's payload; null when absent.
    Json event() const;
    const EnvelopeItem *itemOfType(const QString &type) const;

    // Reads the wire form; false when it is malformed.
    static std::optional<Envelope> parse(const QByteArray &bytes);
};

class ErrorReportIngestStub
{
public:
    static constexpr const char *kPublicKey = "0123456789abcdef0123456789abcdef";
    static constexpr int kProjectId = 42;

    ErrorReportIngestStub();
    bool listen(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));

    // A DSN that points at this stub.
    QString dsn() const;
    QString envelopePath() const;
    LoopbackHttpServer &server() { return m_server; }

    QList<Envelope> envelopes() const;
    // Answers to come (default 200).
    void respondWith(ScriptedResponse response);

private:
    LoopbackHttpServer m_server;
};

class AnalyticsIngestStub
{
public:
    AnalyticsIngestStub();
    bool listen(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));

    QString host() const;
    LoopbackHttpServer &server() { return m_server; }
    // The JSON bodies posted to "/capture/".
    QList<Json> captures() const;
    // The "event" of each capture, in order ("" where one has none).
    QStringList eventNames() const;
    void respondWith(ScriptedResponse response);

private:
    LoopbackHttpServer m_server;
};

} // namespace quorvalis::test
