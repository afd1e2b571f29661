/*
 * Judges each post in handle(), which parses the body, compares the token and raises exactly one
 * of four counters. It then passes the verdict to record(), which writes the log line and builds
 * the HTTP reply from the same values. The counters and the last token seen are kept in memory and
 * read by status() whenever the control API asks.
 */
#include "game_state_listener.h"

#include "coach_environment.h"
#include "coach_files.h"
#include "control_api.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace fakecoach {

GameStateListener::GameStateListener(QByteArray expectedToken, QString logPath, QObject *parent)
    : QObject(parent), m_expected(std::move(expectedToken)), m_logPath(std::move(logPath))
{
    HttpLimits limits;
    limits.maxBody = kMaxGameStateBody;
    m_server = new StrictHttpServer([this](const HttpRequest &request) { return handle(request); }, limits, this);
}

bool GameStateListener::listen(quint16 port)
{
    return m_server->listen(port);
}

HttpReply GameStateListener::handle(const HttpRequest &request)
{
    // Anything but a POST gets a plain 200 and leaves no trace in the log or the counters.
    if (request.method != "POST")
        return HttpReply::json(200, R"({"status": "ok"})");
    QJsonParseError error;
    // Depth is checked before the parser runs. A body that is too deep leaves `error` at NoError,
    // so the null document is what marks it as malformed below.
    const QJsonDocument document = jsonDepthWithin(request.body, kMaxGameStateDepth)
        ? QJsonDocument::fromJson(request.body, &error)
        : QJsonDocument();
    if (document.isNull() || error.error != QJsonParseError::NoError || !document.isObject()) {
        ++m_malformed;
        return record(request, QStringLiteral("malformed"), 400, {}, {});
    }
    const QJsonObject state = document.object();
    const QJsonValue auth = state.value(QLatin1String("auth"));
    const QJsonValue token = auth.toObject().value(QLatin1String("token"));
    const QByteArray sent = token.isString() ? token.toString().toUtf8() : QByteArray();
    // Without an expected token even a post that carries one is accepted, but its token is still
    // passed on for the log.
    if (m_expected.isEmpty()) {
        ++m_unchecked;
        return record(request, QStringLiteral("not_required"), 200, sent, state);
    }
    // A token that is not text, such as the number 5, counts as missing, not wrong.
    if (!token.isString()) {
        ++m_refused;
        return record(request, QStringLiteral("missing"), 401, sent, state);
    }
    if (!constantTimeEquals(sent, m_expected)) {
        ++m_refused;
        return record(request, QStringLiteral("wrong"), 401, sent, state);
    }
    ++m_valid;
    return record(request, QStringLiteral("ok"), 200, sent, state);
}

HttpReply GameStateListener::record(
    const HttpRequest &request, const QString &verdict, int status, const QByteArray &sent, const QJsonObject &state)
{
    QJsonObject entry { { "t", nowSeconds() }, { "path", QString::fromUtf8(request.path.left(256)) },
        { "token", verdict }, { "status", status }, { "bytes", int(request.body.size()) } };
    // Refused tokens are remembered too. A post without one keeps the earlier m_lastToken, so
    // status() may describe an older post than the latest.
    if (!sent.isEmpty()) {
        m_lastToken = tokenFingerprint(sent);
        entry.insert("sent", m_lastToken);
    }
    QJsonArray sections;
    // Only section names are logged, at most 32 of them and 64 characters each, which bounds the
    // line however large the state is.
    for (auto it = state.begin(); it != state.end() && sections.size() < 32; ++it)
        sections.append(it.key().left(64));
    entry.insert("sections", sections);
    appendJsonLine(m_logPath, entry);
    // The verdict is spliced in without JSON escaping, which works because handle() passes only
    // fixed plain words. A wrong token gives {"detail": "wrong"}.
    return HttpReply::json(
        status, status == 200 ? R"({"status": "ok"})" : QByteArray(R"({"detail": ")") + verdict.toLatin1() + "\"}");
}

QJsonObject GameStateListener::status() const
{
    return { { "valid", m_valid }, { "refused", m_refused }, { "unchecked", m_unchecked }, { "malformed", m_malformed },
        { "last_token", m_lastToken.isEmpty() ? QJsonValue() : m_lastToken } };
}

void GameStateListener::registerStatusRoute(ControlApi &api)
{
    // The handler keeps `this`, so the listener must live as long as the API can call the route.
    api.addRoute("/fake_gsi_status", "GET", [this](const HttpRequest &, const QJsonObject &) {
        return HttpReply::json(200, QJsonDocument(status()).toJson(QJsonDocument::Compact));
    });
}

} // namespace fakecoach
