/*
 * Chooses the loopback ports of a coach run, creates and compares the tokens that guard its local
 * traffic, and composes the child's environment. The version text yields a webhook token policy,
 * which CoachLocalAuth::activate() stores with the launch's tokens; what the coach reports later
 * can only tighten it until the next activation. CoachPorts::current() and
 * CoachLocalAuth::instance() are shared by the whole process. buildCoachEnvironment() strips the
 * token variables, so CoachLaunchAuth::applyTo() has to run on its result, not before it.
 */
#include "core/services/coach/supervision/coach_ports.h"

#include "core/services/coach/delivery/coach_version.h"
#include "core/services/telemetry/secret_redactor.h"

#include <QDir>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>

namespace quorvalis {

namespace {

// Must stay in step with the inserts in buildCoachEnvironment(). The token variables are left out,
// so describeLaunchVariables() prints none of them even for a map that went through applyTo().
const QStringList &launchVariableNames()
{
    static const QStringList names {
        QStringLiteral("PYTHONUNBUFFERED"),
        QStringLiteral("LOGURU_LEVEL"),
        QStringLiteral("QUORVALIS_WEBHOOK_PORT"),
        QStringLiteral("QUORVALIS_COACH_HTTP_PORT"),
        QStringLiteral("QUORVALIS_GSI_PORT"),
        QStringLiteral("QUORVALIS_RUNTIME_DIR"),
        QStringLiteral("ESPEAK_DATA_PATH"),
        QStringLiteral("QUORVALIS_COACH_ENABLE_BOT_LOBBY"),
    };
    return names;
}

} // namespace

CoachPorts CoachPorts::defaults()
{
    int offset = 0;
    // Outside the harness the offset is ignored. Text that is not a number, or a number outside 0
    // to 2000, leaves it at 0; an offset of 100 gives 18200, 39244 and 19251.
    if (qEnvironmentVariable("QUORVALIS_TEST_HARNESS") == QLatin1String("1")) {
        bool valid = false;
        const int asked = qEnvironmentVariableIntValue("QUORVALIS_PORT_OFFSET_FOR_TESTING", &valid);
        if (valid && asked >= 0 && asked <= 2000)
            offset = asked;
    }
    CoachPorts ports;
    ports.webhook += offset;
    ports.coachHttp += offset;
    ports.gsi += offset;
    return ports;
}

CoachPorts &CoachPorts::current()
{
    // The environment is read once, on the first call. Callers get a mutable reference, so a port
    // changed through it is seen by all later callers.
    static CoachPorts ports = defaults();
    return ports;
}

bool PortAllocator::canBindLoopback(int port)
{
    QTcpServer server;
    server.setMaxPendingConnections(1);
    // The cast keeps only the low 16 bits, so the port must already be in range; port 0 would ask
    // the system for any free one. The answer holds only for this moment, as the socket is closed
    // again.
    const bool bound = server.listen(QHostAddress(QHostAddress::LocalHost), quint16(port));
    server.close();
    return bound;
}

int PortAllocator::findFree(int start, const BindProbe &probe)
{
    const BindProbe bind = probe ? probe : BindProbe(&PortAllocator::canBindLoopback);
    // From 18100 this tries 18100 to 18119; from 65530 only the six ports up to 65535. The
    // fallback below returns the start, so the result alone does not prove that a port is free.
    for (int port = start; port < start + kTries && port <= 65535; ++port) {
        if (bind(port))
            return port;
    }
    return start;
}

QString generateLocalToken(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // system() draws on the operating system's source, whereas global() is a deterministic
    // generator that is only seeded from it.
    QRandomGenerator *generator = QRandomGenerator::system();
    for (char &byte : bytes)
        byte = char(generator->bounded(256));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool constantTimeEquals(const QString &a, const QString &b)
{
    const QByteArray left = a.toUtf8();
    const QByteArray right = b.toUtf8();
    const qsizetype length = std::max(left.size(), right.size());
    // The lengths take part in the result because missing bytes count as 0 below: without this,
    // "ab" would equal "ab" followed by a NUL. For "abc" and "abd" the last bytes 0x63 and 0x64
    // leave 7, hence unequal.
    unsigned accumulator = unsigned(left.size() ^ right.size());
    for (qsizetype i = 0; i < length; ++i) {
        const unsigned l = i < left.size() ? quint8(left[i]) : 0u;
        const unsigned r = i < right.size() ? quint8(right[i]) : 0u;
        accumulator |= l ^ r;
    }
    return accumulator == 0 && !left.isEmpty();
}

bool isLoopbackHost(const QString &host)
{
    const QString lower = host.toLower();
    return lower == QLatin1String("127.0.0.1") || lower == QLatin1String("localhost") || lower == QLatin1String("::1")
        || lower == QLatin1String("[::1]");
}

QString webhookTokenPolicyLabel(WebhookTokenPolicy policy)
{
    switch (policy) {
    case WebhookTokenPolicy::requiredFromStart:
        return QStringLiteral("token_required");
    case WebhookTokenPolicy::compatOlderCoach:
        return QStringLiteral("tokenless_older_coach");
    case WebhookTokenPolicy::compatVersionUnknown:
        break;
    }
    return QStringLiteral("tokenless_version_unknown");
}

std::optional<QString> coachVersionCore(const std::optional<QString> &version)
{
    if (!version)
        return std::nullopt;
    // Anchored at the start only: "1.8.3-beta" gives "1.8.3", while "v1.8.3" and "1.8" give
    // nothing.
    static const QRegularExpression core(QStringLiteral("^\\s*(\\d+\\.\\d+\\.\\d+)"));
    const QRegularExpressionMatch match = core.match(*version);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

WebhookTokenPolicy webhookTokenPolicyForCoachVersion(const std::optional<QString> &version)
{
    const std::optional<QString> core = coachVersionCore(version);
    if (!core)
        return WebhookTokenPolicy::compatVersionUnknown;
    // The suffix is already cut off, so "1.8.3-beta" counts as 1.8.3 and needs the token from the
    // start; "1.8.2" does not.
    if (compareCoachVersions(*core, QStringLiteral("1.8.3")) < 0)
        return WebhookTokenPolicy::compatOlderCoach;
    return WebhookTokenPolicy::requiredFromStart;
}

// Turning an empty GSI token into none here lets applyTo() and toString() test only whether m_gsi
// is set.
CoachLaunchAuth::CoachLaunchAuth(QString controlToken, QString webhookToken, std::optional<QString> gsiAuthToken)
    : m_control(std::move(controlToken))
    , m_webhook(std::move(webhookToken))
    , m_gsi(gsiAuthToken && !gsiAuthToken->isEmpty() ? std::move(gsiAuthToken) : std::nullopt)
{ }

CoachLaunchAuth CoachLaunchAuth::generate(const std::optional<QString> &gsiAuthToken)
{
    // Two separate draws, so knowing one token tells nothing about the other.
    return CoachLaunchAuth(generateLocalToken(), generateLocalToken(), gsiAuthToken);
}

QMap<QString, QString> CoachLaunchAuth::applyTo(const QMap<QString, QString> &environment) const
{
    QMap<QString, QString> copy = environment;
    copy.insert(QLatin1String(kControlTokenVariable), m_control);
    copy.insert(QLatin1String(kWebhookTokenVariable), m_webhook);
    // The removal matters when the given map already holds a GSI token: the coach would otherwise
    // receive one that this launch does not have.
    if (m_gsi)
        copy.insert(QLatin1String(kGsiTokenVariable), *m_gsi);
    else
        copy.remove(QLatin1String(kGsiTokenVariable));
    return copy;
}

QString CoachLaunchAuth::toString() const
{
    return QStringLiteral("CoachLaunchAuth(control: <redacted>, webhook: <redacted>, gsi: %1)")
        .arg(m_gsi ? QStringLiteral("<redacted>") : QStringLiteral("none"));
}

CoachLocalAuth &CoachLocalAuth::instance()
{
    static CoachLocalAuth auth;
    return auth;
}

void CoachLocalAuth::activate(const CoachLaunchAuth &auth, WebhookTokenPolicy policy)
{
    SecretRedactor::registerSecret(auth.controlToken());
    SecretRedactor::registerSecret(auth.webhookToken());
    SecretRedactor::registerSecret(auth.gsiAuthToken());
    m_current = auth;
    m_policy = policy;
    // What the previous coach advertised or latched says nothing about the new one, so both marks
    // start afresh with each launch.
    m_advertised.reset();
    m_latched = false;
}

std::optional<QString> CoachLocalAuth::controlTokenFor(const QUrl &uri, const CoachRuntimeDir &runtimeDir) const
{
    // The host check comes first, so no token is handed out for a request that leaves this
    // machine. The port matters only for the published token; QUrl::port() is -1 when the URL
    // names none.
    if (!isLoopbackHost(uri.host()))
        return std::nullopt;
    if (m_current)
        return m_current->controlToken();
    return runtimeDir.readPublishedControlToken(uri.port());
}

void CoachLocalAuth::noteReadyBody(const QJsonValue &body)
{
    if (!body.isObject())
        return;
    // Once seen, the capability stays for the launch: a later answer without
    // it must not let tokenless webhooks back in.
    const QJsonValue capabilities = body.toObject().value(QStringLiteral("capabilities"));
    // The first object body turns "not told yet" into true or false; after that only a change to
    // true is possible.
    m_advertised = m_advertised.value_or(false)
        || (capabilities.isArray() && capabilities.toArray().contains(QStringLiteral("webhook_token")));
}

bool CoachLocalAuth::webhookTokenRequired() const
{
    // Without a launch the token is required, since no compatibility policy applies yet. Under
    // either compatibility policy it stays optional until the latch is set or the capability is
    // advertised.
    return !m_current || m_policy == WebhookTokenPolicy::requiredFromStart || m_latched || m_advertised.value_or(false);
}

bool CoachLocalAuth::latchWebhookToken()
{
    // Holds whatever the policy says, until activate() or reset() clears it.
    m_latched = true;
    return true;
}

void CoachLocalAuth::reset()
{
    *this = CoachLocalAuth();
}

QMap<QString, QString> buildCoachEnvironment(
    const QMap<QString, QString> &applicationEnvironment, const CoachEnvironmentInputs &inputs)
{
    // Works on a copy, and each insert replaces an inherited value of the same name.
    QMap<QString, QString> environment = applicationEnvironment;
    environment.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
    environment.insert(QStringLiteral("LOGURU_LEVEL"), QStringLiteral("INFO"));
    environment.insert(QStringLiteral("QUORVALIS_WEBHOOK_PORT"), QString::number(inputs.ports.webhook));
    environment.insert(QStringLiteral("QUORVALIS_COACH_HTTP_PORT"), QString::number(inputs.ports.coachHttp));
    environment.insert(QStringLiteral("QUORVALIS_GSI_PORT"), QString::number(inputs.ports.gsi));
    environment.insert(QStringLiteral("QUORVALIS_RUNTIME_DIR"), inputs.runtimeDir);
    environment.insert(QStringLiteral("ESPEAK_DATA_PATH"),
        QDir::toNativeSeparators(
            QDir(inputs.workingDirectory).filePath(QStringLiteral("_internal/espeakng_loader/espeak-ng-data"))));
    environment.insert(QStringLiteral("QUORVALIS_COACH_ENABLE_BOT_LOBBY"),
        inputs.enableBotLobby ? QStringLiteral("1") : QStringLiteral("0"));
    // A token the application inherited must not reach a coach that the
    // launch gives none (the GSI one) or other values.
    environment.remove(QLatin1String(kControlTokenVariable));
    environment.remove(QLatin1String(kWebhookTokenVariable));
    environment.remove(QLatin1String(kGsiTokenVariable));
    return environment;
}

QStringList describeLaunchVariables(const QMap<QString, QString> &environment)
{
    QStringList lines;
    // Lines follow the order of the name list, not the map's key order. A missing variable is
    // skipped; one set to empty text still gives "NAME=".
    for (const QString &name : launchVariableNames()) {
        if (environment.contains(name))
            lines << name + QLatin1Char('=') + environment.value(name);
    }
    return lines;
}

} // namespace quorvalis
