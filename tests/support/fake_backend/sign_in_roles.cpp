/*
 * Plays the sign-in and account host: a login hands out a token through a redirect, and that token
 * then opens signup, account deletion and the consent records. Both roles' handlers work on one
 * SignInHostState, so a token issued by one is known to the other. Control routes change what the
 * next login or a given player's signup returns. toJson and restore carry tokens, registrations
 * and records from one run to another.
 */
#include "support/fake_backend/sign_in_roles.h"

#include <QHttpServer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace quorvalis::test {

namespace {

using Status = QHttpServerResponse::StatusCode;

QHttpServerResponse json(const QJsonObject &body, Status status = Status::Ok)
{
    return QHttpServerResponse(body, status);
}

// 24 bytes make exactly 32 Base64 characters with no padding, and the URL alphabet has no '+' or
// '/', so the token can go into the callback's query unescaped.
QString freshToken()
{
    QByteArray bytes(24, Qt::Uninitialized);
    for (char &b : bytes)
        b = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return QStringLiteral("fake-") + QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

// The token of a request when the fake issued it; empty otherwise.
QString issuedToken(const SignInHostState &state, const QHttpServerRequest &request)
{
    const QString token = QString::fromUtf8(request.value("X-API-Key"));
    return state.issuedTokens.contains(token) ? token : QString();
}

QJsonObject bodyOf(const QHttpServerRequest &request)
{
    // An oversized body gives the same empty object as invalid JSON, so handlers see absent fields
    // and need no separate error path.
    if (request.body().size() > 64 * 1024)
        return {};
    return QJsonDocument::fromJson(request.body()).object();
}

} // namespace

// The callback mode and the signup scripts are left out, so they do not carry over with the saved
// state.
QJsonObject SignInHostState::toJson() const
{
    QJsonObject recordsByToken;
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        recordsByToken.insert(it.key(), it.value());
    return { { "issued_tokens", QJsonArray::fromStringList(issuedTokens.values()) },
        { "registered", QJsonArray::fromStringList(registered.values()) }, { "records", recordsByToken },
        { "next_record_id", nextRecordId } };
}

// Adds to what the state already holds instead of clearing it first; a saved record list replaces
// the one under the same token. Entries of the wrong type are skipped one by one, so the rest
// still load.
void SignInHostState::restore(const QJsonObject &saved)
{
    for (const QJsonValue &token : saved.value(QStringLiteral("issued_tokens")).toArray())
        if (token.isString() && !token.toString().isEmpty())
            issuedTokens.insert(token.toString());
    for (const QJsonValue &id : saved.value(QStringLiteral("registered")).toArray())
        if (id.isString())
            registered.insert(id.toString());
    const QJsonObject savedRecords = saved.value(QStringLiteral("records")).toObject();
    for (auto it = savedRecords.constBegin(); it != savedRecords.constEnd(); ++it)
        if (it.value().isArray())
            records.insert(it.key(), it.value().toArray());
    // Continues the numbering so that new ids do not repeat saved ones: a saved 8 makes the next
    // record "rec-8". An absent, zero or negative value becomes 1.
    nextRecordId = qMax(1, saved.value(QStringLiteral("next_record_id")).toInt(1));
}

void SignInRole::install(QHttpServer &server, const QDir &)
{
    // Each handler holds its own share of the state, so the handlers depend on the state's
    // lifetime and not on the role's.
    auto state = m_state;
    server.route(QStringLiteral("/auth/steam/login"), QHttpServerRequest::Method::Get,
        [state](const QHttpServerRequest &request) {
            const QUrlQuery query(request.url());
            QUrlQuery callback;
            // Reads the scripted mode and resets it in one step, so it affects a single login. A
            // mode that none of the tests below names acts as "ok".
            const QString mode = std::exchange(state->nextCallback, QStringLiteral("ok"));
            const QString nonce = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
            // addQueryItem expects percent-encoded text. A nonce holding "%41" goes in as "%2541"
            // and comes back unchanged; added as it is, it would be read as "A".
            if (mode != u"wrong-state")
                callback.addQueryItem(QStringLiteral("state"), QString::fromLatin1(QUrl::toPercentEncoding(nonce)));
            else
                callback.addQueryItem(QStringLiteral("state"), QStringLiteral("not-the-nonce"));
            if (mode == u"error") {
                callback.addQueryItem(QStringLiteral("error"), QStringLiteral("denied"));
                callback.addQueryItem(QStringLiteral("message"),
                    QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Steam sign-in was refused"))));
            } else {
                callback.addQueryItem(QStringLiteral("steam_id"), state->steamId);
                // The "missing" mode still sends the Steam id, so the client meets a callback that
                // lacks only its token.
                if (mode != u"missing") {
                    const QString token = freshToken();
                    // Stored before the redirect is sent, so the token is already valid when the
                    // client first uses it.
                    state->issuedTokens.insert(token);
                    callback.addQueryItem(QStringLiteral("token"), token);
                }
            }
            QUrl location(QStringLiteral("quorvalis://auth/callback"));
            location.setQuery(callback);
            // Encoded once for both uses: the Location header takes it as it is, while the link in
            // the page needs its '&' separators escaped for HTML.
            const QByteArray target = location.toString(QUrl::FullyEncoded).toUtf8();
            QHttpServerResponse response("text/html",
                "<html><body><a href=\"" + QString::fromUtf8(target).toHtmlEscaped().toUtf8()
                    + "\">Continue to Quorvalis</a></body></html>",
                Status::Found);
            response.addHeader("Location", target);
            return response;
        });
    server.route(
        QStringLiteral("/signup"), QHttpServerRequest::Method::Post, [state](const QHttpServerRequest &request) {
            // Checked ahead of the script, so even a scripted signup needs an issued token.
            if (issuedToken(*state, request).isEmpty())
                return json({ { "error", "unknown token" } }, Status::Unauthorized);
            const QString steamId = bodyOf(request).value(QStringLiteral("steam_id")).toString();
            // The script is read, not removed, so it answers every later signup for this id until
            // another replaces it. It returns early and leaves `registered` untouched.
            if (state->signupScript.contains(steamId)) {
                const QJsonObject script = state->signupScript.value(steamId);
                QHttpServerResponse response("application/json",
                    script.value(QStringLiteral("body")).toString().toUtf8(),
                    Status(script.value(QStringLiteral("status")).toInt(200)));
                const QJsonObject headers = script.value(QStringLiteral("headers")).toObject();
                for (auto it = headers.begin(); it != headers.end(); ++it)
                    response.addHeader(it.key().toUtf8(), it.value().toString().toUtf8());
                return response;
            }
            // Looked up before the insert, which would otherwise make every id seem known. The
            // first signup gives 201 and a repeat gives 409.
            const bool known = state->registered.contains(steamId);
            state->registered.insert(steamId);
            return json({ { "steam_id", steamId } }, known ? Status::Conflict : Status::Created);
        });
    server.route(QStringLiteral("/account/delete"), QHttpServerRequest::Method::Post,
        [state](const QHttpServerRequest &request) {
            const QString token = issuedToken(*state, request);
            if (token.isEmpty())
                return json({ { "error", "unknown token" } }, Status::Unauthorized);
            // Removes the signed-in player's registration and the records of this token only. The
            // token itself stays issued, and a later signup for that player gives 201 again.
            state->registered.remove(state->steamId);
            state->records.remove(token);
            return json({ { "status", "scheduled" } }, Status::Accepted);
        });
    server.route(QStringLiteral("/control/next-callback"), QHttpServerRequest::Method::Post,
        [state](const QHttpServerRequest &request) {
            // A body without a mode sets "ok", which cancels a mode still waiting for its login.
            state->nextCallback = bodyOf(request).value(QStringLiteral("mode")).toString(QStringLiteral("ok"));
            return json({});
        });
    // A token as if an earlier run's sign-in had been given it.
    server.route(QStringLiteral("/control/issue-token"), QHttpServerRequest::Method::Post,
        [state](const QHttpServerRequest &request) {
            state->issuedTokens.insert(bodyOf(request).value(QStringLiteral("token")).toString());
            return json({});
        });
    server.route(QStringLiteral("/control/signup"), QHttpServerRequest::Method::Post,
        [state](const QHttpServerRequest &request) {
            const QJsonObject script = bodyOf(request);
            // The whole body is kept under its Steam id, and the signup handler picks status,
            // headers and body text from it when it answers.
            state->signupScript.insert(script.value(QStringLiteral("steam_id")).toString(), script);
            return json({});
        });
}

void AccountRole::install(QHttpServer &server, const QDir &)
{
    auto state = m_state;
    server.route(QStringLiteral("/consent/legal-versions"), QHttpServerRequest::Method::Get,
        [state] { return json(state->legalVersions); });
    server.route(QStringLiteral("/consent/records"), QHttpServerRequest::Method::Get | QHttpServerRequest::Method::Post,
        [state](const QHttpServerRequest &request) {
            const QString token = issuedToken(*state, request);
            if (token.isEmpty())
                return json({ { "error", "unknown token" } }, Status::Unauthorized);
            // operator[] adds an empty list for a token that has none, so a first GET returns no
            // records instead of failing. The reference lets the POST below change the stored list
            // directly.
            QJsonArray &records = state->records[token];
            if (request.method() == QHttpServerRequest::Method::Get)
                return json({ { "records", records } });
            QJsonObject record = bodyOf(request);
            // One counter serves all tokens, so an id is not repeated between them or after a
            // deletion.
            const QString id = QStringLiteral("rec-%1").arg(state->nextRecordId++);
            // Set after the body is parsed, so it overrides any "_doc_id" the client sent.
            record.insert(QStringLiteral("_doc_id"), id);
            // Put at the front, so the list reads newest first.
            records.prepend(record);
            return json({ { "doc_id", id } }, Status::Created);
        });
    server.route(QStringLiteral("/consent/records/<arg>"), QHttpServerRequest::Method::Patch,
        [state](const QString &id, const QHttpServerRequest &request) {
            const QString token = issuedToken(*state, request);
            if (token.isEmpty())
                return json({ { "error", "unknown token" } }, Status::Unauthorized);
            QJsonArray &records = state->records[token];
            // Only this token's list is searched, so another token's record id gives 404 just like
            // an unknown one.
            for (qsizetype i = 0; i < records.size(); ++i) {
                QJsonObject record = records[i].toObject();
                if (record.value(QStringLiteral("_doc_id")).toString() != id)
                    continue;
                const QJsonObject changes = bodyOf(request);
                // A shallow merge: keys in the request replace stored ones whole, a null is stored
                // as null, and keys not mentioned stay. `record` is a copy, so it must be written
                // back to its index afterwards.
                for (auto it = changes.begin(); it != changes.end(); ++it)
                    record.insert(it.key(), it.value());
                records[i] = record;
                return json({});
            }
            return json({ { "error", "no such record" } }, Status::NotFound);
        });
    server.route(QStringLiteral("/posthog-mapping"), QHttpServerRequest::Method::Post,
        [state](const QHttpServerRequest &request) {
            // The token is all that is checked here; the body is neither read nor stored.
            if (issuedToken(*state, request).isEmpty())
                return json({ { "error", "unknown token" } }, Status::Unauthorized);
            return json({});
        });
}

} // namespace quorvalis::test
