#pragma once

// The lessons backend's availability route: GET
// "/stats-api-dev/player/<Steam id>/pga/<match id>/visualizations/lane_lessons"
// for a token the sign-in host issued (401 otherwise). Each match answers
// as scripted; the known matches below answer one case each, any other 404.

#include "support/fake_backend/fake_backend_role.h"
#include "support/fake_backend/sign_in_roles.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QUrl>

#include <memory>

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
    };

    explicit LessonsRole(std::shared_ptr<SignInHostState> tokens);

    QString name() const override { return QStringLiteral("lessons"); }
    void install(QHttpServer &server, const QDir &fixtures) override;

    // Replaces a match's answer.
    void setAvailability(const QString &matchId, Answer answer) { m_answers.insert(matchId, std::move(answer)); }
    const QList<Request> &requests() const { return m_requests; }

    // The page URL a ready answer signs: "<base>/lessons/pages/<match
    // id>/visual.html" with the "X-Goog-*" query, dated now.
    static QUrl signedPageUrl(const QUrl &base, const QString &matchId, int expiresSeconds = 3600);

private:
    std::shared_ptr<SignInHostState> m_tokens;
    QHash<QString, Answer> m_answers;
    QList<Request> m_requests;
};

} // namespace quorvalis::test
