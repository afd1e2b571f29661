#pragma once

// The statistics host of the local sample setup: the sample player from the
// "sample_backend" fixtures, for tokens the sign-in role issued (401
// otherwise) and the signed-in Steam id (404 for any other player):
//   GET "/stats-api-dev/player/<Steam id>"            the profile, its trend cut
//       to "match_limit" (20 unless given), its photo a full URL of this
//       host's "/avatars/player.png";
//   GET "/stats-api-dev/player/<Steam id>/history"    a page of "limit" (20)
//       matches from "offset" (0);
//   GET "/stats-api-dev/player/<Steam id>/minigoals"  the mini goals.
// Plus the analytics and error-report ingest routes, which accept and drop
// what they are sent.
//
// Each of the three routes can be told to answer otherwise for its next
// requests, then normally again: POST "/control/player"
//   {"route": "profile" | "history" | "minigoals", "answers": [<answer>...],
//    "repeat_last": false}
// where an answer is "200" (the normal answer), another status from 400 to
// 599 (that status with a short JSON error), "null" (200 with a JSON null
// body), "malformed" (200 with the normal body cut in half), "deep" (200
// nested 600 levels), "hostile" (the profile route only: 200 with
// `hostileProfile`, whatever "match_limit" asks) or "hang" (never answered;
// the request stays open until the client gives up). With "repeat_last" the last answer stays for every
// later request; an empty list is back to normal at once.
// GET "/control/player/requests" lists every request to the three routes:
//   {"requests": [{"route", "path" (with its query), "api_key"}]}.

#include "support/fake_backend/fake_backend_role.h"
#include "support/fake_backend/sign_in_roles.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QHttpServerRequest;
class QHttpServerResponder;

namespace quorvalis::test {

class SamplePlayerRole final : public FakeBackendRole
{
public:
    enum class Route { profile, history, miniGoals };
    struct Answer
    {
        enum class Kind { normal, status, null, malformed, deep, hostile, hang };
        Kind kind = Kind::normal;
        // For `status`.
        int status = 200;

        // The answer a control text names; none for a text it does not know.
        static std::optional<Answer> named(const QString &name);
    };
    struct Request
    {
        Route route = Route::profile;
        QByteArray pathWithQuery;
        QByteArray apiKey;
    };

    explicit SamplePlayerRole(std::shared_ptr<SignInHostState> state);
    ~SamplePlayerRole() override;

    QString name() const override { return QStringLiteral("sample"); }
    void install(QHttpServer &server, const QDir &fixtures) override;

    // The next requests to `route` get these answers, one each, then the
    // normal one (or, with `repeatLast`, the last of them for good).
    void setAnswers(Route route, QList<Answer> answers, bool repeatLast = false);
    const QList<Request> &requests() const { return m_requests; }
    static QString routeName(Route route);

    // The sample profile at the limits of what its reader takes: 1e300,
    // -1e300 and -0 in turn in its scores, win rates, net worths and GPMs,
    // texts of `kHostileTextLength` characters (the player's name, the
    // streak, the heroes' names and K/D/A), `kHostileTrends` trend matches,
    // every fourth of them with null values; the sample's photo as it is.
    // Well within the application's reply cap for the profile.
    static constexpr int kHostileTextLength = 100000;
    static constexpr int kHostileTrends = 10000;
    static QByteArray hostileProfile(const QJsonObject &sample);

private:
    struct Script
    {
        QList<Answer> answers;
        bool repeatLast = false;
    };

    Answer nextAnswer(Route route);
    void serve(
        Route route, const QString &steamId, const QHttpServerRequest &request, QHttpServerResponder &&responder);
    QByteArray normalBody(Route route, const QString &steamId, const QHttpServerRequest &request, int &status) const;

    std::shared_ptr<SignInHostState> m_state;
    QJsonObject m_profile;
    QJsonObject m_history;
    QJsonObject m_miniGoals;
    std::array<Script, 3> m_scripts;
    QList<Request> m_requests;
    // Answers that never come: held open until the role goes.
    std::vector<std::shared_ptr<QHttpServerResponder>> m_held;
};

} // namespace quorvalis::test
