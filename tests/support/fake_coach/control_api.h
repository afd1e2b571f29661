#pragma once

// The coach's control API as the fake answers it: the token check on every
// request, plausible default replies for each endpoint the application calls,
// and per-path replies (or sequences of replies) from the scenario's "routes".

#include "coach_environment.h"
#include "scenario.h"
#include "strict_http_server.h"

#include <QHash>
#include <QJsonObject>

#include <functional>

namespace fakecoach {

class ControlApi
{
public:
    ControlApi(const Scenario &scenario, const CoachEnvironment &env, QString requestLogPath, QString version);

    HttpReply handle(const HttpRequest &request);
    void setReady(bool ready) { m_ready = ready; }

    // A route kept in its own file: answered after the token, method and
    // body checks, unless the scenario's "routes" script the path.
    using Route = std::function<HttpReply(const HttpRequest &request, const QJsonObject &body)>;
    void addRoute(const QByteArray &path, const QByteArray &method, Route route);

    // Run after the "/stop" reply went out, when the scenario lets "/stop" end
    // the coach; and after a patch reply that says "restarting".
    std::function<void()> onStop;
    std::function<void()> onRestart;

private:
    HttpReply route(const HttpRequest &request, const QJsonObject &body);
    HttpReply scripted(const QByteArray &path);
    void record(const HttpRequest &request, const QString &tokenState, int status) const;

    const Scenario &m_scenario;
    CoachEnvironment m_env;
    QString m_requestLogPath;
    QString m_version;
    QHash<QByteArray, int> m_calls;
    QHash<QByteArray, QPair<QByteArray, Route>> m_added;
    bool m_ready = false;
    QJsonObject m_player;
    QString m_voice = QStringLiteral("af_heart");
    int m_volume = 80;
    bool m_tts = true;
};

bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

} // namespace fakecoach
