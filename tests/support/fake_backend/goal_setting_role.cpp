/*
 * Answers the goal-setting, session-summary, meta and benchmark routes from scripts and fixtures
 * kept in one GoalSettingRole. Tests set the scripts, and `install` reads the fixtures once and
 * adds the routes. Each handler first passes its request through the shared `seen` step, which
 * records it and checks its token, and only then looks at its own script. A session submit stores
 * a task under a new id, and later polls of that id advance the task until it ends. `requestsTo`
 * and `submittedSessions` read the same record afterwards, refused requests included.
 */
#include "support/fake_backend/goal_setting_role.h"

#include "support/fake_backend/route_helpers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHttpServer>
#include <QJsonArray>
#include <QJsonDocument>

namespace quorvalis::test {

namespace {

using Status = QHttpServerResponse::StatusCode;

QHttpServerResponse json(const QJsonObject &object, int status = 200)
{
    return QHttpServerResponse(object, static_cast<Status>(status));
}

QHttpServerResponse failure(int status)
{
    return json({ { "detail", QStringLiteral("scripted %1").arg(status) } }, status);
}

} // namespace

GoalSettingRole::GoalSettingRole(std::shared_ptr<SignInHostState> tokens) : m_tokens(std::move(tokens))
{ }

// An empty key has to stay empty: SHA-256 of no bytes is a normal digest, so a request without a
// token would otherwise carry a hash and pass the check in `accepted`.
QByteArray GoalSettingRole::keyHash(const QByteArray &apiKey)
{
    if (apiKey.isEmpty())
        return {};
    return QCryptographicHash::hash(apiKey, QCryptographicHash::Sha256).toHex().left(12);
}

// Appends to what is still queued, so two calls run one after the other.
void GoalSettingRole::scriptGoalSetting(std::initializer_list<int> statuses)
{
    for (int status : statuses)
        m_goalSettingScript.push_back(status);
}

// Matches by plain prefix: "/session-summary" finds the submits and also the polls such as
// "/session-summary/task-1".
QList<GoalSettingRole::Request> GoalSettingRole::requestsTo(const QByteArray &prefix) const
{
    QList<Request> found;
    for (const Request &request : m_requests) {
        if (request.rawPath.startsWith(prefix))
            found << request;
    }
    return found;
}

QList<QByteArray> GoalSettingRole::submittedSessions() const
{
    QList<QByteArray> bodies;
    for (const Request &request : m_requests) {
        // The exact path leaves the polls out. Bodies refused with 401 or 422 are still listed,
        // since recording comes before those checks.
        if (request.method == "POST" && request.rawPath == "/session-summary")
            bodies << request.body;
    }
    return bodies;
}

bool GoalSettingRole::accepted(const Request &request) const
{
    // Comes before the check for a missing state, so that a request without a token is refused in
    // both modes.
    if (request.apiKeyHash.isEmpty())
        return false;
    if (!m_tokens)
        return true;
    // The recorded request holds only the hash, so each issued token is hashed the same way to
    // compare. The list is read anew for each request, so tokens issued after `install` count too.
    for (const QString &token : m_tokens->issuedTokens) {
        if (keyHash(token.toUtf8()) == request.apiKeyHash)
            return true;
    }
    return false;
}

// The handlers keep a bare `this`, so the role has to live for as long as the server can call
// them.
void GoalSettingRole::install(QHttpServer &server, const QDir &fixtures)
{
    const QDir folder(fixtures.filePath(QStringLiteral("sample_backend")));
    m_summaryFixture = readFixtureObject(folder, QStringLiteral("session_summary.json"));
    m_metaFixture = readFixtureObject(folder, QStringLiteral("meta_fallback.json"));
    m_benchmarkFixture = readFixtureObject(folder, QStringLiteral("benchmark_fallback.json"));

    // Records the request and answers 401 for a token this host did not issue.
    const auto seen = [this](const QHttpServerRequest &request) -> std::optional<QHttpServerResponse> {
        Request recorded { requestMethodName(request.method()), request.url().path(QUrl::FullyEncoded).toLatin1(),
            QUrlQuery(request.url()), request.body(), keyHash(request.value("X-API-Key")) };
        // Recorded before the token check, so tests can also see the requests that got 401.
        m_requests << recorded;
        if (!accepted(recorded))
            return failure(401);
        return std::nullopt;
    };

    server.route(QStringLiteral("/session-summary"), QHttpServerRequest::Method::Post,
        [this, seen](const QHttpServerRequest &request) {
            // A response can be moved but not copied, hence the move out of the optional.
            if (auto refused = seen(request))
                return std::move(*refused);
            const QJsonDocument body = QJsonDocument::fromJson(request.body());
            // Takes 1 to 20 sessions: an empty array or one of 21 gets 422. Text that is not JSON
            // parses to a null document, which is not an array, and gets 422 as well.
            if (!body.isArray() || body.array().isEmpty() || body.array().size() > 20)
                return failure(422);
            if (m_session.submitStatus != 0)
                return failure(m_session.submitStatus);
            const QString id = QStringLiteral("task-%1").arg(m_nextTask++);
            // The script is copied into the task, so a later `setSessionScript` changes new tasks
            // only. The task exists even when `submitBody` below hides its id from the client.
            m_tasks.insert(id, Task { m_session, 0 });
            if (!m_session.submitBody.isEmpty())
                return QHttpServerResponse("application/json", m_session.submitBody, Status::Accepted);
            return json({ { "task_id", id }, { "status", "pending" } }, 202);
        });

    server.route(QStringLiteral("/session-summary/<arg>"), QHttpServerRequest::Method::Get,
        [this, seen](const QString &id, const QHttpServerRequest &request) {
            if (auto refused = seen(request))
                return std::move(*refused);
            const auto task = m_tasks.find(id);
            if (task == m_tasks.end())
                return failure(404);
            // Counts the poll while comparing: with `pendingPolls` 2, the polls seeing 0 and 1
            // answer pending and the third goes on to the task's end. With 0 the first poll ends
            // it.
            if (task->polls++ < task->script.pendingPolls)
                return json({ { "task_id", id }, { "status", "pending" } });
            switch (task->script.end) {
            case TaskEnd::gone:
                // The task is forgotten with its 410, so the next poll of the same id gets 404. A
                // task that ends in error or complete stays and repeats its answer.
                m_tasks.erase(task);
                return failure(410);
            case TaskEnd::error:
                return json({ { "task_id", id }, { "status", "error" }, { "error", "summary model unavailable" } });
            case TaskEnd::complete:
                break;
            }
            QJsonObject result = task->script.result.isEmpty() ? m_summaryFixture : task->script.result;
            return json({ { "task_id", id }, { "status", "complete" }, { "result", result } });
        });

    server.route(QStringLiteral("/dota2-meta-dev/dota2-meta"), QHttpServerRequest::Method::Get,
        [this, seen](const QHttpServerRequest &request) {
            if (auto refused = seen(request))
                return std::move(*refused);
            if (m_metaStatus != 200)
                return failure(m_metaStatus);
            // Works on a copy, so one request's role does not stay in the fixture. Without the
            // parameter the value is an empty string.
            QJsonObject meta = m_metaFixture;
            meta.insert(QStringLiteral("selected_role"),
                QUrlQuery(request.url()).queryItemValue(QStringLiteral("selected_role")));
            return json(meta);
        });

    server.route(QStringLiteral("/goal-setting"), QHttpServerRequest::Method::Post,
        [this, seen](const QHttpServerRequest &request) {
            if (auto refused = seen(request))
                return std::move(*refused);
            // Reached only with an accepted token, so a 401 from `seen` uses up no entry. A script
            // of 503, 200 fails the first call and serves goals on the second; a scripted 200
            // takes its turn like any other.
            if (!m_goalSettingScript.empty()) {
                const int status = m_goalSettingScript.front();
                m_goalSettingScript.pop_front();
                if (status != 200)
                    return failure(status);
            }
            const QUrlQuery query(request.url());
            QJsonObject goals;
            // "roles" may be repeated, one goal set for each. Naming a role twice gives one entry,
            // as the role is the object's key, and naming none gives empty "goals".
            for (const QString &role : query.allQueryItemValues(QStringLiteral("roles"))) {
                goals.insert(role,
                    m_goals.value(role,
                        QJsonObject {
                            { "focus_areas", QJsonArray { QStringLiteral("Farm efficiency as %1").arg(role) } },
                            { "games_analyzed", 12 }, { "personalized", true } }));
            }
            return json({ { "goals", goals }, { "steam_id", query.queryItemValue(QStringLiteral("steam_id")) },
                { "success", true } });
        });

    // The three path parts are only needed for the route to match; every combination gets the same
    // fixture.
    server.route(QStringLiteral("/stats-api-dev/v1/benchmark/<arg>/<arg>/<arg>"), QHttpServerRequest::Method::Get,
        [this, seen](const QString &, const QString &, const QString &, const QHttpServerRequest &request) {
            if (auto refused = seen(request))
                return std::move(*refused);
            if (m_benchmarkStatus != 200)
                return failure(m_benchmarkStatus);
            return json(m_benchmarkFixture);
        });
}

} // namespace quorvalis::test
