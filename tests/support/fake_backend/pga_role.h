#pragma once

// The statistics backend's analysis route: GET
// "/stats-api-dev/player/<Steam id>/pga/<match id>" for a token the sign-in
// host issued (401 otherwise). Each match answers as set, in process or by
// POST "/control/pga"; a match with no answer gets 404 (still analysing).
// GET "/control/pga/requests" lists every analysis request served.
//
// The control body: {"match_id": "<id>", "answer": <kind>, ...} with kind
//   "document"      "file" (a file of the documents folder) or "body" (text),
//                   with "status" (200 unless given);
//   "accepted"      202 without a body;
//   "failed"        "status" (410 unless given) with a failed document
//                   ("upper_case": true spells its status "FAILED");
//   "server_error"  500; "malformed" 200 with a cut document; "deep" 200
//                   nested 600 levels; "oversize" 200 of 40 MB;
//   "hang"          the request is held open, never answered;
//   "none"          back to the default.

#include "support/fake_backend/fake_backend_role.h"
#include "support/fake_backend/sign_in_roles.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <memory>
#include <optional>
#include <vector>

class QHttpServerResponder;

namespace quorvalis::test {

class PgaRole final : public FakeBackendRole
{
public:
    struct Answer
    {
        int status = 200;
        // Sent as JSON when not empty.
        QByteArray body;
        bool hang = false;

        static Answer document(QByteArray bytes, int status = 200) { return { status, std::move(bytes), false }; }
        static Answer accepted() { return { 202, {}, false }; }
        static Answer failed(int status, bool upperCase = false);
        static Answer serverError();
        static Answer malformed();
        static Answer deep();
        static Answer oversize();
        static Answer hanging() { return { 0, {}, true }; }
    };
    struct Request
    {
        QByteArray rawPath;
        QByteArray apiKey;
    };

    // `documents` is the folder "file" names resolve in (none when empty).
    explicit PgaRole(std::shared_ptr<SignInHostState> tokens, QString documents = {});
    ~PgaRole() override;

    QString name() const override { return QStringLiteral("pga"); }
    void install(QHttpServer &server, const QDir &fixtures) override;

    void setAnswer(const QString &matchId, Answer answer) { m_answers.insert(matchId, std::move(answer)); }
    void clearAnswer(const QString &matchId)
    {
        m_answers.remove(matchId);
        m_firstAnswers.remove(matchId);
    }
    const QList<Request> &requests() const { return m_requests; }

    // Serves each "<match id>.json" of `folder` with 200; a
    // "<match id>.1.json" beside it is that match's first answer only. The
    // number of matches served, or none when the folder holds none.
    std::optional<int> serveFolder(const QString &folder);

    // The answer a control body asks for; none (with `error`) when it names
    // no kind this role knows or a file it cannot read.
    std::optional<Answer> answerFor(const QJsonObject &control, QString &error) const;

private:
    std::shared_ptr<SignInHostState> m_tokens;
    QString m_documents;
    QHash<QString, Answer> m_answers;
    // Answered once, before the match's answer.
    QHash<QString, Answer> m_firstAnswers;
    QList<Request> m_requests;
    // Answers that never come: held open until the role goes.
    std::vector<std::shared_ptr<QHttpServerResponder>> m_held;
};

} // namespace quorvalis::test
