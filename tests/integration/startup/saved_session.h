#pragma once

// A session the real binary restores at start: a token the fake backend's
// sign-in host issued, stored with its Steam id in the system keyring (under
// run_with_keyring.sh).

#include "core/services/credentials/keychain_credential_store.h"
#include "core/services/storage/storage_service.h"
#include "core/utils/clock.h"
#include "unit/auth/run_task.h"

#include <QElapsedTimer>
#include <QFile>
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

// The session the real binary restores, in the system keyring while this
// lives: the Steam id, then the token, both removed again at its end. A
// keyring that takes no first entry is missing (the caller skips, or fails
// under CI).
class KeyringSession
{
public:
    KeyringSession(const QString &steamId, const QString &token)
    {
        m_keyringMissing = bool(run(m_keyring.write(QStringLiteral("steam_id"), steamId))->error);
        m_saved = !m_keyringMissing && !run(m_keyring.write(QStringLiteral("api_key"), token))->error;
    }
    ~KeyringSession()
    {
        if (m_keyringMissing)
            return;
        run(m_keyring.remove(QStringLiteral("api_key")));
        run(m_keyring.remove(QStringLiteral("steam_id")));
    }
    KeyringSession(const KeyringSession &) = delete;
    KeyringSession &operator=(const KeyringSession &) = delete;

    bool keyringMissing() const { return m_keyringMissing; }
    // Both entries written.
    bool saved() const { return m_saved; }

private:
    KeychainCredentialStore m_keyring;
    bool m_keyringMissing = false;
    bool m_saved = false;
};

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

// A signed-in player the real binary lets through to any route: the session
// saved, a consent record on the backend, and in the app-support folder
// `support` the consent accepted and the game set up (its file in
// `gameFolder`). False when a step failed.
inline bool seedSetUpAccount(const QUrl &backend, const QString &steamId, const QString &token, const QString &support,
    const QString &gameFolder)
{
    if (!saveSession(backend, steamId, token))
        return false;
    // A consent record on the backend, so the sign-in keeps the stored consent.
    if (postJson(backend.resolved(QUrl(QStringLiteral("/consent/records"))),
            { { "telemetry_consent", false }, { "terms_of_use_version", "v1.0" },
                { "privacy_policy_version", "v1.0" } },
            token.toUtf8())
            / 100
        != 2)
        return false;
    QFile config(gameFolder + QStringLiteral("/gsi.cfg"));
    if (!config.open(QIODevice::WriteOnly) || config.write("\"Quorvalis\"\n{\n}\n") < 0)
        return false;
    config.close();
    // Consent given and the game set up, so the router keeps the route.
    StorageService storage(support, Clock::system(), nullptr);
    run(storage.initialize());
    if (!storage.isInitialized())
        return false;
    run(storage.acceptEulaForSteamId(steamId));
    run(storage.markGsiConfigured(config.fileName(), gameFolder));
    return storage.isGsiConfigured();
}

} // namespace quorvalis::test
