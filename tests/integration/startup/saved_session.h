#pragma once

// A session the real binary restores at start: a token the fake backend's
// sign-in host issued, stored with its Steam id in the system keyring (under
// run_with_keyring.sh).

#include "core/services/credentials/keychain_credential_store.h"
#include "unit/auth/run_task.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <memory>

namespace quorvalis::test {

// POSTs `body` to `url` on loopback; the reply's status, 0 without one.
inline int postJson(const QUrl &url, const QJsonObject &body, const QByteArray &apiKey = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!apiKey.isEmpty())
        request.setRawHeader("X-API-Key", apiKey);
    std::unique_ptr<QNetworkReply> reply(manager.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    QElapsedTimer timer;
    timer.start();
    while (!reply->isFinished() && timer.elapsed() < 10000)
        QTest::qWait(20);
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Issues `token` at the fake backend and stores it with `steamId`; false
// when either step failed.
inline bool saveSession(const QUrl &backend, const QString &steamId, const QString &token)
{
    if (postJson(backend.resolved(QUrl(QStringLiteral("/control/issue-token"))), { { "token", token } }) / 100 != 2)
        return false;
    KeychainCredentialStore keyring;
    return !run(keyring.write(QStringLiteral("steam_id"), steamId))->error
        && !run(keyring.write(QStringLiteral("api_key"), token))->error;
}

} // namespace quorvalis::test
