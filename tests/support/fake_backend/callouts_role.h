#pragma once

// The callout rules backend: GET "/callouts/rules" and the built-in override,
// conditional and custom prompt routes below it, with the rules kept per
// issued token (401 for any other). Answers can be scripted ahead: a status
// with or without a validation message, a JSON list in place of an object, a
// delay before the answer.

#include "support/fake_backend/fake_backend_role.h"
#include "support/fake_backend/sign_in_roles.h"

#include <QDir>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <deque>
#include <memory>

namespace quorvalis::test {

class CalloutsRole final : public FakeBackendRole
{
public:
    struct Answer
    {
        // 0: serve the request as usual (after the delay).
        int status = 0;
        // Answered as {"message": ...} when set.
        QString message;
        // A raw body in place of the usual one ("[]" for a list).
        QByteArray body;
        int delayMs = 0;
    };
    struct Request
    {
        QByteArray method;
        // The path exactly as it arrived, percent-encoding kept.
        QByteArray rawPath;
        QHash<QByteArray, QByteArray> headers;
        QList<QByteArray> headerOrder;
        QByteArray body;
    };

    explicit CalloutsRole(std::shared_ptr<SignInHostState> tokens);

    QString name() const override { return QStringLiteral("callouts"); }
    void install(QHttpServer &server, const QDir &fixtures) override;

    // The backend's copy of the catalog, sent with every rules reply.
    void setCatalog(QJsonObject catalog, QJsonObject factCatalog);
    // The sample player's rules from "sample_backend/callouts.json" under
    // `fixtures`: its catalog, fact catalog and the rules every signed-in
    // player starts with. False (and nothing changed) when the file is
    // missing, too large or not a rules document.
    bool useSample(const QDir &fixtures);
    // The next requests' answers, one each, in order.
    void script(std::initializer_list<Answer> answers);
    // {"builtin_overrides", "conditional_prompts", "custom_prompts"} of a token.
    QJsonObject userRules(const QString &token) const;
    const QList<Request> &requests() const { return m_requests; }

    static QJsonObject defaultCatalog();
    static QJsonObject defaultFactCatalog();

private:
    QObject m_context;
    std::shared_ptr<SignInHostState> m_tokens;
    QJsonObject m_catalog;
    QJsonObject m_factCatalog;
    QHash<QString, QJsonObject> m_rules;
    // What a token without rules of its own starts with.
    QJsonObject m_startingRules;
    std::deque<Answer> m_script;
    QList<Request> m_requests;
    int m_nextId = 1;
};

} // namespace quorvalis::test
