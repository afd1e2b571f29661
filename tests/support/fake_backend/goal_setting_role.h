#pragma once

// The goal-setting hosts: the session-summary task ("/session-summary"
// POST answers 202 with a task id; its GET answers pending a scripted number
// of times, then complete, error or 410), the game meta fallback
// ("/dota2-meta-dev/dota2-meta"), the goal-setting service ("/goal-setting",
// optionally failing first with 401 or 503) and the benchmark API
// ("/stats-api-dev/v1/benchmark/<hero>/<rank>/<role>"). Every request is
// recorded; the token is recorded as a short hash, never as sent.

#include "support/fake_backend/fake_backend_role.h"
#include "support/fake_backend/sign_in_roles.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QUrlQuery>

#include <deque>
#include <memory>

namespace quorvalis::test {

class GoalSettingRole final : public FakeBackendRole
{
public:
    enum class TaskEnd { complete, error, gone };

    struct Request
    {
        QByteArray method;
        // The path as it arrived, percent-encoding kept.
        QByteArray rawPath;
        QUrlQuery query;
        QByteArray body;
        // The first 12 hex digits of the SHA-256 of X-API-Key; empty without one.
        QByteArray apiKeyHash;
    };

    // What the next session tasks do; a task keeps the script it was made with.
    struct SessionScript
    {
        // 0 makes the submit answer with that status instead of 202.
        int submitStatus = 0;
        // A 202 body in place of {"task_id": ...} ("{}" for a missing id).
        QByteArray submitBody;
        int pendingPolls = 2;
        TaskEnd end = TaskEnd::complete;
        // The complete answer's "result"; the fixture's when empty.
        QJsonObject result;
    };

    // Tokens issued by the sign-in role are accepted; with no state, any
    // non-empty token.
    explicit GoalSettingRole(std::shared_ptr<SignInHostState> tokens = {});

    QString name() const override { return QStringLiteral("goal_setting"); }
    void install(QHttpServer &server, const QDir &fixtures) override;

    void setSessionScript(SessionScript script) { m_session = std::move(script); }
    // The next "/goal-setting" answers' statuses, one each; 200 after them.
    void scriptGoalSetting(std::initializer_list<int> statuses);
    // Status of the meta and benchmark fallbacks (200 serves the fixture).
    void setMetaStatus(int status) { m_metaStatus = status; }
    void setBenchmarkStatus(int status) { m_benchmarkStatus = status; }
    // Per role key, what "/goal-setting" answers for it.
    void setGoals(const QString &role, QJsonObject goals) { m_goals.insert(role, std::move(goals)); }

    const QList<Request> &requests() const { return m_requests; }
    // The requests whose path starts with `prefix`.
    QList<Request> requestsTo(const QByteArray &prefix) const;
    // The submitted session bodies, in order.
    QList<QByteArray> submittedSessions() const;

    static QByteArray keyHash(const QByteArray &apiKey);

private:
    struct Task
    {
        SessionScript script;
        int polls = 0;
    };
    bool accepted(const Request &request) const;

    std::shared_ptr<SignInHostState> m_tokens;
    SessionScript m_session;
    QHash<QString, Task> m_tasks;
    int m_nextTask = 1;
    std::deque<int> m_goalSettingScript;
    int m_metaStatus = 200;
    int m_benchmarkStatus = 200;
    QHash<QString, QJsonObject> m_goals;
    QJsonObject m_summaryFixture;
    QJsonObject m_metaFixture;
    QJsonObject m_benchmarkFixture;
    QList<Request> m_requests;
};

} // namespace quorvalis::test
