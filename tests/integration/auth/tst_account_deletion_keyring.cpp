// Deleting the account leaves nothing of the session in the system keyring.
// The sign-in provider runs over the real keyring store (a private, unlocked
// GNOME Keyring, under run_with_keyring.sh) and the fake backend's sign-in
// and account hosts: a browser sign-in stores the session, the deletion is
// accepted by the account host, and the sign-out the deletion dialog runs
// afterwards removes every entry, as another program on the bus sees it.

#include "core/services/credentials/keychain_credential_store.h"
#include "core/services/storage/box_signup_completion_store.h"
#include "core/services/storage/storage_service.h"
#include "core/utils/detached_task.h"
#include "data/datasources/local/auth_local_data_source.h"
#include "data/datasources/remote/auth_remote_datasource.h"
#include "data/datasources/remote/consent_api_service.h"
#include "data/repositories/consent_service.h"
#include "integration/auth/browse_sign_in_page.h"
#include "presentation/providers/auth_provider.h"
#include "support/fake_backend/fake_backend.h"
#include "support/manual_clock.h"
#include "support/required_environment.h"
#include "support/secret_tool.h"
#include "support/temp_dir.h"
#include "unit/auth/run_task.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <qcoronetworkreply.h>

using namespace quorvalis;
using namespace quorvalis::test;
using State = AuthProvider::AuthState;

namespace {

const QStringList kSessionKeys { QStringLiteral("api_key"), QStringLiteral("steam_id"),
    QStringLiteral("firebase_token") };

} // namespace

class AccountDeletionKeyringTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing()); }

    void deletionThenSignOutEmptiesTheKeyring()
    {
        TempDir dir;
        ManualClock clock;
        std::unique_ptr<FakeBackend> backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir());
        QVERIFY(backend->listen() != 0);
        StorageService storage(dir.path(), clock, nullptr);
        runUntilDone(storage.initialize());
        KeychainCredentialStore keyring;
        auto local = std::make_shared<AuthLocalDataSource>(keyring, &storage);
        ConsentApiService consentApi(backend->baseUrl(), local);
        ConsentService consent(consentApi);
        AuthProvider auth(std::make_unique<AuthRemoteDatasourceImpl>(backend->baseUrl()), local);
        auth.setConsentService(&consent);
        auth.setStorage(&storage);
        auth.setSignupCompletionStore(std::make_shared<BoxSignupCompletionStore>(&storage));
        auth.setClock(&clock);
        AuthProvider *provider = &auth;
        auth.setUrlOpener([provider](QUrl page, AuthProvider::LaunchMode) -> QCoro::Task<bool> {
            runDetached(browseSignInPage(page, provider), QStringLiteral("fake browser"));
            co_return true;
        });

        runUntilDone(auth.loginWithSteam());
        QTRY_COMPARE_WITH_TIMEOUT(auth.state(), State::authenticated, 20000);
        const QString token = auth.token().value_or(QString());
        QVERIFY(token.startsWith(u"fake-"));
        QCOMPARE(secretToolLookup(QStringLiteral("api_key")), token);
        QCOMPARE(secretToolLookup(QStringLiteral("steam_id")), QStringLiteral("76561198000000042"));

        auth.updateDeleteConfirmationInput(AuthProvider::kDeleteConfirmationText);
        QCOMPARE(*run(auth.submitDeleteMyAccount())->value, true);
        QVERIFY(backend->requestLog().contains(QStringLiteral("POST /account/delete")));
        // The dialog's next step after an accepted deletion.
        run(auth.logout());
        QCOMPARE(auth.state(), State::unauthenticated);

        for (const QString &key : kSessionKeys)
            QVERIFY2(secretToolLookup(key).isEmpty(), qPrintable(key));
        QVERIFY2(!secretToolSearchAll().contains(token), qPrintable(secretToolSearchAll()));
        // Nor does a later start find a session to restore.
        runUntilDone(auth.restoreManualSession());
        QCOMPARE(auth.state(), State::unauthenticated);
    }
};

QTEST_GUILESS_MAIN(AccountDeletionKeyringTest)
#include "tst_account_deletion_keyring.moc"
