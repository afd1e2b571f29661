// The webhook server's request path without the socket: the strict request
// reader fed as a byte stream cut at arbitrary points, the guard on the head
// as the server runs it, then the body's decode. Whether the request is
// served must not depend on where the stream was cut, nor what a served one
// reads as. A refusal's status may: a stream that is both too long and
// malformed is refused for whichever fault the bytes so far show first.

#include "core/network/strict_http_request_reader.h"
#include "core/services/coach/link/webhook_request_guard.h"
#include "core/services/coach/supervision/coach_ports.h"
#include "core/utils/json.h"
#include "fuzz_support.h"

#include <QList>

using namespace quorvalis;

namespace {

const QString kWebhookToken = QStringLiteral("wh-0123456789abcdef");

struct Outcome
{
    int status = 0; // 0 while no answer was chosen
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool operator==(const Outcome &) const = default;

    bool served() const { return status == 200; }
    bool sameVerdict(const Outcome &other) const
    {
        if (served() || status == 0)
            return *this == other;
        return !other.served() && other.status != 0;
    }
};

// The server's connection, one request long.
class Session
{
public:
    Session() : m_reader(HttpReaderLimits { 4096, 16 * 1024, 64, WebhookRequestGuard::kMaxBodyBytes }) { }

    void feed(QByteArrayView bytes)
    {
        if (m_outcome.status != 0)
            return;
        m_reader.feed(bytes);
        advance();
    }
    const Outcome &outcome() const { return m_outcome; }

private:
    using State = StrictHttpRequestReader::State;

    void advance()
    {
        if (m_reader.state() == State::failed)
            return finish(m_reader.failure().status);
        if (!m_inBody && m_reader.state() == State::headComplete)
            checkHead();
        if (m_inBody && m_reader.state() == State::failed)
            return finish(m_reader.failure().status);
        if (m_inBody && m_reader.state() == State::complete)
            handle();
    }

    void checkHead()
    {
        const HttpRequestHead &head = m_reader.head();
        const QString requestHost
            = head.targetHost.isEmpty() ? QStringLiteral("127.0.0.1") : QString::fromUtf8(head.targetHost);
        if (const auto refusal = m_guard.checkOrigin(head, requestHost))
            return finish(refusal->status);
        if (head.method != "POST")
            return finish(head.method == "GET" ? 200 : 405);
        if (const auto refusal = m_guard.checkPost(head))
            return finish(refusal->status);
        m_inBody = true;
        m_reader.beginBody();
    }

    void handle()
    {
        const QByteArray &body = m_reader.body();
        fuzz::require(body.size() <= WebhookRequestGuard::kMaxBodyBytes, "a body stays within the cap");
        const std::optional<QString> text = WebhookRequestGuard::decodeBody(body);
        const bool json = text && parseJson(text->toUtf8()).has_value();
        finish(json ? 200 : 400);
    }

    void finish(int status)
    {
        m_outcome.status = status;
        const HttpRequestHead &head = m_reader.head();
        m_outcome.method = head.method;
        m_outcome.path = head.path;
        m_outcome.headers = head.headers;
        m_outcome.body = m_reader.body();
    }

    StrictHttpRequestReader m_reader;
    WebhookRequestGuard m_guard { [](const QString &) {} };
    bool m_inBody = false;
    Outcome m_outcome;
};

// Cuts from a small generator seeded by the input, so a saved input replays
// the same cuts.
Outcome runCut(const QByteArray &bytes, quint32 seed, qsizetype maxPiece)
{
    Session session;
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        seed = seed * 1664525u + 1013904223u;
        const qsizetype piece = std::min<qsizetype>(bytes.size() - offset, 1 + qsizetype(seed >> 8) % maxPiece);
        session.feed(QByteArrayView(bytes).sliced(offset, piece));
        offset += piece;
    }
    return session.outcome();
}

} // namespace

void fuzz::initializeTarget()
{
    // A launch whose coach sends the token, so the token check is reached.
    CoachLocalAuth::instance().activate(
        CoachLaunchAuth(QStringLiteral("ctl-0123456789abcdef"), kWebhookToken, std::nullopt),
        WebhookTokenPolicy::requiredFromStart);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    quint32 seed = 2166136261u;
    for (const char c : bytes)
        seed = (seed ^ quint8(c)) * 16777619u;

    Session whole;
    whole.feed(bytes);
    const Outcome expected = whole.outcome();
    fuzz::require(runCut(bytes, seed, 64).sameVerdict(expected), "small cuts read as the whole stream");
    fuzz::require(runCut(bytes, seed ^ 0x5bd1e995u, 4096).sameVerdict(expected), "large cuts read as the whole stream");
    if (bytes.size() <= 2048)
        fuzz::require(runCut(bytes, 0, 1).sameVerdict(expected), "a byte at a time reads as the whole stream");
    return 0;
}
