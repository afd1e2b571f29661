#pragma once

// The coach's game-state listener as the fake runs it: the game posts its
// state as JSON with an "auth" block, and a post whose token is not the one
// the coach was started with (QUORVALIS_GSI_AUTH_TOKEN) is refused with 401.
// A coach started without a token takes every post (a cfg not migrated yet).
// Each post is one line of "fake_gsi.jsonl" in the report folder, and the
// counts are served on the control API as GET "/fake_gsi_status".

#include "scenario.h"
#include "strict_http_server.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

namespace fakecoach {

class ControlApi;

// Larger than a control request: the game sends every section it was asked for.
inline constexpr qsizetype kMaxGameStateBody = 512 * 1024;
inline constexpr int kMaxGameStateDepth = 32;

class GameStateListener : public QObject
{
public:
    GameStateListener(QByteArray expectedToken, QString logPath, QObject *parent = nullptr);

    // 127.0.0.1 only; false when the port is taken.
    bool listen(quint16 port);
    HttpReply handle(const HttpRequest &request);
    // {"valid", "refused", "unchecked", "malformed", "last_token"}.
    QJsonObject status() const;
    // Serves status() on the control API.
    void registerStatusRoute(ControlApi &api);

private:
    HttpReply record(const HttpRequest &request, const QString &verdict, int status, const QByteArray &sent,
        const QJsonObject &state);

    QByteArray m_expected;
    QString m_logPath;
    StrictHttpServer *m_server;
    int m_valid = 0;
    int m_refused = 0;
    int m_unchecked = 0;
    int m_malformed = 0;
    QJsonObject m_lastToken;
};

} // namespace fakecoach
