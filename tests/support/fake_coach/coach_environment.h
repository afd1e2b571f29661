#pragma once

// What the fake coach takes from its environment, and the report of it that
// the tests read. Tokens are reported by length and SHA-256, never by value.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace fakecoach {

// Every variable the application sets for the coach.
inline constexpr const char *kCoachVariables[]
    = { "PYTHONUNBUFFERED", "LOGURU_LEVEL", "QUORVALIS_WEBHOOK_PORT", "QUORVALIS_COACH_HTTP_PORT", "QUORVALIS_GSI_PORT",
          "QUORVALIS_RUNTIME_DIR", "ESPEAK_DATA_PATH", "QUORVALIS_COACH_ENABLE_BOT_LOBBY",
          "QUORVALIS_COACH_CONTROL_TOKEN", "QUORVALIS_APP_WEBHOOK_TOKEN", "QUORVALIS_GSI_AUTH_TOKEN" };
inline constexpr const char *kTokenVariables[]
    = { "QUORVALIS_COACH_CONTROL_TOKEN", "QUORVALIS_APP_WEBHOOK_TOKEN", "QUORVALIS_GSI_AUTH_TOKEN" };

struct CoachEnvironment
{
    quint16 httpPort = 0;
    quint16 webhookPort = 0;
    quint16 gsiPort = 0;
    QString runtimeDir;
    QByteArray controlToken;
    QByteArray webhookToken;
    QByteArray gsiToken;

    static CoachEnvironment read();

    // "variables": name -> value (tokens as {"length", "sha256"}), for each
    // coach variable that is set and for each of `alsoRecord`; "missing": the
    // coach variables that are not set.
    QJsonObject report(const QStringList &alsoRecord) const;
};

QJsonObject tokenFingerprint(const QByteArray &token);

} // namespace fakecoach
