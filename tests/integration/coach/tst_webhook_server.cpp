// The webhook server over real loopback sockets: a generated corpus of
// hostile and valid requests, each with the answer the server owes it (or a
// close), the handlers each may reach, and the server still answering a
// valid request during and after; binding, fallback port, refusals before the
// body, trickled bodies, crowds of connections and the outbox sender.

#include "core/services/coach/link/webhook_outbox_sender.h"
#include "core/services/coach/link/webhook_server.h"
#include "core/services/coach/supervision/coach_ports.h"
#include "support/loopback_http_server.h"
#include "support/raw_http_exchange.h"
#include "support/task_probe.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtConcurrent>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <functional>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

// Holds letters of both cases, so the upper-cased variant in the corpus is a different string and
// shows whether the comparison is exact.
constexpr auto kToken = "w3bh00k-Token_0123456789";

// Listening on port 0 makes the system pick an unused port. The probe closes on return, which
// frees that port for the server under test to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A server wired to recorders, one list or counter for each kind of callback, so a test can
// compare what reached the handlers with what was answered. It switches on process-wide
// authentication state in its constructor and resets it in its destructor, so two rigs must not
// overlap.
struct ServerRig
{
    // Shared by the request guard and the server's own log callback, so a test that reads the last
    // line sees whichever of them wrote last.
    QStringList log;
    QStringList debug;
    WebhookRequestGuard guard { [this](const QString &line) { log << line; } };
    QStringList started;
    QStringList ended;
    int sessions = 0;
    // Declared last and so destroyed first, while the guard and the lists that its callbacks write
    // to still exist. Moving it up would break that.
    WebhookServer server;

    explicit ServerRig(WebhookServerSettings settings = rigSettings())
        : server(
            guard,
            []() -> QCoro::Task<LiveMatchEvidence> {
                // Answers without suspending, so no live-match lookup can delay a request in these
                // tests.
                co_return LiveMatchEvidence { false, std::nullopt, QDateTime::currentDateTimeUtc() };
            },
            [this](const QString &line) { debug << line; }, [this](const QString &line) { log << line; },
            Clock::system(), settings)
    {
        // The token is demanded from the very first request, which is why the corpus can expect a
        // 401 for a missing token without any warm-up exchange.
        CoachLocalAuth::instance().activate(
            CoachLaunchAuth("control", kToken, std::nullopt), WebhookTokenPolicy::requiredFromStart);
        WebhookHandlers handlers;
        handlers.matchStarted = [this](const QString &id) { started << id; };
        // Takes the whole payload and extracts the id itself. The id is recorded before it is
        // judged, so a body without one still leaves an empty entry in the list, and the corpus
        // counts on that. It never reports a duplicate, so that disposition in an answer comes
        // from the server.
        handlers.matchEnded = [this](Json payload) -> QCoro::Task<MatchEndDisposition> {
            const QString id = webhookMatchId(payload);
            ended << id;
            co_return id.isEmpty() ? MatchEndDisposition::malformed : MatchEndDisposition::recorded;
        };
        handlers.sessionEnded = [this](Json) { ++sessions; };
        server.setHandlers(handlers);
    }
    // Without the reset the token would stay active in the singleton for the next test in this
    // process.
    ~ServerRig() { CoachLocalAuth::instance().reset(); }

    // One freshly probed port and no fallback, so a bind either gets that port or fails. Tests
    // that need a range or other timeouts change the returned copy before building the rig.
    static WebhookServerSettings rigSettings()
    {
        WebhookServerSettings settings;
        settings.firstPort = freePort();
        settings.portCount = 1;
        // Short enough that connections which never finish their head are closed within the 3000
        // ms the corpus waits, yet longer than the 300 ms the trickled-head case takes.
        settings.headTimeout = 800ms;
        settings.linger = 500ms;
        return settings;
    }
    quint16 port() const { return quint16(server.port()); }
};

// The Host value with its port, as a client of this server would send it.
QByteArray host(quint16 port)
{
    return "127.0.0.1:" + QByteArray::number(port);
}

// A request that passes the host, method, type and token checks, so the answer depends on the path
// and body alone. The length is taken from the body, so callers can pass any bytes.
QByteArray validPost(quint16 port, const QByteArray &path, const QByteArray &body)
{
    return "POST " + path + " HTTP/1.1\r\nHost: " + host(port) + "\r\nContent-Type: application/json\r\n"
        + kWebhookTokenHeader + ": " + kToken + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
        + body;
}

// One request of the corpus and what it is owed.
struct Case
{
    QString name;
    // Each piece is a run of bytes and the delay in milliseconds before it is sent. An empty list
    // means connecting and sending nothing.
    QList<RawPiece> pieces;
    // 0: the connection is closed without an answer.
    int status = 0;
    // Compared byte for byte, but only when no JSON answer is set.
    QByteArray text;
    // When set, the answer must be JSON with an equal value, and the plain text is ignored.
    std::optional<Json> json;
    // The handler call it causes: "started <id>", "ended <id>", "session".
    QString reaches;
};

// The numeric value appears in the case names, so "token 2" in a failure message means the wrong
// token. Reordering changes what those names mean.
enum class Token { correct, missing, wrong, empty, upperCased, lowerCasedName, longer };
enum class Body { valid, list, empty, invalidJson, badUtf8, deepNesting };

// The defaults describe an acceptable POST to /match_end, so a case changes only the fields it is
// about. The host has no default port because the port is known only once the server is bound.
struct Fields
{
    std::optional<QByteArray> host; // none: no Host header
    std::optional<QByteArray> origin;
    QByteArray method = "POST";
    QByteArray target = "/match_end";
    std::optional<QByteArray> contentType = QByteArray("application/json");
    Token token = Token::correct;
    Body body = Body::valid;
};

// The answers as the webhook design tables them, worked out from the
// request's fields alone, in the order the checks are made.
class Corpus
{
public:
    explicit Corpus(quint16 port) : m_port(port) { }

    // Builds the request bytes and the expected answer from the same fields. Call it in the order
    // the cases will be sent, since the expectation for /session_end depends on the earlier ones.
    Case make(const QString &name, const Fields &f)
    {
        Case c;
        c.name = name;
        // Each case gets its own id, 7000000001 for the first. A repeated id would be answered as
        // a duplicate rather than as recorded.
        const QString id = QStringLiteral("%1").arg(7'000'000'000LL + (++m_serial));
        QByteArray body;
        switch (f.body) {
        case Body::valid:
            body = R"({"match_id": ")" + id.toUtf8() + R"(", "session_data": {"kills": 3}})";
            break;
        case Body::list:
            body = "[]";
            break;
        case Body::empty:
            break;
        case Body::invalidJson:
            body = R"({"match_id": )";
            break;
        case Body::badUtf8:
            // The byte c3 opens a two-byte UTF-8 sequence, but 28 cannot continue it, so the body
            // is invalid UTF-8 while its JSON punctuation looks intact.
            body = "{\"match_id\": \"\xc3\x28\"}";
            break;
        case Body::deepNesting:
            // Balanced brackets, so only the depth is at fault. At 40,000 bytes the body stays
            // under the 65,536 limit and is not turned away for its size.
            body = QByteArray(20000, '[') + QByteArray(20000, ']');
            break;
        }
        QByteArray request = f.method + ' ' + f.target + " HTTP/1.1\r\n";
        if (f.host)
            request += "Host: " + *f.host + "\r\n";
        if (f.origin)
            request += "Origin: " + *f.origin + "\r\n";
        if (f.contentType)
            request += "Content-Type: " + *f.contentType + "\r\n";
        const QByteArray name_(kWebhookTokenHeader);
        switch (f.token) {
        case Token::correct:
            request += name_ + ": " + kToken + "\r\n";
            break;
        case Token::missing:
            break;
        case Token::wrong:
            request += name_ + ": not-the-token\r\n";
            break;
        case Token::empty:
            // The header is present with an empty value, which is owed "Invalid webhook token" and
            // not "Missing webhook token".
            request += name_ + ":\r\n";
            break;
        case Token::upperCased:
            request += name_ + ": " + QByteArray(kToken).toUpper() + "\r\n";
            break;
        case Token::lowerCasedName:
            // HTTP header names are case-insensitive, so this variant must be accepted just like
            // the correct one.
            request += name_.toLower() + ": " + kToken + "\r\n";
            break;
        case Token::longer:
            // The right token plus one character, which a comparison of the prefix alone would
            // accept.
            request += name_ + ": " + kToken + "x\r\n";
            break;
        }
        // The length and body go out with every method, GET included, so those cases also show
        // that a body does not disturb the answer.
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        c.pieces = { { request, 0 } };
        expect(c, f, id);
        return c;
    }

private:
    // Works out the answer by walking the checks in order and stopping at the first that fails:
    // host, origin, method, content type, token, body, then path. A request with several faults is
    // owed the answer to the earliest one, so the order of these blocks is part of what is tested.
    void expect(Case &c, const Fields &f, const QString &id)
    {
        const auto text = [&c](int status, const char *body) {
            c.status = status;
            c.text = body;
        };
        // A request without a Host header counts as loopback here and goes on to the later checks.
        QByteArray hostName = f.host.value_or("127.0.0.1");
        if (hostName.startsWith('[')) {
            // A bracketed IPv6 host has colons of its own, so the port is dropped by cutting after
            // the bracket: "[::1]:5000" becomes "[::1]".
            hostName = hostName.left(hostName.indexOf(']') + 1);
        } else if (hostName.lastIndexOf(':') >= 1) {
            // Cuts at the last colon, so "localhost:5000" becomes "localhost". A value without a
            // colon, the empty one included, is left as it is.
            hostName = hostName.left(hostName.lastIndexOf(':'));
        }
        // The whole name must match, not its beginning: "127.0.0.1.evil.example" is refused, while
        // "LocalHost" passes after lowering.
        const QByteArray lower = hostName.trimmed().toLower();
        if (lower != "127.0.0.1" && lower != "localhost" && lower != "::1" && lower != "[::1]")
            return text(403, "Untrusted Host");
        // The mere presence of the header refuses the request, whatever its value, even "null" and
        // even on a GET.
        if (f.origin)
            return text(403, "Untrusted Origin");
        // The health check is answered before type, token and path are looked at, so a GET of
        // /nope with no token is still owed 200. The match is case-sensitive.
        if (f.method == "GET") {
            c.status = 200;
            c.json
                = Json { { "status", "ok" }, { "message", "Quorvalis webhook server is running" }, { "port", m_port } };
            return;
        }
        if (f.method != "POST")
            return text(405, "Method not allowed. Use POST for webhooks, GET for health check.");
        QByteArray type = f.contentType.value_or("");
        // Drops parameters and case, so "application/json; charset=utf-8" and "Application/JSON"
        // both pass.
        type = type.left(type.indexOf(';') < 0 ? type.size() : type.indexOf(';')).trimmed().toLower();
        if (type != "application/json")
            return text(415, "Content-Type must be application/json");
        if (f.token == Token::missing)
            return text(401, "Missing webhook token");
        if (f.token != Token::correct && f.token != Token::lowerCasedName)
            return text(401, "Invalid webhook token");
        // The body is judged before the path, so a bad body sent to /nope is owed the body's error
        // and not a 404.
        if (f.body == Body::badUtf8)
            return text(500, "Internal error");
        if (f.body == Body::empty)
            return text(400, "Empty request body");
        if (f.body == Body::invalidJson || f.body == Body::deepNesting)
            return text(400, "Body is not valid JSON");
        // Only the query is removed: "/match_end?retry=1" is handled as /match_end, while
        // "/match_end/" and "/MATCH_END" stay unequal to it and get 404.
        QByteArray path = f.target;
        if (path.contains('?'))
            path.truncate(path.indexOf('?'));
        c.status = 200;
        // The list body is valid JSON without an id. It is the one other body that gets this far.
        const bool object = f.body == Body::valid;
        if (path == "/match_started") {
            if (!object) {
                c.json = Json { { "status", "ignored" }, { "reason", "missing match_id" } };
                return;
            }
            c.json = Json { { "status", "ok" } };
            c.reaches = "started " + id;
        } else if (path == "/match_end") {
            c.json = object ? Json { { "status", "ok" }, { "disposition", "recorded" } }
                            : Json { { "status", "ignored" }, { "disposition", "malformed" } };
            // The handler runs even when there is no id, so a list body leaves "ended " with
            // nothing after it, matching the empty id the rig records.
            c.reaches = "ended " + (object ? id : QString());
        } else if (path == "/session_end") {
            // Only the first accepted /session_end reaches the handler; later ones are duplicates.
            // Neither the kind of JSON body nor an id plays a part.
            if (m_sessionSeen) {
                c.json = Json { { "status", "ignored" }, { "disposition", "duplicate" } };
                return;
            }
            m_sessionSeen = true;
            c.json = Json { { "status", "ok" } };
            c.reaches = "session";
        } else {
            text(404, "Not found. Valid paths: /match_started, /match_end, /session_end");
        }
    }

    quint16 m_port;
    qint64 m_serial = 0;
    // Mirrors state held by the server, so the cases fit only a freshly started server that
    // receives them in the order they were made.
    bool m_sessionSeen = false;
};

// Crosses related fields in four groups rather than all fields at once: 10 hosts by 3 origins by 4
// methods, 8 methods by 7 targets, 7 types by 7 tokens by 7 targets, and 6 bodies by 7 targets,
// which makes 561 cases. One Corpus serves all four, so ids stay unique and the session state
// carries over.
QList<Case> generatedCorpus(quint16 port)
{
    Corpus corpus(port);
    QList<Case> cases;
    const QByteArray p = QByteArray::number(port);
    const QList<std::optional<QByteArray>> hosts { "127.0.0.1:" + p, "localhost:" + p, "[::1]:" + p,
        QByteArray("LocalHost"), std::nullopt, "10.0.0.5:" + p, QByteArray("192.168.1.5"), QByteArray("evil.example"),
        QByteArray("127.0.0.1.evil.example"), QByteArray("") };
    const QList<std::optional<QByteArray>> origins { std::nullopt, QByteArray("http://evil.example"),
        QByteArray("null") };
    for (const auto &h : hosts) {
        for (const auto &o : origins) {
            for (const QByteArray method : { "GET", "POST", "PUT", "DELETE" }) {
                Fields f;
                f.host = h;
                f.origin = o;
                f.method = method;
                cases << corpus.make(QStringLiteral("host %1 origin %2 %3")
                                         .arg(QString::fromUtf8(h.value_or("(none)")),
                                             QString::fromUtf8(o.value_or("(none)")), QString::fromUtf8(method)),
                    f);
            }
        }
    }
    const QList<QByteArray> targets { "/match_started", "/match_end", "/session_end", "/match_end/", "/nope",
        "/match_end?retry=1", "/MATCH_END" };
    // The lower-case "post" is owed 405 because method names are case-sensitive. The POST to
    // /session_end in this loop is the first in the corpus, so it is the one that reaches the
    // handler.
    for (const QByteArray method : { "GET", "POST", "PUT", "PATCH", "DELETE", "OPTIONS", "TRACE", "post" }) {
        for (const QByteArray &target : targets) {
            Fields f;
            f.host = host(port);
            f.method = method;
            f.target = target;
            cases << corpus.make(QStringLiteral("%1 %2").arg(QString::fromUtf8(method), QString::fromUtf8(target)), f);
        }
    }
    const QList<std::optional<QByteArray>> types { QByteArray("application/json"),
        QByteArray("application/json; charset=utf-8"), QByteArray("Application/JSON"), QByteArray("text/plain"),
        std::nullopt, QByteArray("application/x-www-form-urlencoded"), QByteArray("multipart/form-data; boundary=x") };
    // Crossing type with token pins their order: text/plain with a missing token is owed 415, not
    // 401.
    for (const auto &type : types) {
        for (const Token token : { Token::correct, Token::missing, Token::wrong, Token::empty, Token::upperCased,
                 Token::lowerCasedName, Token::longer }) {
            for (const QByteArray &target : targets) {
                Fields f;
                f.host = host(port);
                f.contentType = type;
                f.token = token;
                f.target = target;
                cases << corpus.make(QStringLiteral("type %1 token %2 %3")
                                         .arg(QString::fromUtf8(type.value_or("(none)")))
                                         .arg(int(token))
                                         .arg(QString::fromUtf8(target)),
                    f);
            }
        }
    }
    for (const Body body :
        { Body::valid, Body::list, Body::empty, Body::invalidJson, Body::badUtf8, Body::deepNesting }) {
        for (const QByteArray &target : targets) {
            Fields f;
            f.host = host(port);
            f.body = body;
            f.target = target;
            cases << corpus.make(QStringLiteral("body %1 %2").arg(int(body)).arg(QString::fromUtf8(target)), f);
        }
    }
    return cases;
}

// Framing, sizes and timing, each written out.
QList<Case> framingCorpus(quint16 port)
{
    const QByteArray h = "Host: " + host(port) + "\r\n";
    const QByteArray auth
        = QByteArray("Content-Type: application/json\r\n") + kWebhookTokenHeader + ": " + kToken + "\r\n";
    // Left without its closing blank line so that each case can add its own framing headers and
    // then end the head itself.
    const QByteArray head = "POST /match_end HTTP/1.1\r\n" + h + auth;
    const auto recorded = Json { { "status", "ok" }, { "disposition", "recorded" } };
    QList<Case> cases;
    // The defaults suit refusals, which have a status and a text but no JSON and no handler call.
    const auto add = [&](const QString &name, QList<RawPiece> pieces, int status, QByteArray text = {},
                         std::optional<Json> json = std::nullopt, QString reaches = {}) {
        cases << Case { name, pieces, status, text, json, reaches };
    };
    const auto one = [](const QByteArray &bytes) { return QList<RawPiece> { { bytes, 0 } }; };
    const QByteArray tooLarge("Request body too large");

    // The JSON takes 26 bytes and is padded with spaces, which JSON allows after a value, to
    // exactly 65,536: the largest body accepted. The next case sends one byte more.
    QByteArray exact = R"({"match_id": "8100000001"})";
    exact += QByteArray(65536 - exact.size(), ' ');
    add("declared 65536, sent", one(head + "Content-Length: 65536\r\n\r\n" + exact), 200, {}, recorded,
        "ended 8100000001");
    add("declared 65537, sent", one(head + "Content-Length: 65537\r\n\r\n" + exact + ' '), 413, tooLarge);
    // No body follows, so the 413 must come from the declared length alone.
    add("declared 70000, never sent", one(head + "Content-Length: 70000\r\n\r\n"), 413, tooLarge);
    add("declared 10^15", one(head + "Content-Length: 1000000000000000\r\n\r\n{}"), 413, tooLarge);
    // Twenty nines do not fit in 64 bits, so this counts as a malformed number and gets 400. The
    // 10^15 above does fit and is merely too large.
    add("declared 20 digits", one(head + "Content-Length: 99999999999999999999\r\n\r\n{}"), 400, "Bad Request");
    const QByteArray chunkedHead = head + "Transfer-Encoding: chunked\r\n\r\n";
    // Chunk sizes are hexadecimal: d, c and 1 are 13, 12 and 1 bytes, which join into the 26-byte
    // object. The chunk boundaries fall between JSON tokens and must leave no trace.
    add("chunked in three",
        one(chunkedHead + "d\r\n{\"match_id\": \r\n" + "c\r\n\"8100000002\"\r\n" + "1\r\n}\r\n0\r\n\r\n"), 200, {},
        recorded, "ended 8100000002");
    add("chunked with extension and trailer",
        one(chunkedHead + "1a;note=1\r\n{\"match_id\": \"8100000003\"}\r\n0\r\nX-Trailer: 1\r\n\r\n"), 200, {},
        recorded, "ended 8100000003");
    // Chunks of 3e8, or 1000, bytes, none too large alone. Their sum passes 65,536 at the 66th, so
    // the limit has to apply to the running total.
    QByteArray streamed = chunkedHead;
    for (int i = 0; i < 70; ++i)
        streamed += "3e8\r\n" + QByteArray(1000, ' ') + "\r\n";
    add("chunked, 70,000 bytes streamed", one(streamed + "0\r\n\r\n"), 413, tooLarge);
    // Hexadecimal 20000 is 131,072. Only 1000 of those bytes are sent, so the refusal must rest on
    // the announced chunk size.
    add("chunked, one chunk over the cap", one(chunkedHead + "20000\r\n" + QByteArray(1000, ' ')), 413, tooLarge);
    add("chunked, huge hex size", one(chunkedHead + "FFFFFFFFFFFFFFFFFFFF\r\n"), 400, "Bad Request");
    add("chunked, bad size", one(chunkedHead + "zz\r\n{}\r\n0\r\n\r\n"), 400, "Bad Request");
    // The two data bytes are followed by XX where the line end is required.
    add("chunked, no line end after data", one(chunkedHead + "2\r\n{}XX0\r\n\r\n"), 400, "Bad Request");
    // Two framings in one request could disagree on where the body ends, so it is refused even
    // though both describe the same two bytes.
    add("length beside chunked",
        one(head + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n"), 400, "Bad Request");
    add("gzip coding", one(head + "Transfer-Encoding: gzip\r\n\r\n"), 501, "Not Implemented");
    add("two different lengths", one(head + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{} "), 400, "Bad Request");
    add("negative length", one(head + "Content-Length: -1\r\n\r\n"), 400, "Bad Request");
    add("length with letters", one(head + "Content-Length: 12abc\r\n\r\n"), 400, "Bad Request");
    add("no length, no coding", one(head + "\r\n"), 400, "Empty request body");
    add("bare line feeds", one("POST /match_end HTTP/1.1\nHost: 127.0.0.1\n\n"), 400, "Bad Request");
    // Short lines that stay far below the size of the cases that follow, so it is their number
    // that must trigger the 431.
    QByteArray flood = "GET / HTTP/1.1\r\n" + h;
    for (int i = 0; i < 100; ++i)
        flood += "X-Flood-" + QByteArray::number(i) + ": 1\r\n";
    add("100 headers", one(flood + "\r\n"), 431, "Request Header Fields Too Large");
    add("one 20 KB header", one("GET / HTTP/1.1\r\n" + h + "X-Big: " + QByteArray(20000, 'a') + "\r\n\r\n"), 431,
        "Request Header Fields Too Large");
    // The header line never ends, so the server has to answer while the head is still incomplete
    // instead of buffering on.
    add("endless header block", one("GET / HTTP/1.1\r\n" + h + "X-Big: " + QByteArray(200000, 'a')), 431,
        "Request Header Fields Too Large");
    add("request line of 5000", one("GET /" + QByteArray(5000, 'a') + " HTTP/1.1\r\n" + h + "\r\n"), 414,
        "URI Too Long");
    add("HTTP/2.0", one("GET / HTTP/2.0\r\n" + h + "\r\n"), 505, "HTTP Version Not Supported");
    add("TLS hello", one(QByteArray::fromHex("16030100a5010000a10303") + QByteArray(150, '\x01')), 0);
    // The length of 43 is given explicitly because the literal contains a NUL, at which
    // construction from a plain C string would stop. Changing the text means recounting it.
    add("NUL in a header", one(QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX: a\0b\r\n\r\n", 43)), 400,
        "Bad Request");
    // The literal is split so that the b is not read as another digit of the hexadecimal escape.
    add("control character in a header",
        one("GET / HTTP/1.1\r\n" + h
            + "X: a\x01"
              "b\r\n\r\n"),
        400, "Bad Request");
    add("two Host headers", one("GET / HTTP/1.1\r\n" + h + "Host: evil.example\r\n\r\n"), 400, "Bad Request");
    add("folded header line", one("GET / HTTP/1.1\r\n" + h + "X-A: 1\r\n continued\r\n\r\n"), 400, "Bad Request");
    add("space in a header name", one("GET / HTTP/1.1\r\n" + h + "Bad Name: 1\r\n\r\n"), 400, "Bad Request");
    add("empty request line", one("\r\n\r\n"), 400, "Bad Request");
    add("target without a slash", one("GET match_end HTTP/1.1\r\n" + h + "\r\n"), 400, "Bad Request");
    // Without a Host header the host named in the absolute target is judged. The two cases below
    // show that a loopback target is accepted that way, but does not excuse an outside Host
    // header.
    add("absolute target, outside host, no Host",
        one("POST http://evil.example/match_end HTTP/1.1\r\n" + auth + "Content-Length: 2\r\n\r\n{}"), 403,
        "Untrusted Host");
    add("absolute loopback target, no Host",
        one("POST http://127.0.0.1:" + QByteArray::number(port) + "/match_end HTTP/1.1\r\n" + auth
            + "Content-Length: 26\r\n\r\n{\"match_id\": \"8100000004\"}"),
        200, {}, recorded, "ended 8100000004");
    add("absolute loopback target, outside Host",
        one("POST http://127.0.0.1/match_end HTTP/1.1\r\nHost: evil.example\r\n" + auth
            + "Content-Length: 2\r\n\r\n{}"),
        403, "Untrusted Host");
    add("HTTP/1.0",
        one("POST /match_end HTTP/1.0\r\n" + h + auth + "Content-Length: 26\r\n\r\n{\"match_id\": \"8100000005\"}"),
        200, {}, recorded, "ended 8100000005");
    // The 100 announced bytes are never sent. The answer must follow from the head alone, not
    // after waiting for the body.
    add("text/plain answered before the body",
        one("POST /match_end HTTP/1.1\r\n" + h + "Content-Type: text/plain\r\nContent-Length: 100\r\n\r\n"), 415,
        "Content-Type must be application/json");
    // The pauses add up to 300 ms, within the rig's head limit of 800 ms.
    add("head trickled within its limit",
        { { "POST /match_end HTTP/1.1\r\n", 0 }, { h, 100 }, { auth, 100 },
            { "Content-Length: 26\r\n\r\n{\"match_id\": \"8100000006\"}", 100 } },
        200, {}, recorded, "ended 8100000006");
    // The rest of the body comes after 700 ms. This relies on the caller having set the guard's
    // body timeout below that, as hostileCorpus does with 400 ms, and the id must never reach a
    // handler.
    add("body trickled past its limit",
        { { head + "Content-Length: 26\r\n\r\n{\"match_id\"", 0 }, { ": \"8100000007\"}", 700 } }, 408,
        "Request body timeout");
    // All data has arrived, but without the closing zero-size chunk the body is not complete.
    add("chunked body that never ends", one(chunkedHead + "2\r\n{}\r\n"), 408, "Request body timeout");
    add("half-open, nothing sent", {}, 0);
    add("head never finished", one("POST /match_end HTTP/1.1\r\nHost: 127.0.0.1"), 0);
    return cases;
}

// A failed check returns from this function only, so the caller has to test
// QTest::currentTestFailed() before it goes on.
void checkAnswer(const Case &c, const RawHttpAnswer &answer)
{
    QVERIFY2(answer.connected, qPrintable(c.name));
    if (c.status == 0) {
        // A close is owed here, so any answer at all is a failure.
        QVERIFY2(!answer.answered, qPrintable(c.name + QStringLiteral(": answered ") + answer.raw.left(60)));
        return;
    }
    QVERIFY2(answer.answered, qPrintable(c.name + QStringLiteral(": no answer")));
    QVERIFY2(answer.status == c.status,
        qPrintable(c.name + QStringLiteral(": status %1, body ").arg(answer.status) + answer.body.left(200)));
    QVERIFY2(answer.headers.contains("\r\nConnection: close"), qPrintable(c.name));
    if (c.json) {
        QVERIFY2(answer.headers.contains("\r\nContent-Type: application/json"), qPrintable(c.name));
        // Compared as parsed values, so key order and spacing in the answer do not matter.
        const std::optional<Json> got = parseJson(answer.body);
        QVERIFY2(got && *got == *c.json, qPrintable(c.name + QStringLiteral(": ") + answer.body));
    } else {
        QVERIFY2(answer.body == c.text, qPrintable(c.name + QStringLiteral(": ") + answer.body));
    }
}

// Opens `count` connections from a worker while this thread's event loop
// accepts them; one in every `partialEvery` sends `partial`.
QList<int> openServed(quint16 port, int count, const QByteArray &partial, int partialEvery = 2)
{
    // The caller owns the returned sockets and must close them. Connecting on a worker leaves this
    // thread free to run the event loop that accepts the connections.
    QFuture<QList<int>> opening = QtConcurrent::run([port, count, partial, partialEvery] {
        QList<int> sockets;
        for (int i = 0; i < count; ++i) {
            const int socket = openRawSocket(port);
            // With the default of 2, the sockets at positions 1, 3, 5 and so on send the partial
            // head. With 1, the remainder is always 0 and each socket sends it.
            if (socket >= 0 && i % partialEvery == partialEvery - 1 && !partial.isEmpty())
                sendRaw(socket, partial);
            // A failed connection is kept as a negative entry, so the list always has the
            // requested length and callers can check it for -1.
            sockets << socket;
        }
        return sockets;
    });
    while (!opening.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return opening.result();
}

// The server has closed its end (an end of stream or a reset waits).
bool peerClosed(int socket)
{
    // The zero timeout makes this a probe that never waits; callers repeat it when the close may
    // take a moment.
    pollfd ready { socket, POLLIN, 0 };
    if (::poll(&ready, 1, 0) <= 0)
        return false;
    char byte;
    // Peeking leaves waiting data in place. An end of stream reads as 0 and a reset as -1, while a
    // waiting byte gives 1 and means the peer has not been seen to close.
    return ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

// Uses the GET health check, which needs no token and touches no handler, so it can be mixed into
// a test without disturbing its records.
void checkStillAnswers(ServerRig &rig, const QString &when)
{
    const RawHttpAnswer answer
        = rawExchangeServed(rig.port(), "GET / HTTP/1.1\r\nHost: " + host(rig.port()) + "\r\n\r\n");
    QVERIFY2(answer.status == 200, qPrintable(when));
}

} // namespace

// Each test builds its own ServerRig and drives the server through real sockets from the same
// thread, so requests go through helpers that keep the event loop running meanwhile. Answers are
// compared with what is owed, and the rig's lists with the handler calls that should have
// happened.
class TstWebhookServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hostileCorpus()
    {
        ServerRig rig;
        // The two body timeout cases in the framing corpus depend on this value; it also keeps
        // them well within the 3000 ms wait per exchange.
        rig.guard.setBodyTimeoutForTesting(400ms);
        rig.server.start();
        QList<Case> cases = generatedCorpus(rig.port());
        cases += framingCorpus(rig.port());
        QVERIFY(cases.size() >= 500);
        QStringList reached;
        int index = 0;
        // Strictly one after another and in order, because the duplicate answers expected for
        // /session_end depend on what was sent before.
        for (const Case &c : std::as_const(cases)) {
            const RawHttpAnswer answer = rawExchangeServed(rig.port(), c.pieces, 3000);
            checkAnswer(c, answer);
            if (QTest::currentTestFailed())
                return;
            if (!c.reaches.isEmpty())
                reached << c.reaches;
            if (++index % 100 == 0)
                checkStillAnswers(rig, QStringLiteral("during the corpus"));
        }
        // The rig records each kind of call separately, so their interleaving is lost. Both sides
        // are flattened to the same strings and sorted, which shows a missing call as well as an
        // extra one caused by a request that should have been refused.
        QStringList handled;
        for (const QString &id : std::as_const(rig.started))
            handled << QStringLiteral("started ") + id;
        for (const QString &id : std::as_const(rig.ended))
            handled << QStringLiteral("ended ") + id;
        for (int i = 0; i < rig.sessions; ++i)
            handled << QStringLiteral("session");
        reached.sort();
        handled.sort();
        QCOMPARE(handled, reached);
        checkStillAnswers(rig, QStringLiteral("after the corpus"));
        QVERIFY(rig.log.contains(QStringLiteral("[Webhook] /match_end: body not received in time")));
        qInfo("%lld requests", qlonglong(cases.size()));
    }

    void listensOnLoopbackOnly()
    {
        ServerRig rig;
        rig.server.start();
        QVERIFY(rig.server.isListening());
        // The bound port is also published in CoachPorts, and the two must agree.
        QCOMPARE(CoachPorts::current().webhook, rig.server.port());
        // From the listening socket itself, not from what was asked for.
        QTcpServer *listener = rig.server.findChild<QTcpServer *>();
        QVERIFY(listener);
        sockaddr_storage bound {};
        socklen_t length = sizeof bound;
        QCOMPARE(::getsockname(int(listener->socketDescriptor()), reinterpret_cast<sockaddr *>(&bound), &length), 0);
        // The socket must be an IPv4 one bound to the loopback address itself, not to a wildcard
        // address.
        QCOMPARE(int(bound.ss_family), AF_INET);
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&bound);
        QCOMPARE(ntohl(v4->sin_addr.s_addr), quint32(INADDR_LOOPBACK));
        QCOMPARE(int(ntohs(v4->sin_port)), rig.server.port());
        // A second start changes nothing and leaves only a debug line.
        rig.server.start();
        QCOMPARE(rig.debug.last(), QStringLiteral("Webhook server already running"));
    }

    void busyFirstPortFallsBack()
    {
        WebhookServerSettings settings = ServerRig::rigSettings();
        // Holds the first port of the range for the whole test, so the server is forced to move
        // on.
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
        settings.firstPort = squatter.serverPort();
        settings.portCount = 20;
        ServerRig rig(settings);
        rig.server.start();
        // Fallback goes upwards from the first port.
        QVERIFY(rig.server.port() > settings.firstPort);
        QCOMPARE(rig.log.last(),
            QStringLiteral("⚠ Port %1 was busy — webhook server bound to fallback port %2 (another app is holding %1).")
                .arg(settings.firstPort)
                .arg(rig.server.port()));
        QCOMPARE(rig.debug.last(), QStringLiteral("Webhook server listening on port %1").arg(rig.server.port()));
    }

    void everyPortTakenIsAStateError()
    {
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
        WebhookServerSettings settings = ServerRig::rigSettings();
        settings.firstPort = squatter.serverPort();
        settings.portCount = 1;
        ServerRig rig(settings);
        try {
            rig.server.start();
            QFAIL("bound a taken port");
        } catch (const std::runtime_error &error) {
            // With a range of one port, the first and last in the message are the same, hence the
            // repeated placeholder.
            QVERIFY(QString::fromUtf8(error.what())
                        .startsWith(QStringLiteral("Could not bind the Quorvalis webhook server on ports %1–%1. "
                                                   "Another application is holding all of them. Last error: ")
                                        .arg(settings.firstPort)));
        }
        QVERIFY(!rig.server.isListening());
        QVERIFY(rig.debug.last().startsWith(QStringLiteral("Failed to start webhook server on any port: ")));
    }

    void routesAsTabled()
    {
        ServerRig rig;
        rig.server.start();
        // An unparsable or absent answer becomes a null value, which matches none of the expected
        // objects.
        const auto post = [&](const QByteArray &path, const QByteArray &body) {
            return parseJson(rawExchangeServed(rig.port(), validPost(rig.port(), path, body)).body).value_or(Json());
        };
        // A numeric id is accepted and reaches the handler as the string "123".
        QVERIFY(post("/match_started", R"({"match_id": 123})") == (Json { { "status", "ok" } }));
        QCOMPARE(rig.started, QStringList { "123" });
        // An id made only of spaces counts as missing, and the handler is not called.
        QVERIFY(post("/match_started", R"({"match_id": "  "})")
            == (Json { { "status", "ignored" }, { "reason", "missing match_id" } }));
        QVERIFY(
            post("/match_end", R"({"match_id": 9})") == (Json { { "status", "ok" }, { "disposition", "recorded" } }));
        QVERIFY(post("/match_end", R"({"match_id": 9})")
            == (Json { { "status", "ignored" }, { "disposition", "duplicate" } }));
        // A session end does not need an object; a list is enough.
        QVERIFY(post("/session_end", "[]") == (Json { { "status", "ok" } }));
        QCOMPARE(rig.sessions, 1);
        QVERIFY(rig.debug.contains(QStringLiteral("Session ended (Dota 2 closed)")));

        rig.server.clearHandlers();
        // Uses a fresh id, since 9 was already seen and could be answered as a duplicate instead.
        QVERIFY(post("/match_end", R"({"match_id": 10})")
            == (Json { { "status", "ignored" }, { "disposition", "noHandler" } }));
        // Unlike a match end, a match start is still answered "ok" without a handler. The check
        // below confirms that nothing was recorded.
        QVERIFY(post("/match_started", R"({"match_id": 11})") == (Json { { "status", "ok" } }));
        QCOMPARE(rig.started, QStringList { "123" });
    }

    void crowdsAndHalfOpenConnections()
    {
        WebhookServerSettings settings = ServerRig::rigSettings();
        // Long enough to open the hundred connections and run the health check before the first of
        // them expires.
        settings.headTimeout = 6000ms;
        ServerRig rig(settings);
        rig.server.start();
        // Idle and half-sent connections below the cap do not stop a valid
        // request.
        const QList<int> idle = openServed(rig.port(), 100, "POST /match_end HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        QVERIFY(!idle.contains(-1));
        QTRY_COMPARE(rig.server.openConnections(), 100);
        checkStillAnswers(rig, QStringLiteral("beside 100 idle connections"));
        // The server closes them once their heads are overdue.
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.openConnections(), 0, 15000);
        for (int socket : std::as_const(idle))
            closeRawSocket(socket);

        // Far more than the cap at once: the oldest make room for the newest,
        // and the server answers again when the crowd has gone.
        const QList<int> crowd = openServed(rig.port(), 300, {});
        // Of 300 connections 128 remain, so 172 older ones have been closed to make room.
        QTRY_COMPARE(rig.server.openConnections(), 128);
        for (int socket : std::as_const(crowd))
            closeRawSocket(socket);
        QTRY_COMPARE(rig.server.openConnections(), 0);
        checkStillAnswers(rig, QStringLiteral("after the crowd"));
    }

    // A local program that keeps connections open with half a request head
    // each cannot keep the coach out: the oldest of them make room.
    void halfSentHeadsMakeRoomForTheCoach()
    {
        WebhookServerSettings settings = ServerRig::rigSettings();
        settings.headTimeout = 60s; // no place frees up by itself meanwhile
        ServerRig rig(settings);
        rig.server.start();
        const QByteArray half = "POST /match_end HTTP/1.1\r\nHost: " + host(rig.port()) + "\r\nContent-Type: appl";
        // An interval of 1 makes each of the 200 connections send the half head, so none is merely
        // idle.
        const QList<int> held = openServed(rig.port(), 200, half, 1);
        QVERIFY(!held.contains(-1));
        QTRY_COMPARE(rig.server.openConnections(), settings.maxConnections);
        // The first connection is closed and the last kept, which shows that room is made by
        // dropping the oldest and not by refusing the newest.
        QTRY_VERIFY(peerClosed(held.first()));
        QVERIFY(!peerClosed(held.last()));

        // Liveness bound: no byte of an answer for 1 s counts as none.
        const RawHttpAnswer health
            = rawExchangeServed(rig.port(), "GET / HTTP/1.1\r\nHost: " + host(rig.port()) + "\r\n\r\n", 1000);
        QCOMPARE(health.status, 200);
        const RawHttpAnswer ended
            = rawExchangeServed(rig.port(), validPost(rig.port(), "/match_end", R"({"match_id": "8200000001"})"), 1000);
        QCOMPARE(ended.status, 200);
        QVERIFY2(parseJson(ended.body) == (Json { { "status", "ok" }, { "disposition", "recorded" } }),
            ended.body.constData());
        QCOMPARE(rig.ended, QStringList { "8200000001" });

        // Nothing piles up: the closed connections' sockets are gone.
        QVERIFY(rig.server.openConnections() <= settings.maxConnections);
        // Retried because a socket object may be deleted a little later than its connection stops
        // being counted.
        QTRY_VERIFY(rig.server.findChildren<QTcpSocket *>().size() <= settings.maxConnections);
        for (int socket : std::as_const(held))
            closeRawSocket(socket);
        QTRY_COMPARE(rig.server.openConnections(), 0);
    }

    void outboxSender()
    {
        ServerRig rig;
        rig.server.start();
        // Stands for another program on loopback. It records its requests, so the test can see
        // which headers arrived and that refused endpoints were never contacted.
        LoopbackHttpServer other;
        QVERIFY(other.listen());
        other.setRoute("POST", "/match_end", ScriptedResponse::json(200, "{}"));
        other.setRoute("POST", "/session_end", ScriptedResponse::json(500, "{}"));
        QStringList log;
        QNetworkAccessManager network;
        WebhookOutboxSender sender(
            network, [&](const QString &line) { log << line; }, CoachLocalAuth::instance());
        // Runs the event loop until the send is done, as both servers live on this thread. A send
        // that yields no value within 15 s counts as failed.
        const auto send = [&](Json entry) {
            auto outcome = runUntilDone(sender.send(std::move(entry)), 15s);
            return outcome->value.value_or(WebhookOutboxSender::Result::failed);
        };
        using R = WebhookOutboxSender::Result;
        const std::string ours = "http://127.0.0.1:" + std::to_string(rig.port());
        // Our own server requires the token: delivered means it was sent.
        QCOMPARE(
            send(Json { { "endpoint", ours + "/match_end" }, { "payload", { { "match_id", "555" } } } }), R::delivered);
        QCOMPARE(rig.ended, QStringList { "555" });
        // Another port on loopback is posted to without the token.
        const std::string theirs = "http://localhost:" + std::to_string(other.port());
        QCOMPARE(send(Json { { "endpoint", theirs + "/match_end" }, { "payload", { { "match_id", "556" } } } }),
            R::delivered);
        QCOMPARE(other.requestCount(), 1);
        QVERIFY(!other.requests().first().hasHeader(kWebhookTokenHeader));
        QCOMPARE(other.requests().first().header("Content-Type"), QByteArray("application/json"));
        // The scripted 500 makes this failed, not dropped: the endpoint itself is acceptable.
        QCOMPARE(send(Json { { "endpoint", theirs + "/session_end" }, { "payload", Json::object() } }), R::failed);
        // A redirect is an answer other than 200, never a hop: the payload
        // (and the token) go nowhere else.
        other.setRoute("POST", "/match_started",
            ScriptedResponse::text(307, "").withHeader("Location", QByteArray::fromStdString(ours + "/match_end")));
        QCOMPARE(send(Json { { "endpoint", theirs + "/match_started" }, { "payload", { { "match_id", "557" } } } }),
            R::failed);
        QCOMPARE(rig.ended, QStringList { "555" });
        // An entry without a payload, and the next one without an endpoint, are reported as failed
        // and log nothing, unlike entries whose endpoint is refused.
        QCOMPARE(send(Json { { "endpoint", ours + "/match_end" } }), R::failed);
        QCOMPARE(send(Json { { "payload", Json::object() } }), R::failed);
        QVERIFY(log.isEmpty());

        // Never posted: the other server sees nothing more.
        const QList<std::string> refused { "http://10.0.0.5:18100/match_end", "http://example.com/match_end",
            theirs + "/evil", theirs + "/match_end/../admin", "https://127.0.0.1:18100/match_end",
            "http://user@127.0.0.1:" + std::to_string(other.port()) + "/match_end", "file:///etc/passwd",
            "http://127.0.0.1.evil.example/match_end", "" };
        for (const std::string &endpoint : refused)
            QCOMPARE(send(Json { { "endpoint", endpoint }, { "payload", Json::object() } }), R::dropped);
        // An endpoint that is not a string is dropped like a refused address.
        QCOMPARE(send(Json { { "endpoint", 18100 }, { "payload", Json::object() } }), R::dropped);
        // One log line for each dropped entry: nine from the list and one for the number.
        QCOMPARE(log.size(), refused.size() + 1);
        QCOMPARE(
            log.first(), QStringLiteral("[Webhook] outbox entry dropped: its endpoint is not a loopback webhook path"));
        // The three are the posts for match 556, for /session_end and for the redirect. None of
        // the refused entries added to them.
        QCOMPARE(other.requestCount(), 3);
    }
};

// A QCoreApplication is enough for the event loop that the sockets need, so the test runs without
// a display.
QTEST_GUILESS_MAIN(TstWebhookServer)
#include "tst_webhook_server.moc"
