#pragma once

// The three loopback ports of a coach run, the per-launch secrets that the
// application and the coach exchange, and the environment the coach is
// started with.

#include "core/services/coach/supervision/runtime_directory.h"

#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quorvalis {

// The ports of the current run. They keep the last run's values after the
// coach stops: the next start clears leftovers on them.
struct CoachPorts
{
    static constexpr int kDefaultWebhook = 18100;
    static constexpr int kDefaultCoachHttp = 39144;
    static constexpr int kDefaultGsi = 19151;

    int webhook = kDefaultWebhook;
    int coachHttp = kDefaultCoachHttp;
    int gsi = kDefaultGsi;

    // Where each search starts. A run of the automated test harness
    // (QUORVALIS_TEST_HARNESS=1) may move all three by one offset, 0 to
    // 2000, given in QUORVALIS_PORT_OFFSET_FOR_TESTING: suites that run side
    // by side then search ranges of their own, and never race each other
    // for a port between a search and the coach's bind.
    static CoachPorts defaults();
    static CoachPorts &current();
    QString coachBaseUrl() const { return QStringLiteral("http://localhost:%1").arg(coachHttp); }
};

class PortAllocator
{
public:
    static constexpr int kTries = 20;
    // Whether 127.0.0.1:port can be bound right now; the default binds and
    // closes a listening socket.
    using BindProbe = std::function<bool(int port)>;

    // The first of `start`..`start + 19` (not past 65535) that can be bound,
    // released again at once; `start` itself when none can.
    static int findFree(int start, const BindProbe &probe = {});
    static bool canBindLoopback(int port);
};

// `bytes` (16 by default) from the operating system's secure generator as
// URL-safe base64 without padding: 22 characters of A-Z, a-z, 0-9, "-" and "_"
// for 16 bytes.
QString generateLocalToken(int bytes = 16);
// Compares every byte whatever the first difference; two empty texts are not
// equal.
bool constantTimeEquals(const QString &a, const QString &b);
// "127.0.0.1", "localhost", "::1" or "[::1]", in any case; nothing else.
bool isLoopbackHost(const QString &host);

enum class WebhookTokenPolicy { requiredFromStart, compatOlderCoach, compatVersionUnknown };
QString webhookTokenPolicyLabel(WebhookTokenPolicy policy);
// The leading x.y.z of a version text, after optional white space.
std::optional<QString> coachVersionCore(const std::optional<QString> &version);
WebhookTokenPolicy webhookTokenPolicyForCoachVersion(const std::optional<QString> &version);

inline constexpr auto kControlTokenVariable = "QUORVALIS_COACH_CONTROL_TOKEN";
inline constexpr auto kWebhookTokenVariable = "QUORVALIS_APP_WEBHOOK_TOKEN";
inline constexpr auto kGsiTokenVariable = "QUORVALIS_GSI_AUTH_TOKEN";

class CoachLaunchAuth
{
public:
    CoachLaunchAuth(QString controlToken, QString webhookToken, std::optional<QString> gsiAuthToken);

    // Fresh control and webhook tokens; an empty GSI token counts as none.
    static CoachLaunchAuth generate(const std::optional<QString> &gsiAuthToken);

    const QString &controlToken() const { return m_control; }
    const QString &webhookToken() const { return m_webhook; }
    const std::optional<QString> &gsiAuthToken() const { return m_gsi; }

    // A copy with the three token variables set (the GSI one removed when
    // there is none); the given map is untouched.
    QMap<QString, QString> applyTo(const QMap<QString, QString> &environment) const;
    // Never shows a token.
    QString toString() const;

private:
    QString m_control;
    QString m_webhook;
    std::optional<QString> m_gsi;
};

// The tokens of the latest launch and what the running coach told about the
// webhook token.
class CoachLocalAuth
{
public:
    static CoachLocalAuth &instance();

    // Also registers the launch's tokens with the secret redactor, so a token
    // the coach echoes is masked in every log.
    void activate(const CoachLaunchAuth &auth, WebhookTokenPolicy policy);
    const std::optional<CoachLaunchAuth> &current() const { return m_current; }
    WebhookTokenPolicy policy() const { return m_policy; }

    // None for any host that is not loopback; otherwise the launch's token,
    // or the one a running coach published in the runtime directory.
    std::optional<QString> controlTokenFor(const QUrl &uri, const CoachRuntimeDir &runtimeDir) const;
    // Remembers whether a "/ready" or "/watcher_status" body lists the
    // "webhook_token" capability; bodies that are not objects change nothing.
    void noteReadyBody(const QJsonValue &body);
    bool webhookTokenRequired() const;
    bool latchWebhookToken();

    // Back to the state before the first launch (tests).
    void reset();

private:
    std::optional<CoachLaunchAuth> m_current;
    WebhookTokenPolicy m_policy = WebhookTokenPolicy::compatVersionUnknown;
    std::optional<bool> m_advertised;
    bool m_latched = false;
};

struct CoachEnvironmentInputs
{
    CoachPorts ports;
    QString runtimeDir;
    // The coach executable's folder.
    QString workingDirectory;
    bool enableBotLobby = false;
};

// The application's environment plus the launch variables, without the
// token variables (they are added only at the spawn, so no printed map holds
// them).
QMap<QString, QString> buildCoachEnvironment(
    const QMap<QString, QString> &applicationEnvironment, const CoachEnvironmentInputs &inputs);
// The variables buildCoachEnvironment sets, as "NAME=value" for the debug line.
QStringList describeLaunchVariables(const QMap<QString, QString> &environment);

} // namespace quorvalis
