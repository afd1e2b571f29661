// The real binary restores a saved session at start: the session sits in an
// unlocked GNOME Keyring on a private bus (run_with_keyring.sh), the sign-in
// host is the fake backend, and no file under HOME or the support folder
// ever holds the token.

#include "core/services/credentials/keychain_credential_store.h"
#include "integration/startup/desktop_probe.h"
#include "integration/startup/saved_session.h"
#include "support/fake_backend/fake_backend.h"
#include "support/temp_dir.h"
#include "unit/auth/run_task.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

class AppRestoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savedSessionIsRestoredAtStart()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing());
        auto backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir());
        QVERIFY(backend->listen() != 0);
        const QString token = QStringLiteral("restored-session-token-42");
        QVERIFY(saveSession(backend->baseUrl(), QStringLiteral("76561198000000042"), token));
        KeychainCredentialStore keyring;

        TempDir dir;
        QFile env(dir.path() + QStringLiteral("/test.env"));
        QVERIFY(env.open(QIODevice::WriteOnly));
        env.write("MAIN_API_URL=" + backend->baseUrl().toString().toUtf8() + "\n");
        env.close();
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("QUORVALIS_ENV_FILE"), env.fileName());
        AppProcess app(dir.path() + QStringLiteral("/support"), {}, extra);
        QVERIFY2(app.waitForLine(QStringLiteral("[AuthFlow] Restored session: steam_id=76561198000000042")),
            qPrintable(app.log()));
        QVERIFY2(
            app.waitForLine(QStringLiteral("[AuthFlow] Login flow completed successfully")), qPrintable(app.log()));
        QVERIFY(backend->requestLog().contains(QStringLiteral("POST /signup")));
        QVERIFY(!app.log().contains(token));
        app.end();
        QVERIFY(!anyFileHolds(dir.path(), token.toUtf8()));
        // The keyring's own file is encrypted; nothing else under HOME holds it.
        QVERIFY(!anyFileHolds(qEnvironmentVariable("HOME"), token.toUtf8()));
        run(keyring.remove(QStringLiteral("api_key")));
        run(keyring.remove(QStringLiteral("steam_id")));
    }
};

QTEST_MAIN(AppRestoreTest)
#include "tst_app_restore.moc"
