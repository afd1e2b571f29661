#pragma once

// The lessons backend's availability route: GET
// "/stats-api-dev/player/<Steam id>/pga/<match id>/visualizations/lane_lessons"
// for a token the sign-in host issued (401 otherwise). Each match answers
// as scripted; the known matches below answer one case each, any other 404.
// Requests for a lesson: POST
// "/stats-api-dev/player/<Steam id>/pga/<match id>/lessons/request", for
// issued tokens too, answered as scripted per match (202 without a body when
// nothing is). A match whose request was answered 202 then answers
// generating on the availability route for a set number of fetches, and
// ready after that.
// The signed lesson pages themselves: GET "/lessons/pages/<match
// id>/visual.html" with the "X-Goog-*" query (403 without a signature).

#include "support/fake_backend/fake_backend_role.h"
#include "support/fake_backend/sign_in_roles.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QUrl>

#include <memory>
#include <vector>

class QHttpServerResponder;

namespace quorvalis::test {

class LessonsRole final : public FakeBackendRole
{
public:
    // A complete lesson whose "visual_html" is signed now for an hour, on
    // this backend's own host.
    static inline const QString kReadyMatch = QStringLiteral("8100000001");
    // Generating, stage 2 of 4.
    static inline const QString kGeneratingMatch = QStringLiteral("8100000002");
    // 410 whose body says requestable, 1 of 3 used this month.
    static inline const QString kGoneRequestableMatch = QStringLiteral("8100000003");
    // 410 without a body.
    static inline const QString kGoneMatch = QStringLiteral("8100000004");
    static inline const QString kMissingMatch = QStringLiteral("8100000005");
    static inline const QString kServerErrorMatch = QStringLiteral("8100000006");
    // 410 whose "requests" "used" is the text "1".
    static inline const QString kTextUsedMatch = QStringLiteral("8100000007");
    // Ready; the page never finishes loading: its document stops short of
    // its announced length and one of its images never arrives.
    static inline const QString kHangingMatch = QStringLiteral("8100000008");
    // Ready; every page request is refused with 403 and an HTML body.
    static inline const QString kForbiddenMatch = QStringLiteral("8100000009");
    // Ready; the first page request is refused with 403, later ones (after
    // a fresh signed link) load.
    static inline const QString kForbiddenOnceMatch = QStringLiteral("8100000010");

    // The pages of the ready matches complete, with links (by element id):
    // "replay" to "REPLAY.HTML", "highlights" to "highlights.html", "other"
    // to the same path on "localhost" (another loopback host) and "mail" to
    // a mailto address; "newWindow" opens "REPLAY.HTML" in a new window.
    // Once loaded and on every resize the page asks for
    // "metrics.png?w=<innerWidth>&h=<innerHeight>".

    struct Answer
    {
        int status = 200;
        // Sent as JSON when not empty; "<signed>" in it becomes a fresh
        // signed page URL of the match.
        QByteArray body;
    };
    struct Request
    {
        QByteArray rawPath;
        QByteArray apiKey;
        QByteArray method = "GET";
        QByteArray body;
    };

    // The sample player's matches (tests/fixtures/sample_backend/history.json).
    // Ready.
    static inline const QString kSampleReadyMatch = QStringLiteral("8100000000");
    // Requestable, 1 of 3 used this month; a request is accepted.
    static inline const QString kSampleRequestableMatch = QStringLiteral("8099992081");
    // Generating as if just requested: ready after the set number of fetches.
    static inline const QString kSampleGeneratingMatch = QStringLiteral("8099984162");
    // Too old for a lesson (410).
    static inline const QString kSampleExpiredMatch = QStringLiteral("8099976243");
    // The sample player's finished carry analyses, one lesson case each.
    // Requestable, 0 of 3 used; a request is accepted, then the lesson is
    // generated through stages 1 to 5 and ready.
    static inline const QString kSampleCarryRequestableMatch = QStringLiteral("8099952486");
    // The demo coached session's carry match, the one analysis a new player
    // reaches from the session's end: the same case as the one above.
    static inline const QString kSampleSessionCarryMatch = QStringLiteral("7712345671");
    // Generating through stages 1 to 5, then ready.
    static inline const QString kSampleCarryGeneratingMatch = QStringLiteral("8099912891");
    // Too old for a lesson (410 with a message).
    static inline const QString kSampleCarryExpiredMatch = QStringLiteral("8099904972");
    // Requestable at its limit, 3 of 3 used; a request is refused with 429.
    static inline const QString kSampleCarryLimitMatch = QStringLiteral("8099865377");
    // Ready.
    static inline const QString kSampleCarryReadyMatch = QStringLiteral("8099857458");
    // Requestable; a request answers ready at once, and so does the
    // availability from then on.
    static inline const QString kSampleCarryReadyAtOnceMatch = QStringLiteral("8099817863");
    // Requestable; a request is refused with 403, 409, 410 and 500.
    static inline const QString kSampleCarryForbiddenMatch = QStringLiteral("8099809944");
    static inline const QString kSampleCarryNotCarryMatch = QStringLiteral("8099762430");
    static inline const QString kSampleCarryGoneMatch = QStringLiteral("8099714916");
    static inline const QString kSampleCarryServerErrorMatch = QStringLiteral("8099675321");
    // Stages of the sample generations.
    static constexpr int kSampleStages = 5;

    explicit LessonsRole(std::shared_ptr<SignInHostState> tokens);

    QString name() const override { return QStringLiteral("lessons"); }
    void install(QHttpServer &server, const QDir &fixtures) override;

    // Replaces a match's answer.
    void setAvailability(const QString &matchId, Answer answer) { m_answers.insert(matchId, std::move(answer)); }
    // Replaces a match's answer to a lesson request.
    void setRequestAnswer(const QString &matchId, Answer answer)
    {
        m_requestAnswers.insert(matchId, std::move(answer));
    }
    // Availability fetches a requested match answers generating before it
    // is ready (2 unless set).
    void setReadyAfterPolls(int polls) { m_readyAfter = polls; }
    // The same for one match, with its own stage labels.
    void setReadyAfterPolls(const QString &matchId, int polls) { m_readyAfterFor.insert(matchId, polls); }
    // Serves the lessons of the sample player's matches (above).
    void addSampleLessons();
    // Every availability and lesson request, in order.
    const QList<Request> &requests() const { return m_requests; }
    // Only the lesson requests.
    QList<Request> lessonRequests() const;
    // Everything asked of the role, in order: "availability <match>",
    // "request <match>" and "page <match>/<file>".
    QStringList order() const { return m_order; }
    // "<file>?<query>" of every page request of the match, in order.
    QStringList pageRequests(const QString &matchId) const { return m_pageRequests.value(matchId); }

    // The page URL a ready answer signs: "<base>/lessons/pages/<match
    // id>/visual.html" with the "X-Goog-*" query, dated now.
    static QUrl signedPageUrl(const QUrl &base, const QString &matchId, int expiresSeconds = 3600);

private:
    // Stage `stage` of the match's generation.
    QByteArray generatingBody(const QString &matchId, int stage) const;

    std::shared_ptr<SignInHostState> m_tokens;
    QHash<QString, Answer> m_answers;
    QHash<QString, Answer> m_requestAnswers;
    // Requested matches: availability fetches answered since.
    QHash<QString, int> m_generatingFetches;
    int m_readyAfter = 2;
    QHash<QString, int> m_readyAfterFor;
    // Matches whose request answers ready: ready from then on.
    QSet<QString> m_readyOnRequest;
    QList<Request> m_requests;
    QHash<QString, QStringList> m_pageRequests;
    QStringList m_order;
    // Answers that never come: held open until the role goes.
    std::vector<std::shared_ptr<QHttpServerResponder>> m_held;
};

} // namespace quorvalis::test
