/*
 * Runs one HTTP server on a loopback address and composes it from roles that each register their
 * own routes. The backend owns both the server and the roles, logs each request it answers, and
 * builds the URL clients should use. Roles are added first, then useTls if wanted, then listen;
 * baseUrl is meaningful after that.
 */
#include "support/fake_backend/fake_backend.h"

#include "support/fake_backend/avatar_role.h"
#include "support/fake_backend/benchmark_storage_role.h"
#include "support/fake_backend/callouts_role.h"
#include "support/fake_backend/diagnostics_role.h"
#include "support/fake_backend/goal_setting_role.h"
#include "support/fake_backend/lessons_role.h"
#include "support/fake_backend/pga_role.h"
#include "support/fake_backend/public_check_role.h"
#include "support/fake_backend/route_helpers.h"
#include "support/fake_backend/sample_player_role.h"
#include "support/fake_backend/sign_in_roles.h"
#include "support/fake_backend/static_shared_data_role.h"
#include "support/fake_backend/webview_bootstrapper_role.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QHttpServer>
#include <QSslCertificate>
#include <QSslKey>

namespace quorvalis::test {

namespace { } // namespace

FakeBackend::FakeBackend(QString fixturesDir, QObject *parent)
    : QObject(parent), m_fixtures(std::move(fixturesDir)), m_server(std::make_unique<QHttpServer>())
{
    // Runs once a handler has produced its response, so a request is logged when answered, not
    // when it arrives. The log entry is method and path, as in "GET /callouts/rules", without the
    // query. The response cannot be copied, hence the move back to the server.
    m_server->afterRequest([this](QHttpServerResponse &&response, const QHttpServerRequest &request) {
        m_log << QString::fromLatin1(requestMethodName(request.method())) + u' ' + request.url().path();
        if (m_served)
            m_served();
        return std::move(response);
    });
}

// Defined here, where QHttpServer is a complete type, as unique_ptr needs to destroy it.
FakeBackend::~FakeBackend() = default;

QString FakeBackend::defaultFixturesDir()
{
    return QStringLiteral(QUORVALIS_FIXTURES_DIR);
}

// The roles that deal with signed-in players share one SignInHostState, so they work from the same
// sign-in state. A caller that passes its own can keep a reference to it; null gets a fresh one.
std::unique_ptr<FakeBackend> FakeBackend::withAllRoles(
    const QString &fixturesDir, std::shared_ptr<SignInHostState> signInHost)
{
    auto backend = std::make_unique<FakeBackend>(fixturesDir);
    backend->addRole(std::make_unique<StaticSharedDataRole>());
    backend->addRole(std::make_unique<DiagnosticsRole>());
    backend->addRole(std::make_unique<AvatarRole>());
    // Has to happen before the first role below takes the pointer, or that role would hold null.
    if (!signInHost)
        signInHost = std::make_shared<SignInHostState>();
    backend->addRole(std::make_unique<SignInRole>(signInHost));
    backend->addRole(std::make_unique<AccountRole>(signInHost));
    backend->addRole(std::make_unique<SamplePlayerRole>(signInHost));
    // Kept in a local because addRole takes ownership, so the sample has to be loaded before the
    // move. A false result is ignored: the role then stays as constructed.
    auto callouts = std::make_unique<CalloutsRole>(signInHost);
    // The sample player's callouts when the fixtures have them.
    callouts->useSample(QDir(fixturesDir));
    backend->addRole(std::move(callouts));
    backend->addRole(std::make_unique<PublicCheckRole>(signInHost));
    auto goalSetting = std::make_unique<GoalSettingRole>(signInHost);
    // The sample player's two most played roles, written as the service
    // writes them: metric identifiers, spaced dashes, several sentences.
    goalSetting->setGoals(QStringLiteral("mid"),
        QJsonObject { { "focus_areas",
                          QJsonArray { QString::fromUtf8("Improve gpm_efficiency \u2014 ward more. Keep lanes pushed."),
                              QStringLiteral("Rotate after the rune - bring a TP. Stack the ancients at x:53") } },
            { "games_analyzed", 40 }, { "personalized", true } });
    // Together with the mid goals, these cover an em dash, a plain hyphen and no dash at all, and
    // "3.5" has a full stop that does not end a sentence.
    goalSetting->setGoals(QStringLiteral("carry"),
        QJsonObject { { "focus_areas",
                          QJsonArray { QStringLiteral("Raise last_hits_at_10 - farm the safe lane. Skip early fights"),
                              QStringLiteral("Keep 3.5 kills per game") } },
            { "games_analyzed", 14 }, { "personalized", true } });
    backend->addRole(std::move(goalSetting));
    backend->addRole(std::make_unique<LessonsRole>(signInHost));
    backend->addRole(std::make_unique<PgaRole>(signInHost, QStringLiteral(QUORVALIS_FAKE_PGA_DOCUMENTS_DIR)));
    backend->addRole(std::make_unique<WebViewBootstrapperRole>());
    backend->addRole(std::make_unique<BenchmarkStorageRole>());
    return backend;
}

void FakeBackend::addRole(std::unique_ptr<FakeBackendRole> role)
{
    // The handlers registered here may keep a pointer to the role, so it is stored for the life of
    // the backend. Moving the unique_ptr leaves the object at the same address.
    role->install(*m_server, m_fixtures);
    m_roles.push_back(std::move(role));
}

QStringList FakeBackend::roles() const
{
    QStringList names;
    for (const auto &role : m_roles)
        names << role->name();
    return names;
}

// Reads and checks both files before touching the server, so after false the backend still speaks
// plain HTTP. The key must be an RSA key in PEM form; one of another kind loads as null and is
// refused.
bool FakeBackend::useTls(const QString &certificatePem, const QString &keyPem)
{
    QFile certificateFile(certificatePem);
    QFile keyFile(keyPem);
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return false;
    const QSslCertificate certificate(certificateFile.readAll(), QSsl::Pem);
    const QSslKey key(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
    if (certificate.isNull() || key.isNull())
        return false;
    m_server->sslSetup(certificate, key);
    m_tls = true;
    return true;
}

quint16 FakeBackend::listen(const QHostAddress &address, quint16 port)
{
    // Any address beyond this machine, the wildcard included, is refused before a socket is
    // opened. The result is 0, the same as when listening fails.
    if (!address.isLoopback())
        return 0;
    // With port 0 the system picks a free port, and the value returned and kept for baseUrl is the
    // real one.
    m_port = m_server->listen(address, port);
    m_address = address;
    return m_port;
}

QUrl FakeBackend::baseUrl() const
{
    QUrl url;
    url.setScheme(m_tls ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(m_address.toString());
    url.setPort(m_port);
    return url;
}

} // namespace quorvalis::test
